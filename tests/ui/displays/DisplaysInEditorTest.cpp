#include "ui/modules/ModuleEditorFixture.h"

#include "support/engine/ModuleTestHelpers.h"
#include "support/ui/ComponentSearch.h"
#include "support/ui/KitTestEditor.h"

#include "dsp/FftPffft.h"
#include "dsp/SegmentedImpulseResponse.h"
#include "engine/ImpulseResponseSource.h"
#include "engine/SharedObjects.h"
#include "model/BandSplitState.h"
#include "model/DriveFlexerState.h"
#include "model/FilterFlexerState.h"
#include "model/ReverbFlexerState.h"
#include "modules/drive/DriveFlexerProcessor.h"
#include "ui/displays/DriveTransferCurveDisplay.h"
#include "ui/displays/FilterTransferFunctionDisplay.h"
#include "ui/displays/ImpulseResponseView.h"
#include "ui/displays/SpectrumUi.h"
#include "ui/editor/BandsplitControl.h"
#include "ui/kit/CompositeControl.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/menus/FlipControl.h"
#include "ui/kit/menus/SelectControl.h"
#include "ui/modules/FlexerUi.h"

#include <array>
#include <complex>
#include <iostream>

namespace DisplaysInEditorTestDetail
{
using ModuleTestHelpers::inBothTrees;

/** Paints a component into an image, as the editor's repaint would. */
void paintOnce (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, std::max (1, component.getWidth()), std::max (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
}

/** The pixel column where the drawn level first falls below `level` (the width when it never does). */
int firstColumnBelow (const FilterTransferFunctionDisplay& display, float level)
{
    const auto& levels = display.getColumnLevels();
    for (size_t i = 0; i < levels.size(); ++i)
        if (levels[i] < level)
            return (int) i;
    return (int) levels.size();
}
} // namespace DisplaysInEditorTestDetail

using namespace DisplaysInEditorTestDetail;

struct DisplaysInEditor : ModuleEditorFixture
{
    SharedObjects& shared() const
    {
        return *instance.processor->getServiceProvider().getService<SharedObjects> (ServiceDomain::shared);
    }

    /** One module alone in the chain, its section shown in the open editor. */
    void showModule (FlexerId id, int section, float lowSplit = 0.0f, float highSplit = 1.0f)
    {
        ModuleTestHelpers::showAlone (instance, id, lowSplit, highSplit);
        inBothTrees (instance,
                     [&] (PluginState& s)
                     {
                         s.getMetaData().editorOpen.set (true);
                         s.selectedSection.set (SectionId{ id, section });
                     });
    }

    /** Blocks of a sine of the given amplitude (and step in radians per sample) in both channels; the RMS of the
        last block's output. */
    float runSine (int blocks, float amplitude, float step = 0.05f)
    {
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, 512);
        for (int block = 0; block < blocks; ++block)
        {
            for (int i = 0; i < 512; ++i)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, i, amplitude * std::sin (step * (float) (phase + i)));
            phase += 512;
            instance.processor->processBlock (buffer, midi);
        }
        return buffer.getRMSLevel (0, 0, 512);
    }

    /** A module's editor as the shell builds it, in the module area, after one tick. */
    FlexerUiBandSplitted* openEditor (FlexerId id)
    {
        const auto& config = getFlexerConfig (id);
        std::unique_ptr<FlexerUi> base (config.createUi (contextFor (id)));
        auto* ui = dynamic_cast<FlexerUiBandSplitted*> (base.get());
        if (ui == nullptr)
            return nullptr;
        base.release();
        moduleArea.addAndMakeVisible (ui); // deleted with the module area's children
        ui->updateIfNeeded();
        return ui;
    }

    /** The mid band's response to a quiet impulse (1e-3) through the processor, `length` samples, after 64 silent
        blocks for what rang before to die away. */
    std::vector<double> impulseResponse (int length = 32768)
    {
        constexpr float amplitude = 1.0e-3f;
        runSine (64, 0.0f);
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, 512);
        std::vector<double> response;
        for (int block = 0; block < length / 512; ++block)
        {
            buffer.clear();
            if (block == 0)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, 0, amplitude);
            instance.processor->processBlock (buffer, midi);
            for (int i = 0; i < 512; ++i)
                response.push_back (buffer.getSample (0, i) / amplitude);
        }
        return response;
    }

    /** The level in decibels (6 dB per doubling, as the display draws) of a response at a frequency, at 48 kHz. */
    static double levelOf (const std::vector<double>& response, double hertz)
    {
        std::complex<double> sum;
        const auto step = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hertz / 48000.0);
        auto turn = std::complex<double> (1.0);
        for (const auto h : response)
        {
            sum += h * turn;
            turn *= step;
        }
        return 6.0 * std::log2 (std::max (std::abs (sum), 1e-12));
    }

    int phase = 0;
};

