#include "ui/modules/FlexerUi.h"

#include "engine/Flexers.h"
#include "engine/SharedObjects.h"
#include "model/FlexerLookups.h"
#include "model/PluginState.h"
#include "state/MultiStateListener.h"
#include "ui/displays/SpectrumUi.h"
#include "ui/editor/BandsplitControl.h"
#include "ui/factory/ProductUiFactory.h"
#include "ui/kit/MoveControl.h"
#include "ui/kit/SliderWaveConnector.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/SvgElement.h"
#include "ui/kit/menus/FlipControl.h"
#include "ui/lookandfeel/UiResources.h"
#include "ui/modules/EnvelopeFollowerFlexerWaveUi.h"
#include "ui/modules/FlexerControlFactory.h"
#include "ui/modules/FlexerWaveUi.h"
#include "ui/modules/SpectrumView.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/StyleConstants.h"
#include "ui/styles/StyleWrapper.h"
#include "ui/texts/Texts.h"

namespace FlexerUiDetail
{
using S = ProductStyles;

/** Deletes the listeners of a list, the last first. */
void clearLastFirst (StateListenerList& listeners)
{
    for (auto i = listeners.size(); i > 0; --i)
        listeners[i - 1].reset();
    listeners.clear();
}
} // namespace FlexerUiDetail

FlexerUiContext FlexerUiContext::make (const ServiceProvider& provider, FlexerId id, juce::Component* moduleArea)
{
    FlexerUiContext context;
    context.flexerId = id;
    context.serviceProvider = &provider;
    context.moduleArea = moduleArea;
    if (auto* flexers = provider.findService<Flexers> (ServiceDomain::shared))
        context.processor = flexers->get (id);
    if (auto* shared = provider.findService<SharedObjects> (ServiceDomain::shared))
    {
        context.sharedObjects = shared;
        context.spectrum = shared->getSpectrum();
        context.spectrumSize = shared->getSpectrumSize();
        context.playbackPosition = &shared->publishedPosition;
        context.playbackRate = &shared->publishedRate;
        if (id == PanFlexerId || id == WidthFlexerId)
            context.vectorScope = shared->vectorScopes[id == PanFlexerId ? 0 : 1].get();
    }
    return context;
}

//==============================================================================
FlexerUi::FlexerUi (const FlexerUiContext& context)
    : Box (*context.serviceProvider, {})
    , m_context (context)
    , m_flexerId (context.flexerId)
{
    const auto& sp = getServiceProvider();
    m_sharedObjects = sp.findService<SharedObjects> (ServiceDomain::shared);
    m_flexers = sp.findService<Flexers> (ServiceDomain::shared);
    m_pluginState = dynamic_cast<PluginState*> (sp.findService<PluginStateBase> (ServiceDomain::editor));
    jassert (m_pluginState != nullptr);
    m_flexerState = m_pluginState->getFlexerState (m_flexerId);
    jassert (m_flexerState != nullptr);

    setSize (width, height);

    auto overlay = [this]
    {
        m_overlay = m_pluginState->bypassed.getValue() ? Overlay::bypass : (m_flexerState->on.getValue() ? Overlay::none : Overlay::inactive);
        repaint();
    };
    m_overlayListener = makeMultiStateListener (overlay, m_flexerState->on, m_pluginState->bypassed);
    overlay();

    setStyle (StyleWrapper (&FlexerUiDetail::S::createFlexerUi));
}

FlexerUi::~FlexerUi()
{
    m_overlayListener.reset();
}

const ConfigurableClass& FlexerUi::getConfigurableClass() const
{
    return FlexerUiAttributes::getEffectiveClass();
}

void FlexerUi::paintOverChildren (juce::Graphics& g)
{
    if (m_overlay == Overlay::none)
        return;
    const auto& attributes = FlexerUiAttributes::get();
    g.setColour (getStyle().getOrFallback (m_overlay == Overlay::bypass ? attributes.BYPASS_OVERLAY : attributes.INACTIVE_OVERLAY));
    g.fillRect (getLocalBounds());
}

void FlexerUi::updateIfNeeded()
{
    if (! m_needsUpdate)
        return;
    updateUi();
    m_needsUpdate = false;
}

