#include "ui/modules/EnvelopeFollowerFlexerWaveUi.h"

#include "engine/FlexerProcessor.h"
#include "engine/SharedObjects.h"
#include "model/EnvelopeFollowerKestrelonState.h"
#include "model/FlexerLfoState.h"
#include "model/PluginState.h"
#include "state/MultiStateListener.h"
#include "ui/displays/EnvelopeFollowerKestrelonControls.h"
#include "ui/displays/OscilloscopeView.h"
#include "ui/kit/Box.h"
#include "ui/kit/MoveControl.h"
#include "ui/styles/ProductStyles.h"
#include "ui/wave/WaveAxisLabels.h"
#include "ui/wave/WaveControl.h"

EnvelopeFollowerFlexerWaveUi::EnvelopeFollowerFlexerWaveUi (const FlexerUiContext& context,
                                                            Defs::Band band,
                                                            const FlexerSectionConfig& row,
                                                            bool bigWave,
                                                            const std::function<void()>& onToggleBigWave)
    : FlexerWaveUi (context, band, row, bigWave, onToggleBigWave)
{
    if (m_pluginState != nullptr)
        if (auto* module = m_pluginState->getFlexerState (m_flexerId))
            if (auto* bandState = module->getBandState (m_band))
                if (auto* section = bandState->getSection (row.sectionId.localSectionIndex))
                    m_follower = section->getEnvelopeFollowerState();
}

EnvelopeFollowerFlexerWaveUi::~EnvelopeFollowerFlexerWaveUi()
{
    m_adapter.reset();
    if (m_controls != nullptr)
    {
        removeChildComponent (m_controls);
        delete std::exchange (m_controls, nullptr);
    }
}

void EnvelopeFollowerFlexerWaveUi::createUi()
{
    FlexerWaveUi::createUi();
    if (m_follower == nullptr || m_oscilloscope == nullptr || m_oscilloscope->getNumLayers() < 5)
        return;
    juce::Component::SafePointer<OscilloscopeView> view (m_oscilloscope);
    auto& threshold = m_follower->threshold;
    const auto level = [view, &threshold]
    {
        if (view != nullptr)
            view->getLayer (4).m_threshold = threshold.getValue();
    };
    m_listeners.push_back (makeMultiStateListener (level, threshold));
    level();
}

void EnvelopeFollowerFlexerWaveUi::registerStateListeners()
{
    FlexerWaveUi::registerStateListeners();
    const auto hasFollower = m_row.hasEnvelopeFollower && m_follower != nullptr;
    if (hasFollower)
    {
        const auto update = [this] { updateEnvelopeFollowerUi(); };
        m_listeners.push_back (makeMultiStateListener (update, m_follower->expanded));
        m_listeners.push_back (makeMultiStateListener (update, m_follower->active));
        updateEnvelopeFollowerUi();
    }
    if (m_row.smoothing && m_lfo != nullptr)
    {
        m_listeners.push_back (makeMultiStateListener ([this] { updateEnvelopeLayer(); },
                                                       m_lfo->smoothing,
                                                       m_lfo->speed,
                                                       m_lfo->pitchOffset,
                                                       m_lfo->timingMode));
        updateEnvelopeLayer();
    }
    if (hasFollower)
    {
        m_listeners.push_back (makeMultiStateListener ([this] { updateEnvelopeLayer(); }, m_follower->active));
        updateEnvelopeLayer();
    }
}