TEST_F (DisplaysInEditor, FilterCurveFollowsTheModulatedCutoff)
{
    showModule (FilterFlexerId, 0);
    auto& audioBand = *instance.audio().filter.getBand (Defs::Band::mid);
    auto& band = *state().filter.getBand (Defs::Band::mid);
    band.typeWithoutBypass.set (static_cast<FilterWrapperTypeWithoutByPass> (1)); // Clean LP 12dB
    ModuleTestHelpers::drawConstantWave (instance, audioBand.resonance.lfo, -1.0f);
    ModuleTestHelpers::drawConstantWave (instance, audioBand.cutoff.lfo, 2.0f * 0.3f - 1.0f);
    runSine (8, 0.5f);

    FilterTransferFunctionDisplay display (services(), band, FilterFlexerId, Defs::Band::mid, shared().filterPeakHold);
    display.setBounds (0, 0, 300, 100);
    paintOnce (display); // the editor's tick takes the records as they stand
    runSine (2, 0.5f);
    paintOnce (display);
    EXPECT_NEAR (display.getLastCutoff(), 0.3f, 1e-3f);
    EXPECT_NEAR (display.getLastResonance(), 0.0f, 1e-3f);
    const int low = firstColumnBelow (display, -6.0f);
    // The -6 dB point of a 12 dB lowpass without resonance is its cutoff: 20.6 Hz x 2^3.
    const float lowHz = FilterTransferFunctionDisplay::columnFrequency (low, 300) * 44100.0f;
    EXPECT_NEAR (std::log2 (lowHz / (20.6017f * 8.0f)), 0.0f, 0.05f);

    paintOnce (display);
    EXPECT_NEAR (display.getLastCutoff(), 0.3f, 1e-3f) << "no block since the last paint: the curve stays";

    ModuleTestHelpers::drawConstantWave (instance, audioBand.cutoff.lfo, 2.0f * 0.6f - 1.0f);
    runSine (8, 0.5f);
    paintOnce (display);
    EXPECT_NEAR (display.getLastCutoff(), 0.6f, 1e-3f);
    const int high = firstColumnBelow (display, -6.0f);
    EXPECT_NEAR ((float) (high - low), 3.0f / 10.1f * 300.0f, 4.0f) << "three octaves further right";
}

TEST_F (DisplaysInEditor, FilterCurveFollowsTheMidBandWhileTheSelectedBandIsAbsent)
{
    // Both crossovers off: a selected low or high band is the mid band, as the editor and the Reverb's feed take it.
    showModule (FilterFlexerId, 0);
    auto& audioBand = *instance.audio().filter.getBand (Defs::Band::mid);
    auto& band = *state().filter.getBand (Defs::Band::mid);
    FilterTransferFunctionDisplay display (services(), band, FilterFlexerId, Defs::Band::mid, shared().filterPeakHold);
    display.setBounds (0, 0, 300, 100);
    for (const auto selected : { Defs::Band::low, Defs::Band::high })
    {
        inBothTrees (instance, [selected] (PluginState& s) { s.filter.split.selectedBand.set (selected); });
        for (const float cutoff : { 0.3f, 0.6f })
        {
            ModuleTestHelpers::drawConstantWave (instance, audioBand.cutoff.lfo, 2.0f * cutoff - 1.0f);
            runSine (4, 0.5f);
            paintOnce (display);
            EXPECT_NEAR (display.getLastCutoff(), cutoff, 1e-3f) << "selected band " << (int) selected;
        }
    }
}