//==============================================================================
FlexerUiBandSplitted::FlexerUiBandSplitted (const FlexerUiContext& context)
    : FlexerUi (context)
    , m_sections (getFlexerConfig (context.flexerId).sections)
    , m_split (&m_flexerState->split)
{
    auto sectionRow = [this]
    {
        const auto selected = m_pluginState->selectedSection.getValue();
        // A selection in another module shows this module's main section.
        const auto& config = getFlexerConfig (m_flexerId);
        m_selectedSectionConfig = selected.flexerId == m_flexerId
                                      ? &getFlexerSectionConfig (selected)
                                      : &getFlexerSectionConfig ({ m_flexerId, config.mainSectionIndex });
    };
    sectionRow();
    m_editorListeners.push_back (m_pluginState->selectedSection.createSimpleListener (
        [this, sectionRow]
        {
            sectionRow();
            markDirty (true, false, true);
        }));

    // The band the controls and the wave panel are built for follows the crossover's selected band.
    m_editorListeners.push_back (makeMultiStateListener (
        [this]
        {
            // The spectrum panel restyles itself; the controls and the wave panel are rebuilt for the band.
            if (getEffectiveBand() != m_controlBand)
                markDirty (false, true, true);
        },
        m_split->selectedBand,
        m_split->lowFrequencyParameter,
        m_split->highFrequencyParameter));
}

FlexerUiBandSplitted::~FlexerUiBandSplitted()
{
    using FlexerUiDetail::clearLastFirst;
    clearLastFirst (m_editorListeners);
    clearLastFirst (m_waveListeners);
    clearLastFirst (m_controlListeners);
    for (auto i = m_selectorButtons.size(); i > 0; --i)
        delete m_selectorButtons[i - 1];
    m_selectorButtons.clear();
    m_factory.reset();
    m_overlayListener.reset();
    deleteOwnedChildren();
}

Defs::Band FlexerUiBandSplitted::getEffectiveBand() const
{
    const auto band = m_split->selectedBand.getValue();
    if (band == Defs::Band::low && m_split->lowFrequencyParameter.getValue() <= 0.0f)
        return Defs::Band::mid;
    if (band == Defs::Band::high && m_split->highFrequencyParameter.getValue() >= 1.0f)
        return Defs::Band::mid;
    return band;
}

void FlexerUiBandSplitted::markDirty (bool spectrum, bool controls, bool wave)
{
    m_spectrumDirty = m_spectrumDirty || spectrum;
    m_controlsDirty = m_controlsDirty || controls;
    m_waveDirty = m_waveDirty || wave;
    m_needsUpdate = true;
}

void FlexerUiBandSplitted::setSelectorsVisible (bool visible)
{
    for (auto* button : m_selectorButtons)
        button->setVisible (visible);
}

void FlexerUiBandSplitted::collapseWaveUi()
{
    if (! m_bigWave)
        return;
    m_bigWave = false;
    if (m_sizeExpanded)
    {
        m_sizeExpanded = false;
        setSize (width, height);
    }
    markDirty (true, true, true);
}

void FlexerUiBandSplitted::toggleBigWave()
{
    m_bigWave = ! m_bigWave;
    if (m_sizeExpanded != m_bigWave)
    {
        m_sizeExpanded = m_bigWave;
        if (m_bigWave)
        {
            auto& setup = m_pluginState->audioTriggering.setupIsVisible;
            setup.set (false, StateUpdateContext::make (setup.getDefaultChangeKind()));
        }
        setSize (width, height);
    }
    markDirty (true, true, true);
}

void FlexerUiBandSplitted::updateUi()
{
    const auto& config = getFlexerConfig (m_flexerId);
    const auto band = getEffectiveBand();
    if (auto* factory = dynamic_cast<ProductUiFactory*> (getServiceProvider().findService<UiFactory> (ServiceDomain::editor)))
    {
        factory->getFirstLookAndFeel().setAccentColour (juce::Colour (config.colours[(size_t) (1 + (int) band)]));
        factory->getSecondLookAndFeel().setAccentColour (juce::Colour (config.colours[2]));
    }
    updateSpectrumUi();
    updateControlsUi();
    updateWaveUi();
}

void FlexerUiBandSplitted::updateSpectrumUi()
{
    if (! m_spectrumDirty)
        return;
    m_spectrumDirty = false;
    if (m_spectrumBox != nullptr)
    {
        removeChildComponent (m_spectrumBox);
        delete m_spectrumBox;
        m_spectrumBox = nullptr;
        m_spectrumUi = nullptr;
        m_spectrumView = nullptr;
    }
    if (m_bigWave)
        return;

    const auto& sp = getServiceProvider();
    m_spectrumBox = new Box (sp, createSpectrumPanelStyle());
    m_spectrumBox->place (*this, BoundsPlacement ({ 0, 0, spectrumWidth, stripHeight }));
    auto safe = juce::Component::SafePointer<FlexerUiBandSplitted> (this);
    m_spectrumUi = new SpectrumUi (sp, *m_split, m_flexerId, { m_context.spectrum, m_context.spectrumSize }, [safe]
                                   {
                                       if (safe != nullptr)
                                           safe->markDirty (false, true, true);
                                   });
    m_spectrumUi->registerListeners();
    m_spectrumUi->setAlwaysOnTop (true);
    m_spectrumUi->place (
        *m_spectrumBox,
        BoundsPlacement (StyleConstants::bandSplitSpectrumInsets().subtractedFrom (m_spectrumBox->getLocalBounds())));
    m_spectrumView = &m_spectrumUi->getCrossover()->getSpectrumView();
}

