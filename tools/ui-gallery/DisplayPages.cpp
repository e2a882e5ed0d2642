#include "Gallery.h"
#include "GalleryProduct.h"

#include "core/Preferences.h"
#include "engine/AudioProcessor.h"
#include "library/browser/LibraryView.h"
#include "model/EnvelopeFollowerKestrelonState.h"
#include "model/FlexerCatalogue.h"
#include "model/PluginState.h"
#include "tables/PreferenceKeys.h"
#include "ui/displays/AudioTriggerGraphs.h"
#include "ui/displays/AudioTriggerPanel.h"
#include "ui/displays/EnvelopeFollowerKestrelonControls.h"
#include "ui/displays/OscilloscopeView.h"
#include "ui/kit/EditorServices.h"
#include "ui/modules/EnvelopeFollowerFlexerWaveUi.h"
#include "ui/styles/ProductStyles.h"
#include "wave/WaveStateModel.h"

// The trigger panel with kicks in its graphs (also opened from the preset browser), the envelope follower's controls
// collapsed and expanded beside a scope (and with their parameter markers shown), and the oscilloscope view of a fixed
// sine in its three view modes, drawn in the opened product editor.

namespace DisplayPagesDetail
{
/** The product processor with its message-side timer reachable. */
class PagesProcessor : public ::AudioProcessor
{
public:
    using ::AudioProcessor::AudioProcessor;
    using ::AudioProcessor::timerCallback;
};

/** A fresh instance with its editor open in the palette asked for. */
struct OpenProduct
{
    explicit OpenProduct (bool highContrast)
    {
        processor = std::make_unique<PagesProcessor> (std::make_unique<GalleryProductFactory>());
        if (auto* preferences = processor->getProductFactory().findService<Preferences> (ServiceDomain::shared))
            preferences->setValue (PreferenceKeys::colourMode(), highContrast ? "highContrast" : "default");
        processor->setRateAndBufferSizeDetails (48000.0, 512);
        processor->prepareToPlay (48000.0, 512);
        editor.reset (processor->createEditorIfNeeded());
        shell = waitForEditorInterface (editor.get());
    }

    ~OpenProduct()
    {
        editor.reset();
        processor.reset();
    }

    PluginState& state() const { return static_cast<PluginState&> (*processor->getReferences().messageState); }

    /** Plays a signal (sample index to value) on both channels, then lets the editor tick. */
    void play (const std::function<float (int)>& signal, int samples)
    {
        juce::MidiBuffer midi;
        for (int start = 0; start < samples; start += 512)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            for (int i = 0; i < 512; ++i)
                for (int channel = 0; channel < 2; ++channel)
                    buffer.setSample (channel, i, signal (played + i));
            processor->processBlock (buffer, midi);
            played += 512;
            if ((start / 512) % 4 == 0)
                tick();
        }
        tick();
    }

    void tick()
    {
        processor->timerCallback();
        static_cast<juce::Timer&> (*shell).timerCallback();
    }

    /** Shows only module `id` with a ducking wave on its lanes. */
    void show (FlexerId id)
    {
        for (int other = 0; other < numFlexerIds; ++other)
            if (auto* module = state().getFlexerState ((FlexerId) other))
            {
                module->visible.set (other == id);
                module->on.set (other == id);
            }
        state().selectedSection.set (SectionId{ id, getFlexerConfig (id).mainSectionIndex });
        if (auto* module = state().getFlexerState (id))
            for (int band = 0; band < 3; ++band)
                if (auto* section = module->getBandState ((Defs::Band) band)->getSection (0))
                    section->lfo.wave.setPointValues ({ { 0, 0.8f, 3 }, { 900, -0.5f, 1 }, { 6144, 0.6f, 1 } });
        play ([] (int) { return 0.0f; }, 512);
    }

    /** The module's mid lane fired by the audio trigger, with a threshold the gallery's kicks pass. */
    void fireByAudioTrigger (FlexerId id)
    {
        auto& lfo = state().getFlexerState (id)->getBandState (Defs::Band::mid)->getSection (0)->lfo;
        lfo.triggerMode.set (LfoTriggerMode::Loop);
        lfo.triggerSource.set (LfoTriggerSource::Audio);
        state().audioTriggering.threshold.set (0.12f);
    }

    /** The snapshot's frame flashes on each trigger and fades by half at each repaint: lets it settle. */
    void settleTriggerFlash()
    {
        if (auto* panel = shell->getAudioTriggerPanel())
            if (auto* snapshot = panel->getSnapshotGraph())
                for (int i = 0; i < 8; ++i)
                    Gallery::snapshot (*snapshot);
    }

    juce::Image picture (juce::Rectangle<int> area) { return Gallery::snapshot (*shell).getClippedImage (area); }

    std::unique_ptr<PagesProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    AudioEditor* shell = nullptr;
    int played = 0;
};