TEST_F (DisplaysInEditor, FilterCurveOfEveryTypeIsTheResponseTheProcessorPlays)
{
    // A quiet impulse through the Filter module alone (one band, no modulation) at 48 kHz, cutoff 659 Hz: its
    // spectrum at each column's frequency from 20 Hz to 20 kHz is what the curve must draw. Levels below -40 dB
    // count as -40 dB (the display reaches -30 dB).
    showModule (FilterFlexerId, 0);
    auto& audioBand = *instance.audio().filter.getBand (Defs::Band::mid);
    auto& band = *state().filter.getBand (Defs::Band::mid);
    ModuleTestHelpers::drawConstantWave (instance, audioBand.cutoff.lfo, 0.0f); // t = 0.5: 20.6 Hz x 2^5 = 659 Hz
    FilterTransferFunctionDisplay display (services(), band, FilterFlexerId, Defs::Band::mid, shared().filterPeakHold);
    constexpr int width = 240;
    display.setBounds (0, 0, width, 100);

    const auto floored = [] (double level) { return std::max (level, -40.0); };
    juce::StringArray worst;
    for (int type = 0; type < 20; ++type)
    {
        inBothTrees (instance,
                     [type] (PluginState& s) {
                         s.filter.getBand (Defs::Band::mid)
                             ->typeWithoutBypass.set (static_cast<FilterWrapperTypeWithoutByPass> (type));
                     });
        double worstError = 0.0;
        for (const float resonance : { 0.0f, 0.5f, 0.9f })
        {
            SCOPED_TRACE (juce::String (type) + " at resonance " + juce::String (resonance));
            ModuleTestHelpers::drawConstantWave (instance, audioBand.resonance.lfo, 2.0f * resonance - 1.0f);
            const auto response = impulseResponse();
            paintOnce (display);
            ASSERT_NEAR (display.getLastResonance(), resonance, 1e-3f);
            const auto& levels = display.getColumnLevels();
            for (int column = 0; column < width; column += 4)
            {
                const double hertz = FilterTransferFunctionDisplay::columnFrequency (column, width) * 44100.0;
                if (hertz > 20000.0)
                    break;
                const double measured = levelOf (response, hertz);
                const double error = std::abs (floored (measured) - floored (levels[(size_t) column]));
                worstError = std::max (worstError, error);
                EXPECT_LT (error, 1.0) << hertz << " Hz: sound " << measured << " dB, curve " << levels[(size_t) column]
                                       << " dB";
            }
        }
        worst.add (juce::String (type) + ": " + juce::String (worstError, 2));
    }
    std::cout << "worst error per type [dB]: " << worst.joinIntoString (", ") << std::endl;
}

TEST_F (DisplaysInEditor, FilterCurveAtFullResonanceWithoutSafeResFollowsTheLawTheEngineRuns)
{
    // The warm low-, high- and band-pass types at resonance 1 with "Safe Res" off. While the transport stands the
    // engine keeps to its limited resonance law anyway: the curve is what a quiet impulse meets (within 1 dB around
    // the peak). While it plays, the filter rings on by itself: its peak leaves the top of the display (+30 dB) and
    // stands at least as high as at resonance 0.95, just short of the stable edge.
    showModule (FilterFlexerId, 0);
    TestPlayHead transport;
    instance.processor->setPlayHead (&transport);
    auto& audioBand = *instance.audio().filter.getBand (Defs::Band::mid);
    auto& band = *state().filter.getBand (Defs::Band::mid);
    inBothTrees (instance, [] (PluginState& s) { s.filter.getBand (Defs::Band::mid)->safeResonance.set (false); });
    ModuleTestHelpers::drawConstantWave (instance, audioBand.cutoff.lfo, 0.0f); // 659 Hz
    FilterTransferFunctionDisplay display (services(), band, FilterFlexerId, Defs::Band::mid, shared().filterPeakHold);
    constexpr int width = 240;
    display.setBounds (0, 0, width, 100);
    const auto peakOfCurve = [&]
    {
        paintOnce (display);
        const auto& levels = display.getColumnLevels();
        return *std::max_element (levels.begin(), levels.end());
    };
    const auto setResonance = [&] (float r)
    {
        ModuleTestHelpers::drawConstantWave (instance, audioBand.resonance.lfo, 2.0f * r - 1.0f);
        runSine (2, 0.0f);
        paintOnce (display); // the records start again from here
        runSine (2, 0.0f);
    };

    for (const int type : { 2, 4, 7, 9, 11, 13 })
    {
        SCOPED_TRACE ("type " + juce::String (type));
        inBothTrees (instance,
                     [type] (PluginState& s) {
                         s.filter.getBand (Defs::Band::mid)
                             ->typeWithoutBypass.set (static_cast<FilterWrapperTypeWithoutByPass> (type));
                     });

        transport.playing = false;
        setResonance (1.0f);
        const auto response = impulseResponse (131072); // long enough for the peak's slow decay
        paintOnce (display);
        ASSERT_NEAR (display.getLastResonance(), 1.0f, 1e-3f);
        // Around the peak (half an octave either way of the cutoff) and at the peak itself.
        const auto& levels = display.getColumnLevels();
        double curvePeak = -300.0, soundPeak = -300.0;
        for (int column = 0; column < width; ++column)
        {
            const double hertz = FilterTransferFunctionDisplay::columnFrequency (column, width) * 44100.0;
            if (hertz < 466.0 || hertz > 932.0)
                continue;
            const double measured = levelOf (response, hertz);
            EXPECT_NEAR (levels[(size_t) column], measured, 1.0) << "stopped, " << hertz << " Hz";
            curvePeak = std::max (curvePeak, (double) levels[(size_t) column]);
            soundPeak = std::max (soundPeak, measured);
        }
        EXPECT_NEAR (curvePeak, soundPeak, 1.0) << "stopped: the peak";
        std::cout << "type " << type << " stopped: curve " << curvePeak << " dB, sound " << soundPeak << " dB";

        transport.playing = true;
        setResonance (0.95f);
        const float nearTheEdge = peakOfCurve();
        setResonance (1.0f);
        // The premise: playing, the filter rings on a second after the impulse with nothing coming in.
        const auto ringing = impulseResponse (65536);
        double late = 0.0;
        for (size_t i = 48000; i < 65536; ++i)
            late = std::max (late, std::abs (ringing[i]) * 1.0e-3);
        EXPECT_GT (late, 1.0e-3) << "rings by itself";
        const float atFull = peakOfCurve();
        std::cout << "; playing: curve at 0.95 " << nearTheEdge << " dB, at 1 " << atFull << " dB" << std::endl;
        EXPECT_GT (atFull, 30.0f) << "playing: the peak leaves the top";
        EXPECT_GE (atFull, nearTheEdge - 0.01f) << "playing: no lower than at 0.95";
        // Rung out before the next type.
        transport.playing = false;
        setResonance (0.0f);
        runSine (200, 0.0f);
    }
    instance.processor->setPlayHead (nullptr);
}

