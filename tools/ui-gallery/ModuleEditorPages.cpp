#include "ModuleEditorPages.h"

#include "Gallery.h"
#include "GalleryProduct.h"

#include "core/Preferences.h"
#include "engine/AudioProcessor.h"
#include "engine/ProductFactory.h"
#include "model/FlexerCatalogue.h"
#include "model/PluginState.h"
#include "tables/PreferenceKeys.h"
#include "ui/editor/AudioEditor.h"
#include "ui/kit/TimerSlaves.h"
#include "ui/modules/FlexerUi.h"
#include "ui/styles/ProductStyles.h"
#include "wave/WaveStateModel.h"

namespace ModuleEditorPagesDetail
{
/** A second of a chord with a little noise, so that the spectrum behind the crossover has something to show. */
void playSound (::AudioProcessor& processor)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    juce::Random random (7);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int start = 0; start < (int) rate; start += block)
    {
        for (int i = 0; i < block; ++i)
        {
            const auto t = (double) (start + i) / rate;
            auto value = 0.0;
            for (const auto f : { 110.0, 220.0, 330.0, 554.0, 1320.0, 3100.0 })
                value += 0.08 * std::sin (juce::MathConstants<double>::twoPi * f * t);
            value += 0.01 * (random.nextDouble() * 2.0 - 1.0);
            buffer.setSample (0, i, (float) value);
            buffer.setSample (1, i, (float) value);
        }
        processor.processBlock (buffer, midi);
    }
}

/** Two seconds of a chord struck four times a second that decays between the strikes: a signal whose level moves,
    for the scopes and the followers. */
void playBeat (::AudioProcessor& processor)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int start = 0; start < (int) (2.0 * rate); start += block)
    {
        for (int i = 0; i < block; ++i)
        {
            const auto t = (double) (start + i) / rate;
            const auto sinceStrike = std::fmod (t, 0.25);
            const auto envelope = 0.05 + 0.95 * std::exp (-sinceStrike * 14.0);
            auto value = 0.0;
            for (const auto f : { 82.4, 164.8, 247.0, 392.0 })
                value += 0.18 * std::sin (juce::MathConstants<double>::twoPi * f * t);
            buffer.setSample (0, i, (float) (envelope * value));
            buffer.setSample (1, i, (float) (envelope * value * 0.9));
        }
        processor.processBlock (buffer, midi);
    }
}

/** Gives every lane of the module a wave (a new instance's lanes have none yet): from its factory library, a
    different one per band. */
void loadFactoryWaves (PluginState& state, FlexerId id)
{
    auto* module = state.getFlexerState (id);
    if (module == nullptr)
        return;
    for (const auto& row : getFlexerConfig (id).sections)
    {
        for (int band = 0; band < 3; ++band)
            if (auto* bandState = module->getBandState (static_cast<Defs::Band> (band)))
                if (auto* section = bandState->getSection (row.sectionId.localSectionIndex))
                {
                    if (row.factoryWaves.empty())
                    {
                        // Modules without a library (Dynamics, Oscilloscope): a ducking shape.
                        section->lfo.wave.setPointValues ({ { 0, 0.8f, 3 }, { 512, -0.6f, 1 }, { 6144, 0.7f, 1 } });
                        continue;
                    }
                    const auto& entries = row.factoryWaves.front().entries;
                    if (const auto* resource = entries[(size_t) (band + 1) % entries.size()].resource)
                    {
                        juce::MemoryInputStream source (resource->data, (size_t) resource->size, false);
                        WaveStateModel::loadCompressed (section->lfo.wave, source);
                    }
                }
    }
}

