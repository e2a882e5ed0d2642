#include "Gallery.h"
#include "ModuleEditorPages.h"

#include "model/FlexerBandStateBase.h"
#include "model/FlexerCatalogue.h"
#include "model/FlexerSectionState.h"
#include "model/PluginState.h"
#include "ui/modules/FlexerUi.h"
#include "wave/WaveStateModel.h"

namespace FramePagesDetail
{
FlexerLfoState* lfoOf (PluginState& state, FlexerId id, int index, Defs::Band band)
{
    if (auto* module = state.getFlexerState (id))
        if (auto* bandState = module->getBandState (band))
            if (auto* section = bandState->getSection (index))
                return &section->lfo;
    return nullptr;
}

/** The Reverb's output lane, which folds its tail where the wave touches the bottom, with Filter and Crush in the
    chain running at other rates: the other lanes' waves lie behind the edited one, the strip under the wave marks
    the wave's bottom corners, MIDI switching is on and the strip shows the favourites' tab. */
void prepareReverbVolume (PluginState& state)
{
    for (const auto id : { FilterFlexerId, CrushFlexerId })
    {
        if (auto* module = state.getFlexerState (id))
        {
            module->visible.set (true);
            module->on.set (true);
        }
        ModuleEditorPages::loadFactoryWaves (state, id);
    }
    state.selectedSection.set (SectionId{ ReverbFlexerId, 1 });
    if (auto* own = lfoOf (state, ReverbFlexerId, 1, Defs::Band::mid))
    {
        own->timingMode.set (LfoTimingMode::Beat);
        own->length.set (Defs::LfoLength (15)); // one bar
        own->wave.setPointValues ({ { 0, 1.0f, 3 },
                                    { 1024, -1.0f, 3 },
                                    { 2048, 0.6f, 1 },
                                    { 4096, 1.0f, 3 },
                                    { 5120, -1.0f, 3 },
                                    { 6144, -1.0f, 3 },
                                    { 7168, 0.4f, 1 } });
    }
    // Filter's cutoff twice as fast, Crush's bits at half the speed.
    if (auto* filter = lfoOf (state, FilterFlexerId, 0, Defs::Band::mid))
    {
        filter->timingMode.set (LfoTimingMode::Beat);
        filter->length.set (Defs::LfoLength (14));
    }
    if (auto* crush = lfoOf (state, CrushFlexerId, 0, Defs::Band::mid))
    {
        crush->timingMode.set (LfoTimingMode::Beat);
        crush->length.set (Defs::LfoLength (16));
    }
    state.fireWavesViaMidi.set (true);
    if (auto* reverb = state.getFlexerState (ReverbFlexerId))
        reverb->selectedWaveGroup.set (1);
}

std::vector<GalleryPicture> renderFramePictures (GallerySession& session)
{
    std::vector<GalleryPicture> pictures;
    const auto editor = ModuleEditorPages::renderModule (ReverbFlexerId, session.isHighContrast(), &prepareReverbVolume);
    if (! editor.isValid())
        return pictures;
    pictures.push_back ({ "frame_background_waves", editor });

    // The wave strip at twice its size: the category tabs (selectors), the buttons and the user slots with their
    // note badges.
    constexpr int stripHeight = 52;
    const auto strip = editor.getClippedImage ({ 0, FlexerUi::height - stripHeight, FlexerUi::width, stripHeight });
    juce::Image large (juce::Image::ARGB, strip.getWidth() * 2, strip.getHeight() * 2, true, juce::SoftwareImageType());
    {
        juce::Graphics g (large);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed (strip, juce::AffineTransform::scale (2.0f));
    }
    pictures.push_back ({ "frame_wave_strip", large });
    return pictures;
}
} // namespace FramePagesDetail

KESTRELON_GALLERY_PAGE_IN ("editor", frame, FramePagesDetail::renderFramePictures);