TEST_F (DisplaysInEditor, FilterAndDriveCurvesAreRightOnTheFirstPaintAfterTheEditorOpens)
{
    // Both keep the negated minimum of a lane: for a lane above 0 the first value offered is below 0, and a record
    // that started with a made-up 0 kept it until its first read, drawing the lane's centre at half its value.
    struct Case
    {
        FlexerId id;
        float lane;
    };
    for (const auto& c : { Case{ FilterFlexerId, 0.3f }, Case{ DriveFlexerId, 0.4f } })
    {
        SCOPED_TRACE (getFlexerConfig (c.id).name.toStdString());
        showModule (c.id, 0);
        auto& lfo = c.id == FilterFlexerId ? instance.audio().filter.getBand (Defs::Band::mid)->cutoff.lfo
                                           : instance.audio().drive.getBand (Defs::Band::mid)->drive.lfo;
        ModuleTestHelpers::drawConstantWave (instance, lfo, 2.0f * c.lane - 1.0f);
        static_cast<juce::Timer&> (*shell).timerCallback(); // the editor's tick builds the module's editor
        auto* ui = shell->getFlexerUi();
        ASSERT_NE (ui, nullptr);
        runSine (2, 0.5f);

        std::function<juce::Component*(juce::Component&)> find = [&] (juce::Component& root) -> juce::Component*
        {
            if (dynamic_cast<FilterTransferFunctionDisplay*> (&root) != nullptr
                || dynamic_cast<DriveTransferCurveDisplay*> (&root) != nullptr)
                return &root;
            for (auto* child : root.getChildren())
                if (auto* found = find (*child))
                    return found;
            return nullptr;
        };
        auto* readout = find (*ui);
        ASSERT_NE (readout, nullptr);
        paintOnce (*readout);
        if (auto* filter = dynamic_cast<FilterTransferFunctionDisplay*> (readout))
            EXPECT_NEAR (filter->getLastCutoff(), c.lane, 1e-3f);
        else if (auto* drive = dynamic_cast<DriveTransferCurveDisplay*> (readout))
        {
            EXPECT_NEAR (drive->getDriveLow(), c.lane, 1e-3f);
            EXPECT_NEAR (drive->getDriveHigh(), c.lane, 1e-3f);
        }
    }
}

TEST_F (DisplaysInEditor, DriveDisplayPeaksFollowTheInputLevel)
{
    showModule (DriveFlexerId, 0);
    auto* drive = ModuleTestHelpers::processorOf<DriveFlexerProcessor> (instance, DriveFlexerId);
    ASSERT_NE (drive, nullptr);
    auto& band = *state().drive.getBand (Defs::Band::mid);
    DriveTransferCurveDisplay display (services(), band, Defs::Band::mid, drive->getMeters (1));
    display.setBounds (0, 0, 102, 102);

    // Each paint takes the block's extremes and then lets the held peaks fall back by 0.05.
    paintOnce (display);
    runSine (4, 0.3f);
    paintOnce (display);
    EXPECT_NEAR (display.getInputHigh(), 0.25f, 0.01f);
    EXPECT_NEAR (display.getInputLow(), -0.25f, 0.01f);

    runSine (4, 0.8f);
    paintOnce (display);
    EXPECT_NEAR (display.getInputHigh(), 0.75f, 0.01f);

    // Silence: the held peaks keep falling back 0.05 per paint.
    runSine (2, 0.0f);
    paintOnce (display);
    EXPECT_NEAR (display.getInputHigh(), 0.70f, 0.011f);
    runSine (1, 0.0f);
    paintOnce (display);
    EXPECT_NEAR (display.getInputHigh(), 0.65f, 0.011f);

    // A constant Drive lane draws one curve in each colour; a swept one the shaded band (six calls).
    EXPECT_EQ (display.getLastCurveCalls(), 2);
    display.m_driveActive = false;
    paintOnce (display);
    EXPECT_EQ (display.getLastCurveCalls(), 2) << "the grip stage alone";
}