StyleWrapper FlexerUiBandSplitted::createSpectrumPanelStyle() const
{
    return StyleWrapper (&FlexerUiDetail::S::createFlexerPanelBox);
}

void FlexerUiBandSplitted::removeControlsUi()
{
    if (m_controlBox == nullptr)
        return;
    removeChildComponent (m_controlBox);
    delete m_controlBox;
    m_controlBox = nullptr;
}

void FlexerUiBandSplitted::updateControlsUi()
{
    if (! m_controlsDirty)
        return;
    m_controlsDirty = false;
    for (auto i = m_selectorButtons.size(); i > 0; --i)
        delete m_selectorButtons[i - 1];
    m_selectorButtons.clear();
    FlexerUiDetail::clearLastFirst (m_controlListeners);
    removeControlsUi();
    if (m_bigWave)
        return;

    const auto& sp = getServiceProvider();
    m_controlBox = new Box (sp, StyleWrapper (&FlexerUiDetail::S::createFlexerPanelBox));
    m_controlBox->place (*this, BoundsPlacement ({ spectrumWidth, 0, getWidth() - spectrumWidth, stripHeight }));
    m_controlBand = getEffectiveBand();

    auto* inner = new Box (sp, {});
    inner->place (
        *m_controlBox,
        BoundsPlacement (StyleConstants::moduleControlAreaInsets().subtractedFrom (m_controlBox->getLocalBounds())));
    m_factory = std::make_unique<FlexerControlFactory> (sp, m_flexerId, m_controlBand, inner);
    {
        AttachLayout layout (*inner);
        createControls (*inner, *m_factory, layout, m_controlListeners);
        addMixControl (*inner, *m_factory);
    }
}

void FlexerUiBandSplitted::createControls (Box&, FlexerControlFactory&, AttachLayout&, StateListenerList&) {}

void FlexerUiBandSplitted::addMixControl (Box& parent, FlexerControlFactory& factory)
{
    const auto& config = getFlexerConfig (m_flexerId);
    auto* bandState = m_flexerState->getBandState (m_controlBand);
    if (bandState == nullptr)
        return;
    const auto dryWet = config.mixIsDryWet;
    factory.addVerticalSlider ({ parent.getWidth() - 77, 0, 77, parent.getHeight() },
                               Corners{ 3.0f, true, true, true, true },
                               0,
                               bandState->mix,
                               false,
                               dryWet ? "Dry/Wet" : "Mix",
                               dryWet ? texts().dryFullWetMixKestrelon.value : texts().dryWetMixKestrelon.value);
}

FlexerWaveUi* FlexerUiBandSplitted::createWaveUi (StateListenerList&, const std::function<void()>& toggleBigWave)
{
    if (m_selectedSectionConfig->hasEnvelopeFollower)
        return new EnvelopeFollowerFlexerWaveUi (m_context, m_controlBand, *m_selectedSectionConfig, m_bigWave, toggleBigWave);
    return new FlexerWaveUi (m_context, m_controlBand, *m_selectedSectionConfig, m_bigWave, toggleBigWave);
}

void FlexerUiBandSplitted::placeWaveUi (StateListenerList&)
{
    if (m_waveUi == nullptr)
        return;
    const auto areaWidth = m_context.moduleArea != nullptr ? m_context.moduleArea->getWidth() : getWidth();
    m_waveUi->place (*this, BoundsPlacement ({ 0, m_bigWave ? 0 : stripHeight, areaWidth > 0 ? areaWidth : getWidth(), m_bigWave ? height : waveHeight }));
}

void FlexerUiBandSplitted::updateWaveUi()
{
    if (! m_waveDirty)
        return;
    m_waveDirty = false;
    FlexerUiDetail::clearLastFirst (m_waveListeners);
    if (m_waveUi != nullptr)
    {
        removeChildComponent (m_waveUi);
        delete m_waveUi;
        m_waveUi = nullptr;
    }
    m_controlBand = getEffectiveBand();
    auto safe = juce::Component::SafePointer<FlexerUiBandSplitted> (this);
    m_waveUi = createWaveUi (m_waveListeners,
                             [safe]
                             {
                                 if (safe != nullptr)
                                     safe->toggleBigWave();
                             });
    placeWaveUi (m_waveListeners);
}