juce::Image renderModule (FlexerId id,
                          bool highContrast,
                          const std::function<void (PluginState&)>& prepare,
                          const std::function<void (FlexerUi&)>& drive,
                          int scalePercent)
{
    ::AudioProcessor processor (std::make_unique<GalleryProductFactory>());
    const auto& registry = processor.getProductFactory();
    if (auto* preferences = registry.findService<Preferences> (ServiceDomain::shared))
        preferences->setValue (PreferenceKeys::colourMode(), highContrast ? "highContrast" : "default");
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto* shell = waitForEditorInterface (editor.get());
    if (shell == nullptr)
        return {};

    // The module in the chain and its main section shown, as selecting it on the module line leaves it.
    auto& state = static_cast<PluginState&> (*processor.getReferences().messageState);
    const auto& config = getFlexerConfig (id);
    if (auto* module = state.getFlexerState (id))
    {
        module->visible.set (true);
        module->on.set (true);
    }
    state.selectedSection.set (SectionId{ id, config.mainSectionIndex });
    loadFactoryWaves (state, id);
    if (prepare)
        prepare (state);
    playSound (processor);

    // The palette's background behind the module area, as the main screen lays it.
    juce::Component area;
    area.setOpaque (false);
    area.setBounds (0, 0, FlexerUi::width, FlexerUi::height);
    auto* styles = dynamic_cast<ProductStyles*> (shell->getServiceProvider().findService<StylesBase> (ServiceDomain::editor));
    const auto back = styles != nullptr ? styles->getColours().background : juce::Colours::black;
    const auto context = FlexerUiContext::make (shell->getServiceProvider(), id, &area);
    std::unique_ptr<FlexerUi> ui (config.createUi ? config.createUi (context) : nullptr);
    if (ui == nullptr)
        return {};
    area.addAndMakeVisible (ui.get());
    ui->updateIfNeeded();
    if (drive)
        drive (*ui);
    // Sizing the editor's scopes cleared their traces: a beat of chords fills them again, so that the scope behind
    // the wave (and the Dynamics follower's detector) shows the signal moving, then the editor's tick draws it.
    playBeat (processor);
    if (auto* timers = shell->getServiceProvider().findService<TimerSlaves> (ServiceDomain::editor))
        timers->tickAll();
    // At another scale the editor draws its children under a scaling transform: so does the picture.
    const auto scale = (float) scalePercent / 100.0f;
    juce::Image image (juce::Image::ARGB,
                       (int) ((float) area.getWidth() * scale),
                       (int) ((float) area.getHeight() * scale),
                       true,
                       juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.fillAll (back);
        g.addTransform (juce::AffineTransform::scale (scale));
        area.paintEntireComponent (g, true);
    }
    ui.reset();
    editor.reset();
    return image;
}
} // namespace ModuleEditorPagesDetail

std::vector<std::pair<FlexerId, juce::Image>> ModuleEditorPages::render (bool highContrast)
{
    std::vector<std::pair<FlexerId, juce::Image>> pages;
    for (const auto id : getStandardFlexerIds())
        if (getFlexerConfig (id).available)
            pages.emplace_back (id, ModuleEditorPagesDetail::renderModule (id, highContrast, {}, {}, 100));
    return pages;
}

void ModuleEditorPages::loadFactoryWaves (PluginState& state, FlexerId id)
{
    ModuleEditorPagesDetail::loadFactoryWaves (state, id);
}

juce::Image ModuleEditorPages::renderModule (FlexerId id,
                                             bool highContrast,
                                             const std::function<void (PluginState&)>& prepare,
                                             const std::function<void (FlexerUi&)>& drive,
                                             int scalePercent)
{
    return ModuleEditorPagesDetail::renderModule (id, highContrast, prepare, drive, scalePercent);
}

juce::Image ModuleEditorPages::renderEditor (FlexerId id, bool highContrast)
{
    return ModuleEditorPagesDetail::renderModule (id, highContrast, {}, {}, 100);
}

namespace ModuleEditorPagesDetail
{
std::vector<GalleryPicture> renderModuleEditorPictures (GallerySession& session)
{
    std::vector<GalleryPicture> pictures;
    for (const auto& [id, image] : ModuleEditorPages::render (session.isHighContrast()))
        pictures.push_back ({ getFlexerConfig (id).name, image });
    return pictures;
}
} // namespace ModuleEditorPagesDetail

KESTRELON_GALLERY_PAGE_IN ("editor", moduleEditors, ModuleEditorPagesDetail::renderModuleEditorPictures);