TEST_F (DisplaysInEditor, ReverbViewShowsTheResponseAndTheLiveTailOnceTheAudioSideTookTheSize)
{
    showModule (ReverbFlexerId, 0);
    auto& message = *static_cast<ReverbFlexerState*> (state().getFlexerState (ReverbFlexerId))->getBand (Defs::Band::mid);
    auto& audio = *static_cast<ReverbFlexerState*> (instance.audio().getFlexerState (ReverbFlexerId))->getBand (Defs::Band::mid);
    message.impulseResponseFile.set (ImpulseResponseSourceFunction::standardHallName, StateUpdateContext::make (StateUpdateContext::userEdit));
    bool loaded = false;
    for (int attempt = 0; attempt < 3000 && ! loaded; ++attempt)
    {
        runSine (1, 0.0f);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        loaded = message.impulseResponse.hasValue() && audio.impulseResponse.hasValue();
    }
    ASSERT_TRUE (loaded);

    auto& trace = shared().traces[SharedObjects::reverbDisplayTrace];
    for (const int width : { 400, 1200 })
    {
        ImpulseResponseView view (services(), message.impulseResponse, trace, shared().reverbPeakHold);
        view.setBounds (0, 0, width, 80);
        paintOnce (view);
        const int columns = std::min (view.getInnerArea().getWidth(), OscilloscopeTrace::maxColumns);
        ASSERT_EQ ((int) view.getEnvelope().size(), columns) << "one envelope column per pixel, at most the trace's";
        EXPECT_EQ (trace.getNumColumns(), columns);
        EXPECT_TRUE (trace.m_clear.load()) << "the size is asked for";
        EXPECT_TRUE (view.getTailPath().isEmpty()) << "no tail until the audio side has taken the size";
        const auto strongest = std::max_element (view.getEnvelope().begin(),
                                                 view.getEnvelope().end(),
                                                 [] (auto a, auto b) { return a.second - a.first < b.second - b.first; });
        EXPECT_GT (strongest->second - strongest->first, 0.0f) << "the loaded response is drawn";

        runSine (6, 0.5f);
        EXPECT_FALSE (trace.m_clear.load());
        paintOnce (view);
        EXPECT_FALSE (view.getTailPath().isEmpty()) << "the live tail";
        EXPECT_GT (view.getLastLevelScale(), 0.0f);
    }
}

TEST_F (DisplaysInEditor, ReverbEditorsResponseViewDrawsEnvelopeAndTailAtAReadableContrast)
{
    // The view the open Reverb editor shows, in the product's style, on the built-in hall with a sine playing: the
    // envelope stands out from the display's back, and the live tail from the envelope, each by at least the 3:1
    // contrast a graphic read-out needs; the tail outside the envelope takes a colour of its own.
    showModule (ReverbFlexerId, 0);
    auto& message = *static_cast<ReverbFlexerState*> (state().getFlexerState (ReverbFlexerId))->getBand (Defs::Band::mid);
    auto& audio = *static_cast<ReverbFlexerState*> (instance.audio().getFlexerState (ReverbFlexerId))->getBand (Defs::Band::mid);
    message.impulseResponseFile.set (ImpulseResponseSourceFunction::standardHallName, StateUpdateContext::make (StateUpdateContext::userEdit));
    ASSERT_TRUE (TestSupport::runMessageLoopUntil (
        [&]
        {
            runSine (1, 0.0f);
            return message.impulseResponse.hasValue() && audio.impulseResponse.hasValue();
        }));

    auto* ui = openEditor (ReverbFlexerId);
    ASSERT_NE (ui, nullptr);
    auto* view = TestSupport::findDescendant<ImpulseResponseView> (*ui);
    ASSERT_NE (view, nullptr);
    paintOnce (*view); // asks the audio side for its columns
    runSine (40, 0.5f);
    const auto picture = view->createComponentSnapshot (view->getLocalBounds(), true, 1.0f);
    ASSERT_FALSE (view->getTailPath().isEmpty());
    ASSERT_GT (view->getLastLevelScale(), 0.0f);

    // Each pixel whose neighbourhood lies wholly in one region: the back, the envelope outside the tail, the tail
    // inside the envelope, the tail outside it.
    const float h = (float) view->getHeight();
    const auto& tail = view->getTailPath();
    const auto scale = juce::AffineTransform::scale (1.0f, view->getLastLevelScale(), 0.0f, h / 2.0f);
    auto regionAt = [&] (float x, float y)
    {
        const bool inEnvelope = view->getEnvelopePath().contains (x, y);
        juce::Point<float> p (x, y);
        const bool inTail = tail.contains (p.transformedBy (scale.inverted()));
        return inEnvelope ? (inTail ? 2 : 1) : (inTail ? 3 : 0);
    };
    auto luminance = [] (juce::Colour c)
    {
        auto linear = [] (float v) { return v <= 0.04045f ? v / 12.92f : std::pow ((v + 0.055f) / 1.055f, 2.4f); };
        return 0.2126f * linear (c.getFloatRed()) + 0.7152f * linear (c.getFloatGreen()) + 0.0722f * linear (c.getFloatBlue());
    };
    std::array<double, 4> sum{};
    std::array<int, 4> count{};
    const auto inner = view->getInnerArea().getIntersection (view->getLocalBounds()).reduced (1);
    for (int y = inner.getY(); y < inner.getBottom(); ++y)
        for (int x = inner.getX(); x < inner.getRight(); ++x)
        {
            const float cx = (float) x + 0.5f, cy = (float) y + 0.5f;
            const int region = regionAt (cx, cy);
            if (regionAt (cx - 1.5f, cy) != region || regionAt (cx + 1.5f, cy) != region
                || regionAt (cx, cy - 1.5f) != region || regionAt (cx, cy + 1.5f) != region)
                continue;
            sum[(size_t) region] += luminance (picture.getPixelAt (x, y));
            ++count[(size_t) region];
        }
    for (int region = 0; region < 3; ++region)
        ASSERT_GT (count[(size_t) region], 5) << "region " << region << " is drawn";
    auto mean = [&] (int region) { return sum[(size_t) region] / count[(size_t) region]; };
    auto contrast = [] (double a, double b) { return (std::max (a, b) + 0.05) / (std::min (a, b) + 0.05); };
    EXPECT_GE (contrast (mean (1), mean (0)), 3.0) << "the envelope against the back";
    EXPECT_GE (contrast (mean (2), mean (1)), 3.0) << "the tail against the envelope";
    const auto& attributes = ImpulseResponseViewAttributes::get();
    EXPECT_NE (view->getStyle().getOrFallback (attributes.OSCILLOSCOPE),
               view->getStyle().getOrFallback (attributes.OSCILLOSCOPE_CLIPPED))
        << "the tail outside the envelope is drawn in a second colour";
}

