#include "Gallery.h"
#include "ModuleEditorPages.h"

#include "model/FlexerCatalogue.h"
#include "model/PluginState.h"
#include "ui/modules/FlexerUi.h"
#include "ui/modules/FlexerWaveUi.h"
#include "ui/wave/WaveControl.h"
#include "wave/WaveStateModel.h"

namespace ModuleWavePanelPagesDetail
{
/** Draws a rubber band on the shown lane's wave editor between two wave positions, as the mouse does, and waits
    until the selection it makes has settled. */
void drawSelection (FlexerUi& ui, juce::Point<float> from, juce::Point<float> to)
{
    auto* editor = dynamic_cast<FlexerUiBandSplitted*> (&ui);
    auto* panel = editor != nullptr ? editor->getWaveUi() : nullptr;
    auto* control = panel != nullptr ? panel->getWaveControl() : nullptr;
    if (control == nullptr)
        return;
    const auto a = control->getGeometry().toPixel (from.x, from.y);
    const auto b = control->getGeometry().toPixel (to.x, to.y);
    // A drag this long starts the rubber band at once.
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    control->mouseMove (Gallery::mouseEvent (*control, a, a));
    control->mouseDown (Gallery::mouseEvent (*control, a, a, left));
    control->mouseDrag (Gallery::mouseEvent (*control, b, a, left));
    control->mouseUp (Gallery::mouseEvent (*control, b, a, left));
    auto& shown = control->getSelectionController().shown;
    GallerySession::runUntil ([&shown] { return shown.getValue(); });
}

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
    const auto selection = [hc] (int scale)
    {
        return ModuleEditorPages::renderModule (
            FilterFlexerId,
            hc,
            [] (PluginState& state)
            {
                auto& wave = state.filter.getBand (Defs::Band::mid)->getSection (0)->lfo.wave;
                wave.setPointValues ({ { 0, -0.6f, 3 },
                                       { 1024, 0.75f, 1 },
                                       { 2048, 0.1f, 2 },
                                       { 3072, 0.9f, 3 },
                                       { 4096, -0.2f, 1 },
                                       { 5120, -0.85f, 2 },
                                       { 6144, 0.45f, 3 },
                                       { 7168, -0.1f, 1 } });
                state.selectedSection.set (SectionId{ FilterFlexerId, 0 });
            },
            [] (FlexerUi& ui) {
                drawSelection (ui, { 900.0f, 1.0f }, { 4300.0f, -1.0f });
            },
            scale);
    };
    pictures.push_back ({ "Filter lane, wave selection", selection (100) });
    pictures.push_back ({ "Filter lane, wave selection at 200 percent", selection (200) });
    pictures.push_back (
        { "Compressor at 200 percent", ModuleEditorPages::renderModule (DynamicsFlexerId, hc, {}, {}, 200) });
    pictures.push_back ({ "Oscilloscope split view",
                          ModuleEditorPages::renderModule (OscilloscopeFlexerId, hc, [] (PluginState& state)
                                                           { state.oscilloscope.viewMode.setValueIndex (2, {}); }) });
    return pictures;
}
} // namespace ModuleWavePanelPagesDetail

KESTRELON_GALLERY_PAGE_IN ("editor", moduleWavePanels, ModuleWavePanelPagesDetail::render);