void EnvelopeFollowerFlexerWaveUi::updateEnvelopeFollowerUi()
{
    if (! m_row.hasEnvelopeFollower || m_follower == nullptr || m_bigWave || m_pluginState == nullptr)
        return;

    const auto active = m_follower->active.getValue();
    if (active != m_lastActive)
    {
        m_lastActive = active;
        if (m_adapter != nullptr)
        {
            m_adapter->restoreView();
            m_adapter.reset();
        }
        if (m_controls != nullptr)
        {
            removeChildComponent (m_controls);
            delete std::exchange (m_controls, nullptr);
        }
    }

    if (m_controls == nullptr)
    {
        auto* shared = getServiceProvider().findService<SharedObjects> (ServiceDomain::shared);
        if (shared == nullptr)
            return;
        auto& meters = shared->getEnvelopeFollowerMeter (m_flexerId, (int) m_band, m_row.sectionId.localSectionIndex);
        m_controls =
            new EnvelopeFollowerKestrelonControls (getServiceProvider(), *m_pluginState, m_row, m_band, controlsHeight);
        m_controls->createUi (meters, *m_follower);
        m_controls->registerStateListeners (*m_follower);
        addAndMakeVisible (m_controls);
        m_controls->addMouseListener (this, true);
        if (m_oscilloscope != nullptr)
        {
            OscilloscopeFader fader;
            if (auto* styles =
                    dynamic_cast<ProductStyles*> (getServiceProvider().findService<StylesBase> (ServiceDomain::editor)))
                fader = styles->createOscFader (m_flexerId, m_band);
            m_adapter = std::make_unique<EnvelopeFollowerOscilloscopeAdapter> (getServiceProvider(),
                                                                               *m_oscilloscope,
                                                                               *m_controls,
                                                                               m_controls->getThresholdSlider(),
                                                                               m_controls->getSidechainBox(),
                                                                               std::move (fader));
        }
    }

    layoutEnvelopeFollowerControls (m_follower->expanded.getValue());
    if (m_waveArea != nullptr)
    {
        m_waveArea->setSize (std::max (0, getWidth() - (m_controls->getWidth() + m_waveArea->getX())),
                             m_waveArea->getHeight());
        if (m_waveControl != nullptr)
            m_waveControl->setBounds (m_waveArea->getLocalBounds());
        if (m_xLabels != nullptr)
            m_xLabels->setSize (m_waveArea->getWidth(), m_xLabels->getHeight());
        layoutZeroBreakpointMarker();
    }
    layoutOneShotSlider();
    m_controls->setTopLeftPosition (getWidth() - m_controls->getWidth(), 0);
}

void EnvelopeFollowerFlexerWaveUi::layoutEnvelopeFollowerControls (bool expanded)
{
    if (m_controls != nullptr)
        m_controls->layout (expanded);
}

bool EnvelopeFollowerFlexerWaveUi::smoothingAudible (float smoothing, float lfoFrequency) noexcept
{
    const auto corner =
        std::max (1.0e-12, std::exp ((1.0 - (double) smoothing) * 9.010913347279288) * 2.5752152883817963);
    return (double) lfoFrequency / corner > 0.005;
}

float EnvelopeFollowerFlexerWaveUi::laneFrequency() const
{
    if (m_context.processor == nullptr)
        return 0.0f;
    const auto& sections = m_context.processor->getSections();
    const auto index = (size_t) m_row.sectionId.localSectionIndex;
    if (index >= sections.size() || sections[index] == nullptr)
        return 0.0f;
    const auto& lane = sections[index]->bands[(size_t) m_band];
    return lane.lfo != nullptr ? lane.lfo->getController().getFrequency() : 0.0f;
}

void EnvelopeFollowerFlexerWaveUi::updateEnvelopeLayer()
{
    if (m_oscilloscope == nullptr || m_oscilloscope->getNumLayers() < 5)
        return;
    const auto active = m_row.hasEnvelopeFollower && m_follower != nullptr && m_follower->active.getValue();
    const auto smoothing = m_lfo != nullptr ? m_lfo->smoothing.getValue() : 0.0f;
    const auto smoothingOn = m_row.smoothing && smoothing > 0.0f;
    const auto on = active || (smoothingOn && smoothingAudible (smoothing, laneFrequency()));
    auto& layer = m_oscilloscope->getLayer (4);
    if (on && ! layer.m_visible)
        layer.m_trace.m_clear.store (true, std::memory_order_relaxed);
    layer.m_visible = on;
}