TEST_F (DisplaysInEditor, SpectrumPanelHoldsTheCrossoverWhoseSelectorsAndBandsChangeTheState)
{
    state().selectedSection.set (SectionId{ FilterFlexerId, getFlexerConfig (FilterFlexerId).mainSectionIndex });
    auto* ui = openEditor (FilterFlexerId);
    ASSERT_NE (ui, nullptr);

    auto* panel = ui->getSpectrumUi();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (10, 10, 340, 102)) << "inside the spectrum box";
    auto* crossover = panel->getCrossover();
    ASSERT_NE (crossover, nullptr);
    EXPECT_EQ (crossover->getBounds(), juce::Rectangle<int> (0, 0, 340, 86));
    EXPECT_EQ (ui->getSpectrumView(), &crossover->getSpectrumView());
    auto* label = panel->getBandsLabel();
    EXPECT_EQ (label->getX() + label->getWidth() / 2, 148);
    EXPECT_EQ (label->getY(), 81);
    EXPECT_EQ (label->getHeight(), 21);
    EXPECT_EQ (panel->getSoloToggle()->getPosition(), juce::Point<int> (label->getRight() + 3, label->getY() + 2));

    // Each handle carries the marker of its split's host parameter.
    for (int i = 0; i < 2; ++i)
    {
        const auto markers = parameterMarkersOf (crossover->getHandle (i));
        ASSERT_EQ (markers.size(), 1u);
        EXPECT_EQ (markers[0]->getPosition(), i == 0 ? juce::Point<int> (19, 2) : juce::Point<int> (10, 2));
    }

    auto& split = state().filter.split;
    auto& audioSplit = instance.audio().filter.split;
    EXPECT_FALSE (crossover->getSlopeSelector (0).isVisible()) << "no low band: no slope selector";
    EXPECT_FALSE (crossover->getFrequencyDisplay (0).isVisible());

    // The low split appears; its frequency shows under it, its selector while the pointer is over the editor.
    split.lowFrequencyParameter.set (0.3f, StateUpdateContext::make (StateUpdateContext::userEdit));
    EXPECT_TRUE (crossover->getFrequencyDisplay (0).isVisible());
    EXPECT_FALSE (crossover->getSlopeSelector (0).isVisible());
    MouseDriver over (*crossover);
    over.enter ({ 50, 20 });
    EXPECT_TRUE (crossover->getSlopeSelector (0).isVisible());
    const int splitX = (int) (0.3f * 340.0f);
    EXPECT_EQ (crossover->getSlopeSelector (0).getX(), splitX - 23);
    EXPECT_EQ (crossover->getFrequencyDisplay (0).getY(), 86 - 30);

    // Choosing "6dB" in the low selector's menu sets the slope, and the audio side follows at the next block.
    SelectControl::menuItemChosen (1, &crossover->getSlopeSelector (0));
    EXPECT_EQ ((int) split.lowSlope.getValue(), 0);
    runSine (1, 0.1f);
    EXPECT_EQ ((int) audioSplit.lowSlope.getValue(), 0);
    EXPECT_NEAR (audioSplit.lowFrequencyParameter.getValue(), 0.3f, 1e-6f);

    // A click on the low band selects it: the panel marks it, restyles the solo toggle and rebuilds the controls.
    MouseDriver low (crossover->getBand (0));
    low.press ({ 5, 5 });
    low.release ({ 5, 5 });
    EXPECT_EQ (split.selectedBand.getValue(), Defs::Band::low);
    EXPECT_TRUE (crossover->isBandActive (0));
    EXPECT_FALSE (crossover->isBandActive (1));
    EXPECT_EQ (panel->getDisplayedBand(), 0);
    EXPECT_TRUE (ui->isControlsDirty());
    EXPECT_TRUE (crossover->getSlope (0).isVisible()) << "the selected band's slope shape while hovered";

    // Removing the low band falls back to the mid band, written into the state.
    split.lowFrequencyParameter.set (0.0f, StateUpdateContext::make (StateUpdateContext::userEdit));
    EXPECT_EQ (split.selectedBand.getValue(), Defs::Band::mid);
    EXPECT_EQ (panel->getDisplayedBand(), 1);
    EXPECT_FALSE (crossover->getFrequencyDisplay (0).isVisible());
}