float kicks (int i)
{
    const auto t = i % 19200;
    const auto s = (float) t / 48000.0f;
    const auto pi2 = juce::MathConstants<float>::twoPi;
    const auto body = std::exp (-s / 0.06f) * std::sin (pi2 * 55.0f * s);
    const auto click = std::exp (-s / 0.004f) * std::sin (pi2 * 2600.0f * s);
    const auto hat = (i % 9600 > 4800 && (i % 9600) < 5200) ? 0.08f * std::sin ((float) i * 1.7f) : 0.0f;
    return 0.85f * (0.75f * body + 0.25f * click) + hat;
}

std::function<float (int)> sine (float amplitude, float hertz)
{
    return [amplitude, hertz] (int i)
    { return amplitude * std::sin (juce::MathConstants<float>::twoPi * hertz * (float) i / 48000.0f); };
}

std::vector<GalleryPicture> renderDisplayPictures (GallerySession& session)
{
    std::vector<GalleryPicture> pictures;
    const auto highContrast = session.isHighContrast();

    {
        OpenProduct product (highContrast);
        if (product.shell != nullptr && product.shell->getAudioTriggerPanel() != nullptr)
        {
            product.show (PanFlexerId);
            product.fireByAudioTrigger (PanFlexerId);
            product.state().audioTriggering.setupIsVisible.set (true);
            product.play (&kicks, 48000 * 3);
            product.play (&kicks, 19200 / 4);
            product.settleTriggerFlash();
            pictures.push_back ({ "audio trigger panel", product.picture ({ 0, 44, 1040, 170 }) });
            pictures.push_back ({ "audio trigger panel in the editor", product.picture ({ 0, 0, 1040, 635 }) });
        }
    }

    {
        // Opened while the preset browser is shown: the browser gives way to the main screen and the module editor.
        OpenProduct product (highContrast);
        if (product.shell != nullptr && product.shell->getLibraryView() != nullptr)
        {
            product.show (FilterFlexerId);
            product.fireByAudioTrigger (FilterFlexerId);
            product.play (sine (0.5f, 220.0f), 24000);
            product.shell->getLibraryView()->setLibraryVisible (true);
            product.state().audioTriggering.setupIsVisible.set (true);
            product.play (&kicks, 48000);
            product.settleTriggerFlash();
            pictures.push_back (
                { "audio trigger set-up opened from the preset browser", product.picture ({ 0, 0, 1040, 635 }) });
        }
    }

    for (const auto expanded : { false, true })
    {
        OpenProduct product (highContrast);
        if (product.shell == nullptr)
            continue;
        auto* follower = product.state()
                             .getFlexerState (DriveFlexerId)
                             ->getBandState (Defs::Band::mid)
                             ->getSection (0)
                             ->getEnvelopeFollowerState();
        if (follower == nullptr)
            continue;
        follower->active.set (true);
        follower->expanded.set (expanded);
        follower->threshold.set (0.35f);
        product.show (DriveFlexerId);
        product.play (sine (0.7f, 330.0f), 48000);
        product.play (
            [] (int i)
            { return (i / 6000) % 2 == 0 ? 0.8f * std::sin ((float) i * 0.05f) : 0.1f * std::sin ((float) i * 0.05f); },
            24000);
        pictures.push_back ({ expanded ? "envelope follower controls expanded" : "envelope follower controls collapsed",
                              product.picture ({ 0, 92 + 122, 1040, 395 }) });
        if (expanded)
            if (auto* modifiers =
                    product.shell->getServiceProvider().findService<UiModifierState> (ServiceDomain::editor))
            {
                // Ctrl, Alt and Cmd held: the host-parameter markers, the Depth row's among them.
                modifiers->chord.set (true);
                pictures.push_back ({ "envelope follower controls with their parameter markers",
                                      product.picture ({ 1040 - 212, 92 + 122, 212, 343 }) });
                modifiers->chord.set (false);
            }
    }

    for (const auto mode : { 0, 1, 2 })
    {
        OpenProduct product (highContrast);
        if (product.shell == nullptr)
            continue;
        product.state().waveSettings.oscilloscopeViewMode.set ((OscilloscopeViewMode) mode);
        product.show (PanFlexerId);
        product.play (
            [] (int i)
            {
                const auto t = (float) i / 48000.0f;
                const auto swell = 0.5f + 0.4f * std::sin (juce::MathConstants<float>::twoPi * 0.5f * t);
                return swell * std::sin (juce::MathConstants<float>::twoPi * 110.0f * t);
            },
            48000 * 2);
        pictures.push_back (
            { "oscilloscope view mode " + juce::String (mode), product.picture ({ 0, 92 + 122, 1040, 395 }) });
    }
    return pictures;
}
} // namespace DisplayPagesDetail

KESTRELON_GALLERY_PAGE_IN ("editor", displays, DisplayPagesDetail::renderDisplayPictures);
