#include "Gallery.h"
#include "ModuleEditorPages.h"

#include "model/FlexerCatalogue.h"
#include "model/PluginState.h"
#include "wave/WaveStateModel.h"

namespace ModuleWavePanelPagesDetail
{
/** The module wave panels that only show in a particular setting: the Reverb Volume lane with its tails cleared at
    zero output (the zero-breakpoint strip), the Pitch formant lane in semitones, the Oscilloscope's split view. */
std::vector<GalleryPicture> render (GallerySession& session)
{
    const auto hc = session.isHighContrast();
    std::vector<GalleryPicture> pictures;
    pictures.push_back ({ "Reverb Volume lane, Clear Tails",
                          ModuleEditorPages::renderModule (ReverbFlexerId, hc, [] (PluginState& state)
                                                           {
                                                               auto& band = *state.reverb.getBand (Defs::Band::mid);
                                                               band.clearTailAtZeroOutput.set (true);
                                                               // Gated swells: the output closes twice a cycle.
                                                               band.getSection (1)->lfo.wave.setPointValues (
                                                                   { { 0, 1.0f, 3 }, { 2000, -1.0f, 3 }, { 4000, 1.0f, 1 }, { 6000, -1.0f, 3 } });
                                                               state.selectedSection.set (SectionId{ ReverbFlexerId, 1 });
                                                           }) });
    pictures.push_back ({ "Pitch formant lane",
                          ModuleEditorPages::renderModule (PitchFlexerId, hc, [] (PluginState& state)
                                                           {
                                                               state.pitch.mode.setValueIndex (1, {});
                                                               state.selectedSection.set (SectionId{ PitchFlexerId, 1 });
                                                           }) });
    pictures.push_back ({ "Oscilloscope split view",
                          ModuleEditorPages::renderModule (OscilloscopeFlexerId, hc, [] (PluginState& state)
                                                           { state.oscilloscope.viewMode.setValueIndex (2, {}); }) });
    return pictures;
}
} // namespace ModuleWavePanelPagesDetail

KESTRELON_GALLERY_PAGE_IN ("editor", moduleWavePanels, ModuleWavePanelPagesDetail::render);