TEST_F (DisplaysInEditor, SpectrumPanelFollowsALoadedDocumentOnceThroughItsModuleAndOnlyWhileTheModuleIsOn)
{
    state().selectedSection.set (SectionId{ FilterFlexerId, getFlexerConfig (FilterFlexerId).mainSectionIndex });
    auto& module = state().filter;
    auto& split = module.split;
    const auto edit = StateUpdateContext::make (StateUpdateContext::userEdit);
    const auto forced = StateUpdateContext::make (StateUpdateContext::forced);
    module.on.set (true, edit);
    split.lowFrequencyParameter.set (0.3f, edit);
    split.selectedBand.set (Defs::Band::low, edit);
    auto* ui = openEditor (FilterFlexerId);
    ASSERT_NE (ui, nullptr);
    auto* panel = ui->getSpectrumUi();
    ASSERT_NE (panel, nullptr);
    ASSERT_EQ (panel->getDisplayedBand(), 0);

    // A load replaces the leaves one by one (kind 5): the panel waits for the module's own broadcast.
    split.lowFrequencyParameter.set (0.0f, forced);
    EXPECT_EQ (panel->getDisplayedBand(), 0) << "a single replaced leaf is not followed";
    EXPECT_EQ (split.selectedBand.getValue(), Defs::Band::low);
    module.getDirectModifier()->notify (forced);
    EXPECT_EQ (panel->getDisplayedBand(), 1) << "the loaded module: its low band is gone";
    EXPECT_EQ (split.selectedBand.getValue(), Defs::Band::mid);
    EXPECT_TRUE (panel->getCrossover()->isBandActive (1));

    // The same load into a module switched off leaves the panel alone until the module is on.
    module.on.set (false, edit);
    split.lowFrequencyParameter.set (0.4f, forced);
    split.selectedBand.set (Defs::Band::low, forced);
    module.getDirectModifier()->notify (forced);
    EXPECT_EQ (panel->getDisplayedBand(), 1);
    module.on.set (true, edit);
    module.getDirectModifier()->notify (forced);
    EXPECT_EQ (panel->getDisplayedBand(), 0);

    // The gesture notices of a drag carry no value and change nothing; an edit is followed at once.
    split.lowFrequencyParameter.beginGesture();
    split.lowFrequencyParameter.endGesture();
    EXPECT_EQ (panel->getDisplayedBand(), 0);
    split.lowFrequencyParameter.set (0.0f, edit);
    EXPECT_EQ (panel->getDisplayedBand(), 1);
}

