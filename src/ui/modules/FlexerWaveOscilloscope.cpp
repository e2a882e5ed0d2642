#include "ui/modules/FlexerWaveOscilloscope.h"

#include "engine/SharedObjects.h"
#include "model/PluginState.h"
#include "state/MultiStateListener.h"
#include "ui/displays/OscilloscopeView.h"
#include "ui/kit/EditorServices.h"
#include "ui/kit/Padding.h"
#include "ui/modules/FlexerWaveUi.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/StyleConstants.h"
#include "ui/styles/StyleWrapper.h"

OscilloscopeView* FlexerWaveOscilloscope::create (const ServiceProvider& serviceProvider,
                                                  FlexerId id,
                                                  Defs::Band band,
                                                  juce::Component& waveEditor)
{
    auto* shared = serviceProvider.findService<SharedObjects> (ServiceDomain::shared);
    if (shared == nullptr)
        return nullptr;

    auto* view = new OscilloscopeView (serviceProvider);
    // Drawn through a cached image, like the wave editor it lies in: a repaint of the wave editor over it reuses the
    // scope's last picture, and the scope's own repaints (its tick, a resize) draw it anew.
    if (auto* buffered = serviceProvider.findService<BufferedImageHandler> (ServiceDomain::editor))
        buffered->add (*view);
    view->setViewMode (0);
    view->setDrawLeftChannel (true);
    view->setDrawRightChannel (true);
    view->setLooped (true);

    juce::Colour bandColour (0xffafafb2);
    if (auto* styles = dynamic_cast<ProductStyles*> (serviceProvider.findService<StylesBase> (ServiceDomain::editor)))
        bandColour = styles->getModuleBandColour (id, band);
    const auto white = juce::Colours::white.withAlpha ((juce::uint8) 0x14);
    const juce::Colour colours[] = {
        white,
        juce::Colour (StyleConstants::wavePanelShadeArgb)
            .overlaidWith (white)
            .overlaidWith (bandColour.withAlpha ((juce::uint8) 0x38))
            .withAlpha ((juce::uint8) 0x80),
        bandColour.overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 0x4c)).withAlpha ((juce::uint8) 0x80),
        white,
        bandColour,
    };
    const auto& layerAttributes = LayerAttributes::get();
    for (int i = 0; i < 5; ++i)
    {
        auto& layer = view->addLayer (shared->traces[(size_t) i], StyleWrapper());
        setLayerColourAttribute (layer.getSelectedList(), layerAttributes.COLOUR, colours[i]);
    }
    auto& modulation = view->getLayer (4);
    modulation.m_lineMode = true;
    setColourAttribute (modulation.getSelectedList(), layerAttributes.THRESHOLD_COLOUR, juce::Colour (0x00ffffff));

    const auto insets = StyleConstants::waveAreaInsets();
    view->setBounds (insets.subtractedFrom (waveEditor.getLocalBounds()));
    waveEditor.addAndMakeVisible (view);
    view->toBack();
    new Padding (*view, insets.getLeft(), insets.getTop(), insets.getRight(), insets.getBottom());
    return view;
}

void FlexerWaveOscilloscope::registerListeners (OscilloscopeView& view,
                                                PluginState& state,
                                                FlexerId id,
                                                std::vector<std::unique_ptr<StateListener>>& listeners)
{
    if (view.getNumLayers() < 5)
        return;
    view.getLayer (2).m_visible = false;

    juce::Component::SafePointer<OscilloscopeView> safe (&view);
    const auto sidechain = [safe, &state]
    {
        if (safe != nullptr)
            safe->getLayer (3).m_visible = state.showFilteredSidechain.getValue();
    };
    listeners.push_back (makeMultiStateListener (sidechain, state.showFilteredSidechain));
    sidechain();

    auto& settings = state.waveSettings;
    const auto viewMode = [safe, &settings, id]
    {
        if (safe == nullptr)
            return;
        safe->setDrawLeftChannel (true);
        safe->setDrawRightChannel (true);
        safe->setViewMode (WaveSettingsState::resolveViewMode (settings.oscilloscopeViewMode.getValue(), (int) id));
    };
    listeners.push_back (makeMultiStateListener (viewMode, settings.oscilloscopeViewMode));
    viewMode();
}
