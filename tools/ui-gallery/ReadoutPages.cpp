#include "Gallery.h"

#include "ModuleEditorPages.h"
#include "engine/ImpulseResponseSource.h"
#include "engine/SharedObjects.h"
#include "model/BandSplitState.h"
#include "model/DriveFlexerState.h"
#include "model/FilterFlexerState.h"
#include "model/PluginState.h"
#include "model/ReverbFlexerState.h"
#include "ui/displays/DriveTransferCurveDisplay.h"
#include "ui/displays/FilterTransferFunctionDisplay.h"
#include "ui/displays/ImpulseResponseView.h"
#include "ui/displays/SpectrumUi.h"
#include "ui/editor/BandsplitControl.h"
#include "ui/kit/Box.h"
#include "ui/modules/FlexerUi.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleWrapper.h"

// The module read-outs: filter curves and drive curves fed with fixed signals (swept lanes and input peaks), the
// impulse response view of the running Reverb editor with its live tail, and the spectrum panel with its crossover
// editor. Both palettes.

namespace ReadoutPages
{
/** Stores a value as the audio side would after one block. */
void offer (AtomicPeakValue& record, float value)
{
    record.reset (value);
}

juce::Image filterCurves (GallerySession& session, PluginState& state)
{
    // Every filter type at the same cutoff (659 Hz) and a moderate resonance, five to a row in the type menu's order.
    std::array<AtomicPeakValue, 4> records;
    constexpr int columns = 5, rows = 4;
    juce::Image sheet (juce::Image::ARGB, columns * 232 + 10, rows * 102 + 10, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff232323));
    auto& band = *state.filter.getBand (Defs::Band::mid);
    const auto storedType = band.typeWithoutBypass.getValue();
    for (int type = 0; type < columns * rows; ++type)
    {
        band.typeWithoutBypass.set (static_cast<FilterWrapperTypeWithoutByPass> (type));
        const float cutoff = 0.5f, resonance = 0.5f;
        offer (records[SharedObjects::cutoffLower], -cutoff);
        offer (records[SharedObjects::cutoffUpper], cutoff);
        offer (records[SharedObjects::resonanceLower], -resonance);
        offer (records[SharedObjects::resonanceUpper], resonance);
        FilterTransferFunctionDisplay display (session.getProvider(), band, FilterFlexerId, Defs::Band::mid, records);
        display.setBounds (0, 0, 220, 90);
        g.drawImageAt (Gallery::snapshot (display), 10 + (type % columns) * 232, 10 + (type / columns) * 102);
    }
    band.typeWithoutBypass.set (storedType);
    return sheet;
}

juce::Image driveCurves (GallerySession& session, PluginState& state)
{
    std::array<AtomicPeakValue, 4> meters;
    auto& band = *state.drive.getBand (Defs::Band::mid);
    const auto storedStyle = band.style.getValue();
    const float storedGrip = band.grip.getValue(), storedPush = band.push.getValue();
    const int columns = 6;
    juce::Image sheet (juce::Image::ARGB, columns * 112 + 10, 2 * 112 + 10, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff232323));
    for (int style = 0; style < 12; ++style)
    {
        band.style.set (static_cast<Defs::DriveStyle> (style));
        band.grip.set (style == 3 ? 0.4f : 0.0f);
        band.push.set (style >= 5 ? 0.3f : 0.0f);
        // The Drive lane swept from 0.2 to 0.6, the input between -0.5 and 0.7.
        offer (meters[0], -0.2f);
        offer (meters[1], style % 2 == 0 ? 0.6f : 0.25f);
        offer (meters[2], 0.5f);
        offer (meters[3], 0.7f);
        DriveTransferCurveDisplay display (session.getProvider(), band, Defs::Band::mid, meters);
        display.setBounds (0, 0, 102, 102);
        g.drawImageAt (Gallery::snapshot (display), 10 + (style % columns) * 112, 10 + (style / columns) * 112);
    }
    band.style.set (storedStyle);
    band.grip.set (storedGrip);
    band.push.set (storedPush);
    return sheet;
}