TEST_F (DisplaysInEditor, ClickingABandWithSoloOnChangesWhatIsHeard)
{
    // Volume alone, low split at 0.5 (about 660 Hz, 24 dB per octave); a 5 kHz sine lies three octaves above it.
    showModule (VolumeFlexerId, 0, 0.5f, 1.0f);
    auto* ui = openEditor (VolumeFlexerId);
    ASSERT_NE (ui, nullptr);
    auto* panel = ui->getSpectrumUi();
    ASSERT_NE (panel, nullptr);
    auto& crossover = *panel->getCrossover();
    const float step = juce::MathConstants<float>::twoPi * 5000.0f / 48000.0f;
    const float open = runSine (8, 0.5f, step);
    EXPECT_GT (open, 0.1f);

    MouseDriver low (crossover.getBand (0));
    low.press ({ 5, 5 });
    low.release ({ 5, 5 });
    panel->getSoloToggle()->click ({});
    EXPECT_TRUE (state().getFlexerState (VolumeFlexerId)->split.soloSelectedBand.getValue());
    const float soloLow = runSine (8, 0.5f, step);
    EXPECT_LT (soloLow, 0.2f * open) << "only the low band is heard: the sine three octaves above its split fades";

    // The low slope's selector set to "24dB": the same three octaves now take the sine far further down.
    SelectControl::menuItemChosen (3, &crossover.getSlopeSelector (0));
    EXPECT_LT (runSine (8, 0.5f, step), 0.1f * soloLow);

    MouseDriver mid (crossover.getBand (1));
    mid.press ({ 5, 5 });
    mid.release ({ 5, 5 });
    EXPECT_NEAR (runSine (8, 0.5f, step), open, 0.1f * open) << "the mid band holds the sine";
}

TEST_F (DisplaysInEditor, ImpulseResponseEnvelopeOfAShortMonoResponse)
{
    // Ten samples of a mono response over a view 100 columns wide: one sample per column, the rest empty.
    juce::AudioBuffer<float> samples (1, 10);
    for (int i = 0; i < 10; ++i)
        samples.setSample (0, i, i % 2 == 0 ? 0.5f : -0.25f);
    ImpulseResponseView::ResponseState response;
    response.set (std::make_shared<const SegmentedImpulseResponseStereo> (std::make_unique<FftPffft> (1024), samples, 2.0f, 10));
    OscilloscopeTrace tail;
    tail.init (true);
    AtomicPeakValue level;
    ImpulseResponseView view (services(), response, tail, level);
    view.setBounds (0, 0, 99, 40); // the style's borders widen the inner area by one pixel
    paintOnce (view);
    const auto& envelope = view.getEnvelope();
    ASSERT_EQ (envelope.size(), 100u);
    EXPECT_EQ (envelope[0], std::make_pair (1.0f, 1.0f)) << "the display gain applies; a maximum below the minimum is raised";
    EXPECT_EQ (envelope[1], std::make_pair (-0.5f, -0.5f));
    EXPECT_EQ (envelope[10], std::make_pair (0.0f, 0.0f));

    // The audio side takes the size; a Volume peak of 0 flattens the tail onto the centre line.
    tail.m_clear = false;
    level.reset (0.0f);
    paintOnce (view);
    EXPECT_FALSE (view.getTailPath().isEmpty());
    EXPECT_EQ (view.getLastLevelScale(), 0.0f);

    // A new response marks the envelope for rebuilding.
    response.set (nullptr);
    EXPECT_TRUE (view.isRedrawPending());
    paintOnce (view);
    EXPECT_TRUE (view.getEnvelope().empty());
}

TEST_F (DisplaysInEditor, FilterDriveAndReverbEditorsShowTheirReadoutBesideTheControls)
{
    for (const auto id : { FilterFlexerId, DriveFlexerId, ReverbFlexerId, VolumeFlexerId })
    {
        SCOPED_TRACE (getFlexerConfig (id).name.toStdString());
        state().selectedSection.set (SectionId{ id, getFlexerConfig (id).mainSectionIndex });
        auto* ui = openEditor (id);
        ASSERT_NE (ui, nullptr);
        ASSERT_NE (ui->getControlBox(), nullptr);
        auto& controls = *ui->getControlBox();
        juce::Component* readout = nullptr;
        if (id == FilterFlexerId)
            readout = TestSupport::findDescendant<FilterTransferFunctionDisplay> (controls);
        else if (id == DriveFlexerId)
            readout = TestSupport::findDescendant<DriveTransferCurveDisplay> (controls);
        else if (id == ReverbFlexerId)
            readout = TestSupport::findDescendant<ImpulseResponseView> (controls);
        else
        {
            EXPECT_EQ (TestSupport::findDescendant<FilterTransferFunctionDisplay> (controls), nullptr);
            EXPECT_EQ (TestSupport::findDescendant<DriveTransferCurveDisplay> (controls), nullptr);
            EXPECT_EQ (TestSupport::findDescendant<ImpulseResponseView> (controls), nullptr);
            continue;
        }
        ASSERT_NE (readout, nullptr);
        EXPECT_TRUE (readout->isVisible());
        // Where each module puts it is that module editor's layout (its rectangle table); here: whole and inside.
        EXPECT_FALSE (readout->getBounds().isEmpty());
        EXPECT_TRUE (readout->getParentComponent()->getLocalBounds().contains (readout->getBounds()));
        paintOnce (*ui);
    }
}