std::pair<MoveControl*, SetControl*> FlexerUiBandSplitted::addSectionSlider (
    juce::Point<int> position,
    juce::Point<int> size,
    const Corners& corners,
    int kind,
    int sectionIndex,
    bool fromCentre,
    std::function<juce::String (const WaveStateModel&, const BoolState*)> display,
    const juce::String& hint,
    bool snap,
    float snapStep)
{
    jassert (m_factory != nullptr && sectionIndex >= 0 && sectionIndex < (int) m_sections.size());
    auto& factory = *m_factory;
    const auto& sp = getServiceProvider();
    const auto& section = m_sections[(size_t) sectionIndex];

    auto* own = new FloatState (0.5f);
    auto* slider = new MoveControl (sp, ValueAdapterCarrier (own, true), FlexerControlFactory::createVerticalSliderLayout (0));
    factory.addSliderParts (*slider,
                            corners,
                            kind,
                            fromCentre,
                            section.display.caption.isNotEmpty() ? section.display.caption : section.name,
                            true,
                            true);
    slider->setTip (hint);
    if (auto* parent = factory.getParent())
        slider->place (*parent, BoundsPlacement ({ position.x, position.y, size.x, size.y }));
    factory.styleSlider (*slider, kind, true);

    auto* marker = new SvgElement (sp,
                                   UiResources::find ("modulated.1a.svg"),
                                   StyleWrapper (&FlexerUiDetail::S::createModulatedMarker, { m_flexerId, factory.getBand() }));
    slider->addPart (PartKeys::FRONT3, marker);
    slider->layOutNow();

    if (auto* bandState = m_flexerState->getBandState (factory.getBand()))
        if (auto* sectionState = bandState->getSection (section.sectionId.localSectionIndex))
        {
            slider->setDefaultValue (0.5f);
            new SliderWaveConnector (*slider, sectionState->lfo.wave, nullptr, std::move (display), snapStep, snap);
        }

    auto* selector = addSelector (*slider, section);
    return { slider, selector };
}

SetControl* FlexerUiBandSplitted::addSelector (MoveControl& slider, const FlexerSectionConfig& section)
{
    const auto& sp = getServiceProvider();
    auto* state = new AdjustableLimitedIntState (0, (int) m_sections.size());
    auto* selector = new SetControl (sp, ValueAdapterCarrier (state, true), {}, section.sectionId.localSectionIndex);
    selector->m_clickOnMouseDown = true;
    selector->addPart (PartKeys::FRONT,
                       new SvgElement (sp,
                                       UiResources::find ("icon_control_active_marker.8a.svg"),
                                       StyleWrapper (&FlexerUiDetail::S::createActiveMarker, { m_flexerId, m_controlBand })));
    selector->setAlwaysOnTop (true);
    const auto sectionId = section.sectionId;
    auto select = [this, sectionId]
    {
        auto& selected = m_pluginState->selectedSection;
        if (! (selected.getValue() == sectionId))
            selected.set (sectionId, StateUpdateContext::make (selected.getDefaultChangeKind()));
    };
    selector->setOnClick (select);

    auto follow = [this, state]
    {
        const auto index = m_pluginState->selectedSection.getValue().localSectionIndex;
        if (state->getValue() != index)
            state->set (index, StateUpdateContext::make (0));
    };
    m_controlListeners.push_back (m_pluginState->selectedSection.createSimpleListener (follow));
    follow();

    const auto size = selector->getPreferredSize().value_or (ElementSize{ 18, 10 });
    selector->setSize (std::max (size.width, 18), std::max (size.height, 10));
    const auto sliderInEditor = getLocalArea (slider.getParentComponent(), slider.getBounds());
    const auto controlHeight = m_controlBox != nullptr ? m_controlBox->getHeight() : stripHeight;
    selector->setTopLeftPosition (sliderInEditor.getCentreX() - 9, controlHeight - 10);
    addAndMakeVisible (selector);

    slider.m_pressPositionCallback = [select] (juce::Point<int>, float) { select(); };
    slider.m_controlStateCallback = [selector] (ControlState controlState)
    {
        const auto index = controlState != ControlState::NORMAL ? 1 : 0;
        if (index < selector->getNumStyles() && index != selector->getSelectedStyleIndex())
        {
            selector->selectStyle (index);
            selector->repaint();
        }
    };
    slider.m_controlStateCallback (slider.getControlState());

    m_selectorButtons.push_back (selector);
    return selector;
}