juce::Image impulseResponse (GallerySession& session)
{
    // The view as the running Reverb editor shows it: the built-in hall in every band, its envelope, and the live
    // tail of the beat the page plays through the processor.
    juce::Rectangle<int> area;
    const auto editor = ModuleEditorPages::renderModule (
        ReverbFlexerId,
        session.isHighContrast(),
        [] (PluginState& state)
        {
            for (int band = 0; band < 3; ++band)
                state.reverb.getBand ((Defs::Band) band)
                    ->impulseResponseFile.set (ImpulseResponseSourceFunction::standardHallName);
        },
        [&area] (FlexerUi& ui)
        {
            // The response is prepared on a loader thread: wait for it (a generous bound).
            auto* state = dynamic_cast<PluginState*> (
                ui.getServiceProvider().findService<PluginStateBase> (ServiceDomain::editor));
            const auto end = juce::Time::getMillisecondCounter() + 10000;
            while (state != nullptr && ! state->reverb.getBand (Defs::Band::mid)->impulseResponse.hasValue()
                   && juce::Time::getMillisecondCounter() < end)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            std::function<void (juce::Component&)> find = [&] (juce::Component& component)
            {
                if (dynamic_cast<ImpulseResponseView*> (&component) != nullptr)
                {
                    area = ui.getLocalArea (&component, component.getLocalBounds()) + ui.getPosition();
                    // Its first paint asks the audio side for its columns, as the editor's first tick does, so that
                    // the beat the page plays next fills them.
                    Gallery::snapshot (component);
                }
                for (auto* child : component.getChildren())
                    find (*child);
            };
            find (ui);
        },
        100);
    if (! editor.isValid() || area.isEmpty())
        return {};
    return editor.getClippedImage (area.expanded (10).getIntersection (editor.getBounds()));
}

juce::Image spectrumPanel (GallerySession& session, float low, float high, int selected)
{
    static std::array<float, SharedObjects::spectrumSize> magnitudes{};
    for (size_t i = 0; i < magnitudes.size() / 2; ++i)
        magnitudes[i] = 0.08f / (1.0f + (float) i * 0.02f) * (1.0f + 0.6f * std::sin ((float) i * 0.07f));
    BandSplitState split;
    split.lowFrequencyParameter.set (low);
    split.highFrequencyParameter.set (high);
    split.lowSlope.set ((CrossoverFilterSlope) 2);
    split.highSlope.set ((CrossoverFilterSlope) 1);
    split.selectedBand.set ((Defs::Band) selected);
    Box box (session.getProvider(), StyleWrapper (&ProductStyles::createFlexerPanelBox));
    box.setBounds (0, 0, 360, 122);
    auto* panel = new SpectrumUi (session.getProvider(), split, FilterFlexerId, { magnitudes.data(), (int) magnitudes.size() }, [] {});
    panel->registerListeners();
    panel->place (box, Bounds (10, 10, 340, 102));
    // The pointer over the editor: slope selectors and the selected band's slope shape show.
    auto& crossover = *panel->getCrossover();
    crossover.mouseEnter (Gallery::mouseEvent (crossover, { 120, 20 }, { 120, 20 }, {}));
    crossover.getSpectrumView().tick();
    return Gallery::snapshotOn (box, juce::Colour (0xff101012), 8);
}

std::vector<GalleryPicture> render (GallerySession& session)
{
    auto* state = dynamic_cast<PluginState*> (session.getProvider().findService<PluginStateBase> (ServiceDomain::editor));
    if (state == nullptr)
        return {};
    std::vector<GalleryPicture> pictures;
    pictures.push_back ({ "readout_filter_curves", filterCurves (session, *state) });
    pictures.push_back ({ "readout_drive_curves", driveCurves (session, *state) });
    pictures.push_back ({ "readout_impulse_response", impulseResponse (session) });
    pictures.push_back ({ "spectrum_panel_three_bands", spectrumPanel (session, 0.3f, 0.7f, 0) });
    pictures.push_back ({ "spectrum_panel_mid_only", spectrumPanel (session, 0.0f, 1.0f, 1) });
    return pictures;
}
} // namespace ReadoutPages

KESTRELON_GALLERY_PAGE_IN ("editor", moduleReadouts, ReadoutPages::render);
