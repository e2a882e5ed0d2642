#include "Gallery.h"

#include "dsp/FftPffft.h"
#include "dsp/SegmentedImpulseResponse.h"
#include "dsp/analysis/OscilloscopeTrace.h"
#include "engine/SharedObjects.h"
#include "model/BandSplitState.h"
#include "model/DriveFlexerState.h"
#include "model/FilterFlexerState.h"
#include "model/PluginState.h"
#include "ui/displays/DriveTransferCurveDisplay.h"
#include "ui/displays/FilterTransferFunctionDisplay.h"
#include "ui/displays/ImpulseResponseView.h"
#include "ui/displays/SpectrumUi.h"
#include "ui/editor/BandsplitControl.h"
#include "ui/kit/Box.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleWrapper.h"

// The module read-outs fed with fixed signals: filter curves, drive curves with swept lanes and input peaks, the
// impulse response with a live tail, and the spectrum panel with its crossover editor. Both palettes.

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
    constexpr int length = 48000;
    juce::AudioBuffer<float> samples (2, length);
    juce::Random random (3);
    for (int i = 0; i < length; ++i)
        for (int c = 0; c < 2; ++c)
            samples.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * 0.6f * std::exp (-5.0f * (float) i / (float) length));
    ImpulseResponseView::ResponseState response;
    response.set (std::make_shared<const SegmentedImpulseResponseStereo> (std::make_unique<FftPffft> (1024), samples, 1.0f, length));

    OscilloscopeTrace tail;
    tail.init (true);
    AtomicPeakValue level;
    ImpulseResponseView view (session.getProvider(), response, tail, level);
    view.setBounds (0, 0, 320, 80);
    Gallery::snapshot (view); // asks for the columns
    // The audio side takes the size and has swept a decaying tone through the columns.
    const int columns = tail.getNumColumns();
    for (int c = 0; c < columns; ++c)
    {
        const float age = (float) c / (float) columns;
        const float amplitude = 0.9f * (0.3f + 0.7f * age);
        tail.m_left[(size_t) c].set (-amplitude, amplitude, 1.0f);
        tail.m_right[(size_t) c].set (-amplitude * 0.8f, amplitude * 0.9f, 1.0f);
    }
    tail.m_writeHead = 0;
    tail.m_clear = false;
    offer (level, 1.4f);
    return Gallery::snapshotOn (view, juce::Colour (0xff232323), 10);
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
