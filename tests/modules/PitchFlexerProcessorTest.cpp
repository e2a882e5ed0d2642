#include "modules/pitch/PitchFlexerProcessor.h"
#include "model/PitchFlexerState.h"

#include "dsp/RingBuffer.h"
#include "dsp/pitch/PitchSincReader.h"

#include "support/dsp/SpectrumPeak.h"
#include "support/dsp/ToneFigures.h"
#include "support/engine/ModuleTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace ModuleTestHelpers;

namespace
{
constexpr auto allBands = { Defs::Band::low, Defs::Band::mid, Defs::Band::high };

/** The Pitch module alone over the whole band (mid band only), in a mode, every band fully wet (or at `mix`). */
void showPitch (ProductTestInstance& instance, int mode, float mix = 1.0f)
{
    showAlone (instance, PitchFlexerId, 0.0f, 1.0f);
    inBothTrees (instance,
                 [&] (PluginState& state)
                 {
                     state.pitch.mode.set (static_cast<PitchFlexerMode> (mode));
                     for (auto b : allBands)
                         state.pitch.getBand (b)->mix.set (mix);
                 });
}

/** Pitch lane at a shift in semitones (lane 0.5 + s / 48, the wave y = 2 x lane - 1), formant lane at 0.5. */
void drawShift (ProductTestInstance& instance, double semitones)
{
    for (auto b : allBands)
    {
        auto& band = *instance.audio().pitch.getBand (b);
        drawConstantWave (instance, band.pitch.lfo, (float) (semitones / 24.0));
        drawConstantWave (instance, band.formant.lfo, 0.0f);
    }
}

/** Runs a mono sine (both channels) through the product and returns the left output. */
std::vector<float> runSine (ProductTestInstance& instance, double frequency, int blocks, float amplitude = 0.5f)
{
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 512);
    std::vector<float> output;
    output.reserve ((size_t) blocks * 512);
    const double step = 2.0 * 3.141592653589793 * frequency / 44100.0;
    for (int block = 0; block < blocks; ++block)
    {
        for (int i = 0; i < 512; ++i)
        {
            const auto x = amplitude * (float) std::sin (step * (block * 512 + i));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        instance.processor->processBlock (buffer, midi);
        output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
    }
    return output;
}
} // namespace

TEST (PitchFlexerProcessor, ReportedLatencyFollowsTheModeAtFortyFourPointOneKilohertz)
{
    ProductTestInstance instance ("N", 44100.0);
    auto* pitch = processorOf<PitchFlexerProcessor> (instance, PitchFlexerId);
    ASSERT_NE (pitch, nullptr) << "Pitch runs its own processor";
    showPitch (instance, 0);

    struct Case
    {
        int mode;
        int latency; // WSOLA D + L2; PSOLA R without (mode 1) and with (mode 2) the 10 ms look-ahead; cyclic 0
        bool onsetDetection;
    };
    // Each case changes the mode (the module starts in mode 0), which is when the host is told.
    for (auto c : { Case{ 1, 2187, false },
                    Case{ 2, 2628, true },
                    Case{ 3, 0, false },
                    Case{ 0, 1551, true },
                    Case{ 2, 2628, true } })
    {
        SCOPED_TRACE (c.mode);
        inBothTrees (instance,
                     [&] (PluginState& state) { state.pitch.mode.set (static_cast<PitchFlexerMode> (c.mode)); });
        EXPECT_EQ (pitch->getLatency(), c.latency);
        runSine (instance, 220.0, 2); // the host learns the latency with the next blocks
        EXPECT_EQ (instance.processor->getLatencySamples(), c.latency) << "the host is told the module's latency";
        EXPECT_EQ (pitch->isOnsetDetectionOn(), c.onsetDetection);
        for (int band = 0; band < 3; ++band)
            EXPECT_EQ (pitch->getBandClient (band).getLatency(), c.latency) << "every band reports the same";
    }
    EXPECT_EQ (pitch->getMaxLatency(), (int) std::ceil (44100.0 * 0.05943990929705216) + 7);
}

TEST (PitchFlexerProcessor, LatenciesFollowTheSampleRate)
{
    struct Case
    {
        double rate;
        int wsola;      // b + max(L1 / 2, 2H - L1 / 2) + 7 + L2, b = ceil(0.01 r)
        int psolaVocal; // max(ceil(2 x default period), w + P + 7), w = ceil(512 r / 11025)
        int psolaDrums; // the same plus b
    };
    for (auto c : { Case{ 48000.0, 480 + 1008 + 7 + 192, 2230 + 144 + 7, 480 + 2230 + 144 + 7 },
                    Case{ 96000.0, 960 + 2016 + 7 + 384, 4459 + 288 + 7, 960 + 4459 + 288 + 7 } })
    {
        SCOPED_TRACE (c.rate);
        ProductTestInstance instance ("N", c.rate);
        auto* pitch = processorOf<PitchFlexerProcessor> (instance, PitchFlexerId);
        showPitch (instance, 0);
        EXPECT_EQ (pitch->getLatency(), c.wsola);
        for (auto [mode, latency] : { std::pair{ 1, c.psolaVocal }, std::pair{ 2, c.psolaDrums }, std::pair{ 3, 0 } })
        {
            inBothTrees (instance,
                         [m = mode] (PluginState& state) { state.pitch.mode.set (static_cast<PitchFlexerMode> (m)); });
            EXPECT_EQ (pitch->getLatency(), latency) << mode;
        }
    }
}

TEST (PitchFlexerProcessor, WetSignalAtRatioOneLinesUpWithTheDelayedDry)
{
    // Plateau mix at 0.5: dry and wet both at full level, so a wet path in line with the dry doubles the input.
    for (int mode : { 0, 1, 2 })
    {
        SCOPED_TRACE (mode);
        ProductTestInstance instance ("N", 44100.0);
        showPitch (instance, mode, 0.5f);
        drawShift (instance, 0.0);
        const int latency = processorOf<PitchFlexerProcessor> (instance, PitchFlexerId)->getLatency();
        ASSERT_GT (latency, 0);

        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, 512);
        std::vector<float> input, output;
        juce::Random random (7);
        for (int block = 0; block < 80; ++block)
        {
            for (int i = 0; i < 512; ++i)
            {
                const int t = block * 512 + i;
                const float x = 0.3f * std::sin (0.021f * (float) t) + 0.2f * std::sin (0.1173f * (float) t)
                                + 0.05f * (random.nextFloat() - 0.5f);
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, -0.5f * x);
            }
            input.insert (input.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
            instance.processor->processBlock (buffer, midi);
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
        }
        // After the engine has settled (start-up, onset grain), the output is twice the input, latency samples late.
        double worst = 0.0;
        for (size_t t = 30 * 512; t < output.size(); ++t)
            worst = std::max (worst, (double) std::abs (output[t] - 2.0f * input[t - (size_t) latency]));
        EXPECT_LT (worst, 1.0e-4);
    }
}

TEST (PitchFlexerProcessor, OnsetsAtRatioOneLeaveTheCleanDelayAlone)
{
    // Once the engines play the plain delayed input, an onset starts no onset voice (WSOLA) or grain (PSOLA): the
    // output stays the delayed input through every burst. WSOLA's detection rests meanwhile, as it would find
    // nothing the engine uses.
    for (int mode : { 0, 2 })
    {
        SCOPED_TRACE (mode);
        ProductTestInstance instance ("N", 44100.0);
        auto* pitch = processorOf<PitchFlexerProcessor> (instance, PitchFlexerId);
        showPitch (instance, mode, 0.5f);
        drawShift (instance, 0.0);
        const int latency = pitch->getLatency();

        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, 512);
        std::vector<float> input, output;
        juce::Random random (11);
        int onsets = 0;
        for (int block = 0; block < 80; ++block)
        {
            for (int i = 0; i < 512; ++i)
            {
                const int t = block * 512 + i;
                // A quiet tone with a loud noise burst of 40 ms every eight blocks from block 24 on.
                const int sinceBurst = (block - 24) % 8 * 512 + i;
                const bool burst = block >= 24 && sinceBurst < 1764;
                const float x =
                    0.05f * std::sin (0.021f * (float) t) + (burst ? 0.6f * (random.nextFloat() - 0.5f) : 0.0f);
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            input.insert (input.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
            instance.processor->processBlock (buffer, midi);
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
            if (block >= 24)
                onsets += pitch->getTransientQueue().count;
            if (mode == 0 && block >= 20)
                EXPECT_TRUE (pitch->getTransientDetector().isResting()) << block;
        }
        if (mode == 2)
            ASSERT_GE (onsets, 5) << "the bursts are onsets";
        else
            EXPECT_EQ (onsets, 0);
        double worst = 0.0;
        for (size_t t = 20 * 512; t < output.size(); ++t)
            worst = std::max (worst, (double) std::abs (output[t] - 2.0f * input[t - (size_t) latency]));
        EXPECT_LT (worst, 1.0e-4);
    }
}

TEST (PitchFlexerProcessor, ShiftedSineLandsWithinFiveCentsInEveryEngine)
{
    struct Case
    {
        int mode;
        double semitones;
    };
    std::vector<Case> cases;
    for (int mode : { 0, 1, 2, 3 })
        for (double semitones : { 12.0, -12.0, 7.0 })
            cases.push_back ({ mode, semitones });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("mode ") + juce::String (c.mode) + " shift " + juce::String (c.semitones));
        ProductTestInstance instance ("N", 44100.0);
        showPitch (instance, c.mode);
        drawShift (instance, c.semitones);
        // The cyclic engine's two heads jump by a window: with a window of whole input periods (0.1 s holds 22
        // periods of 220 Hz) the jumps are seamless and the shifted partial stands alone.
        if (c.mode == 3)
            inBothTrees (instance,
                         [] (PluginState& state)
                         {
                             for (auto b : allBands)
                                 state.pitch.getBand (b)->grainSizeCyclic.set (1.0f);
                         });
        const double input = 220.0;
        const double target = input * std::pow (2.0, c.semitones / 12.0);
        const auto output = runSine (instance, input, 200);
        const double peak = spectrumPeakFrequency (output, 44100.0);
        EXPECT_NEAR (centsBetween (peak, target), 0.0, 5.0) << "peak at " << peak << " Hz, target " << target;
    }
}

TEST (PitchFlexerProcessor, BandParametersAreNamedByModuleBandAndCaption)
{
    ProductTestInstance instance ("N", 44100.0);
    for (const char* name : { "Pitch High Vintage Grain Size",
                              "Pitch High Formant Link",
                              "Pitch Low Complex Grain Size",
                              "Pitch Mid Density" })
        EXPECT_NE (instance.findParameter (name), nullptr) << name;
}

TEST (PitchFlexerProcessor, VintageGrainSizeGlidesAtElevenHertzPerPole)
{
    // The module's smoothers glide at about 11.46 Hz per pole: one block (11.6 ms) after a step, three such poles
    // have covered about 5 % of it (three 50 Hz poles would have covered about 70 %).
    ProductTestInstance instance ("N", 44100.0);
    showPitch (instance, 3);
    auto* parameter = instance.findParameter ("Pitch Mid Vintage Grain Size");
    ASSERT_NE (parameter, nullptr);
    parameter->setValueNotifyingHost (0.0f);
    instance.run (8 * 512); // a module that becomes active starts with its values in place; later changes glide
    const auto& port = portsOf (instance, PitchFlexerId).getParameterPort (1, "grainSizeCyclic")->buffer;
    ASSERT_FALSE (port.isVarying());
    ASSERT_EQ (port[0], 0.0f);

    parameter->setValueNotifyingHost (1.0f);
    instance.run (512);
    const float moved = port.isVarying() ? port[511] : port[0];
    EXPECT_GT (moved, 0.0f) << "the step has started";
    EXPECT_LT (moved, 0.1f) << "a slow glide";
}

TEST (PitchFlexerProcessor, DrumPsolaWithFormantsHeldShiftsThePitchByItsGrainSpacing)
{
    // "Formant Link" off: the grains play their source unresampled (formant ratio 1); their spacing and, with
    // "Density" at 1, their length follow the pitch ratio.
    for (double semitones : { 12.0, -12.0, 7.0 })
    {
        SCOPED_TRACE (semitones);
        ProductTestInstance instance ("N", 44100.0);
        showPitch (instance, 2);
        inBothTrees (instance,
                     [] (PluginState& state)
                     {
                         for (auto b : allBands)
                             state.pitch.getBand (b)->linkFormant.set (false);
                     });
        drawShift (instance, semitones);
        const double target = 220.0 * std::pow (2.0, semitones / 12.0);
        const double peak = spectrumPeakFrequency (runSine (instance, 220.0, 200), 44100.0);
        EXPECT_NEAR (centsBetween (peak, target), 0.0, 5.0) << "peak at " << peak << " Hz, target " << target;
    }
}

TEST (PitchFlexerProcessor, WithFormantLinkOnTheFormantLaneAndDensityChangeNothing)
{
    // "Formant Link" on: the grains play their source at the pitch ratio whatever the formant lane says, and the
    // fill-gaps repeat is off whatever "Density" says. With the link off the same formant lane is heard.
    const auto render = [] (int mode, bool link, double formantSemitones, float density)
    {
        ProductTestInstance instance ("N", 44100.0);
        showPitch (instance, mode);
        drawShift (instance, 7.0);
        inBothTrees (instance,
                     [&] (PluginState& state)
                     {
                         for (auto b : allBands)
                         {
                             state.pitch.getBand (b)->linkFormant.set (link);
                             state.pitch.getBand (b)->fillGaps.set (density);
                         }
                     });
        for (auto b : allBands)
            drawConstantWave (instance,
                              instance.audio().pitch.getBand (b)->formant.lfo,
                              (float) (formantSemitones / 24.0));
        return runSine (instance, 220.0, 40);
    };
    for (int mode : { 1, 2 })
    {
        SCOPED_TRACE (mode);
        const auto reference = render (mode, true, 0.0, 1.0f);
        EXPECT_EQ (render (mode, true, 12.0, 1.0f), reference) << "the formant lane is ignored";
        EXPECT_EQ (render (mode, true, 0.0, 0.3f), reference) << "no fill-gaps repeat";
        EXPECT_NE (render (mode, false, 12.0, 1.0f), render (mode, false, 0.0, 1.0f)) << "unlinked, it is heard";
    }
}

TEST (PitchFlexerProcessor, OnsetsAreDetectedOnlyInTheModesThatUseThem)
{
    for (int mode : { 0, 1, 2, 3 })
    {
        SCOPED_TRACE (mode);
        ProductTestInstance instance ("N", 44100.0);
        auto* pitch = processorOf<PitchFlexerProcessor> (instance, PitchFlexerId);
        showPitch (instance, mode);
        // WSOLA at ratio 1 has no use for onsets and its detection rests: it is shifted here.
        drawShift (instance, mode == 0 ? 7.0 : 0.0);

        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, 512);
        for (int block = 0; block < 20; ++block)
        {
            buffer.clear();
            instance.processor->processBlock (buffer, midi);
        }
        // A loud burst starts at sample 100 of a block.
        juce::Random random (5);
        std::vector<int> onsets;
        for (int block = 0; block < 4; ++block)
        {
            for (int i = 0; i < 512; ++i)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, i, block == 0 && i < 100 ? 0.0f : 0.5f * (random.nextFloat() - 0.5f));
            instance.processor->processBlock (buffer, midi);
            const auto& queue = pitch->getTransientQueue();
            for (int k = 0; k < queue.count; ++k)
                onsets.push_back (block * 512 + queue.at (k));
        }
        if (mode == 0 || mode == 2)
        {
            ASSERT_FALSE (onsets.empty()) << "the burst is an onset";
            // Decided at most a window (10 ms, 441 samples) after the detector arms on the burst, and output no later
            // than a window after its steepest rise.
            EXPECT_GE (onsets.front(), 100);
            EXPECT_LE (onsets.front(), 100 + 2 * 441);
            EXPECT_EQ (onsets.size(), 1u) << "one onset per burst";
        }
        else
            EXPECT_TRUE (onsets.empty()) << "no detection runs";
    }
}

TEST (PitchFlexerProcessor, DrumModeWithoutFormantLinkRemovesOffsetsBelowTenHertz)
{
    for (bool link : { false, true })
    {
        SCOPED_TRACE (link);
        ProductTestInstance instance ("N", 44100.0);
        showPitch (instance, 2);
        inBothTrees (instance,
                     [&] (PluginState& state)
                     {
                         for (auto b : allBands)
                             state.pitch.getBand (b)->linkFormant.set (link);
                     });
        drawShift (instance, 0.0);
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, 512);
        double mean = 0.0;
        const int blocks = 400;
        for (int block = 0; block < blocks; ++block)
        {
            for (int i = 0; i < 512; ++i)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, i, 0.25f + 0.1f * std::sin (0.05f * (float) (block * 512 + i)));
            instance.processor->processBlock (buffer, midi);
            if (block >= blocks - 40)
                for (int i = 0; i < 512; ++i)
                    mean += buffer.getSample (0, i) / (40.0 * 512.0);
        }
        // The crossover's low band is empty at these splits, so the band carries the offset unchanged.
        EXPECT_NEAR (mean, link ? 0.25 : 0.0, 0.01);
    }
}

TEST (PitchFlexerProcessor, EveryModePlaysOnUnderAFullBypass)
{
    // Under the host's full bypass the module goes on processing beneath the dry signal: once the bypass has ended and
    // its fade is over, the output is what a module that was never bypassed gives, with no cold engine between.
    for (const int mode : { 0, 1, 2, 3 })
    {
        SCOPED_TRACE (mode);
        ProductTestInstance bypassed ("N", 44100.0);
        ProductTestInstance played ("N", 44100.0);
        for (auto* instance : { &bypassed, &played })
        {
            showPitch (*instance, mode);
            drawShift (*instance, 7.0);
            runSine (*instance, 220.0, 4);
        }
        auto* bypass = bypassed.findParameter ("Bypass");
        ASSERT_NE (bypass, nullptr);
        bypass->setValueNotifyingHost (1.0f);
        runSine (bypassed, 220.0, 20); // the bypass fade settles at the dry end: full bypass
        runSine (played, 220.0, 20);
        EXPECT_TRUE (bypassed.processor->isFullBypassActive());
        bypass->setValueNotifyingHost (0.0f);
        // The latency (at most 2,628 samples here) and the 2 ms fade lie within the first six blocks.
        runSine (bypassed, 220.0, 6);
        runSine (played, 220.0, 6);
        const auto after = runSine (bypassed, 220.0, 4);
        const auto reference = runSine (played, 220.0, 4);
        float largest = 0.0f, difference = 0.0f;
        for (size_t i = 0; i < after.size(); ++i)
        {
            largest = std::max (largest, std::abs (reference[i]));
            difference = std::max (difference, std::abs (after[i] - reference[i]));
        }
        EXPECT_GT (largest, 0.1f);
        EXPECT_LT (difference, 1.0e-5f);
    }
}

TEST (PitchFlexerProcessor, AnUnknownModeLeavesTheBandsUnprocessed)
{
    ProductTestInstance instance ("N", 44100.0);
    auto* pitch = processorOf<PitchFlexerProcessor> (instance, PitchFlexerId);
    showPitch (instance, 1);
    inBothTrees (instance, [] (PluginState& state) { state.pitch.mode.set (static_cast<PitchFlexerMode> (7)); });
    drawShift (instance, 12.0);
    EXPECT_EQ (pitch->getLatency(), 0);
    EXPECT_FALSE (pitch->isOnsetDetectionOn());
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 512);
    for (int block = 0; block < 10; ++block)
    {
        fillSines (buffer, block * 512, 0.25f, 0.2f);
        juce::AudioBuffer<float> input (buffer);
        instance.processor->processBlock (buffer, midi);
        for (int i = 0; i < 512; ++i)
            ASSERT_NEAR (buffer.getSample (0, i), input.getSample (0, i), 1.0e-5f) << block << " " << i;
    }
}

TEST (PitchFlexerProcessor, WetStaysInLineWithTheDryAfterTheHostRaisesTheRate)
{
    // The dry paths' delays size themselves on the rate change: the largest latency must already be the new rate's.
    ProductTestInstance instance ("N", 44100.0);
    instance.processor->prepareToPlay (96000.0, 512);
    auto* pitch = processorOf<PitchFlexerProcessor> (instance, PitchFlexerId);
    EXPECT_EQ (pitch->getMaxLatency(), (int) std::ceil (96000.0 * 0.05943990929705216) + 7);
    showPitch (instance, 2, 0.5f);
    drawShift (instance, 0.0);
    const int latency = pitch->getLatency();
    EXPECT_EQ (latency, 960 + 4459 + 288 + 7);

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 512);
    std::vector<float> input, output;
    for (int block = 0; block < 80; ++block)
    {
        for (int i = 0; i < 512; ++i)
        {
            const int t = block * 512 + i;
            const float x = 0.3f * std::sin (0.011f * (float) t) + 0.2f * std::sin (0.0573f * (float) t);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        input.insert (input.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
        instance.processor->processBlock (buffer, midi);
        output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
    }
    double worst = 0.0;
    for (size_t t = 40 * 512; t < output.size(); ++t)
        worst = std::max (worst, (double) std::abs (output[t] - 2.0f * input[t - (size_t) latency]));
    EXPECT_LT (worst, 1.0e-4);
}

TEST (PitchFlexerProcessor, AModeChangeAtAHighRateForgetsThePastSoundAndTheNewEngineComesIn)
{
    // At 192 kHz in blocks of 64 the engines' histories are too large to zero in one block: they are zeroed over the
    // next blocks. Nothing of the sound before the change may come out after it, and the new engine then plays.
    for (const auto& [from, to] : { std::pair{ 1, 0 }, std::pair{ 0, 2 }, std::pair{ 2, 3 }, std::pair{ 3, 1 } })
    {
        SCOPED_TRACE (juce::String (from) + " to " + juce::String (to));
        ProductTestInstance instance ("N", 192000.0, 64);
        showPitch (instance, from);
        drawShift (instance, 0.0);

        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, 64);
        int t = 0;
        const auto run = [&] (int blocks, bool sounding)
        {
            float peak = 0.0f;
            for (int block = 0; block < blocks; ++block)
            {
                for (int i = 0; i < 64; ++i, ++t)
                    for (int c = 0; c < 2; ++c)
                        buffer.setSample (c, i, sounding ? 0.4f * std::sin (0.01f * (float) t) : 0.0f);
                instance.processor->processBlock (buffer, midi);
                peak = std::max (peak, buffer.getMagnitude (0, 64));
            }
            return peak;
        };
        ASSERT_GT (run (600, true), 0.1f);

        instance.message().pitch.mode.set (static_cast<PitchFlexerMode> (to),
                                           StateUpdateContext::make (StateUpdateContext::userEdit));
        EXPECT_LT (run (600, false), 1.0e-6f) << "nothing of the sound before the change";
        EXPECT_GT (run (600, true), 0.1f) << "the new engine plays";
    }
}

// The onset detection rests while every band that runs plays WSOLA's clean delay, and runs again as soon as one band
// needs onsets: a shifted band, a band whose ratio is back at 1 but not yet settled, or the drum mode.
TEST (PitchFlexerProcessor, OnsetDetectionRestsOnlyWhileNoRunningBandUsesOnsets)
{
    ProductTestInstance instance ("N", 44100.0);
    auto* pitch = processorOf<PitchFlexerProcessor> (instance, PitchFlexerId);
    auto& detector = pitch->getTransientDetector();
    showAlone (instance, PitchFlexerId, 0.3f, 0.7f);
    drawShift (instance, 0.0);
    runSine (instance, 220.0, 20);
    EXPECT_TRUE (detector.isResting()) << "three bands at ratio 1";

    auto& high = *instance.audio().pitch.getBand (Defs::Band::high);
    drawConstantWave (instance, high.pitch.lfo, 7.0f / 24.0f);
    runSine (instance, 220.0, 1);
    EXPECT_FALSE (detector.isResting()) << "the high band shifted";
    drawConstantWave (instance, high.pitch.lfo, 0.0f);
    runSine (instance, 220.0, 1);
    EXPECT_FALSE (detector.isResting()) << "the high band still plays its shifted voices";
    runSine (instance, 220.0, 30);
    EXPECT_TRUE (detector.isResting()) << "settled again";

    // The high band's split off: it does not run, so its shift does not count.
    drawConstantWave (instance, high.pitch.lfo, 7.0f / 24.0f);
    inBothTrees (instance, [] (PluginState& state) { state.pitch.split.highFrequencyParameter.set (1.0f); });
    runSine (instance, 220.0, 20);
    EXPECT_TRUE (detector.isResting()) << "the shifted band does not run";

    inBothTrees (instance, [] (PluginState& state) { state.pitch.mode.set (PitchFlexerMode::PsolaDrums); });
    runSine (instance, 220.0, 20);
    EXPECT_FALSE (detector.isResting()) << "the drum mode uses onsets at every ratio";
}

// A shift that ends a long rest of the onset detection sounds as it would had the detection never rested: the
// detection catches up over the first blocks, and the onsets it reports late reach the shifted voices where they
// belong. The detection of the reference never rests, as its low band (fully dry, so it does not change the output)
// is shifted throughout.
TEST (PitchFlexerProcessor, AShiftAfterARestSoundsAsWithoutTheRest)
{
    std::vector<std::vector<float>> outputs;
    for (bool rests : { false, true })
    {
        SCOPED_TRACE (rests);
        ProductTestInstance instance ("N", 44100.0);
        auto* pitch = processorOf<PitchFlexerProcessor> (instance, PitchFlexerId);
        showAlone (instance, PitchFlexerId, 0.3f, 0.7f);
        inBothTrees (instance, [] (PluginState& state) { state.pitch.getBand (Defs::Band::low)->mix.set (0.0f); });
        drawShift (instance, 0.0);
        if (! rests)
            drawConstantWave (instance, instance.audio().pitch.getBand (Defs::Band::low)->pitch.lfo, 7.0f / 24.0f);

        // Drum hits every 70 ms (a click and a decaying 150 Hz tone); the shift comes with block 60.
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, 512);
        std::vector<float> output;
        for (int block = 0; block < 100; ++block)
        {
            if (block == 60)
            {
                EXPECT_EQ (pitch->getTransientDetector().isResting(), rests);
                for (auto b : { Defs::Band::mid, Defs::Band::high })
                    drawConstantWave (instance, instance.audio().pitch.getBand (b)->pitch.lfo, 7.0f / 24.0f);
            }
            for (int i = 0; i < 512; ++i)
            {
                const int t = block * 512 + i;
                const int since = t % 3087;
                const float x = (since < 40 ? 0.6f : 0.0f)
                                + 0.5f * std::exp (-(float) since / 600.0f) * std::sin (0.0214f * (float) since);
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, 0.8f * x);
            }
            instance.processor->processBlock (buffer, midi);
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
        }
        outputs.push_back (std::move (output));
    }
    for (size_t t = 0; t < outputs[0].size(); ++t)
        ASSERT_EQ (outputs[1][t], outputs[0][t]) << "sample " << t << " (the shift at " << 60 * 512 << ")";
}

TEST (PitchFlexerProcessor, WsolaVoicesPlayAToneBetweenItsSamplesAtItsLevel)
{
    // A band-limited tone's peaks lie between its samples: at a quarter of the rate, whose samples here sit 45 degrees
    // either side of them, 3 dB over every sample. Shifted down a fourth, the voices read between those samples and
    // play the tone's shape there: it comes out at the level the 16-tap kernel gives it (its gain at the tone over
    // every fraction, computed from its own rows; the voices' cross-fades of a tone, matched by the similarity search,
    // take under 0.1 dB) and at its peak, a pure tone around the shifted frequency, with no sample held at a bound.
    const double ratio = std::pow (2.0, -5.0 / 12.0);
    for (const auto c : tonesNearAQuarterOfTheRate)
    {
        SCOPED_TRACE (testing::Message() << c.frequency << " Hz at " << c.rate);
        // The kernel's least and largest gain at the tone.
        double least = 1.0e9, largest = 0.0;
        const double omega = 2.0 * 3.141592653589793 * c.frequency / c.rate;
        for (int phase = 0; phase < PitchSincReader::numPhases; ++phase)
        {
            float row[PitchSincReader::numTaps];
            PitchSincReader::kernelRow (RingBuffer::cutoffFor (ratio), RingBuffer::computeGain (15), phase, row);
            double re = 0.0, im = 0.0;
            for (int k = 0; k < PitchSincReader::numTaps; ++k)
            {
                re += row[k] * std::cos (omega * k);
                im += row[k] * std::sin (omega * k);
            }
            least = std::min (least, std::hypot (re, im));
            largest = std::max (largest, std::hypot (re, im));
        }

        ProductTestInstance instance ("N", c.rate);
        showPitch (instance, 0);
        drawShift (instance, -5.0);
        constexpr double amplitude = 0.5;
        const auto input = sineBetweenItsSamples ((int) (3.0 * c.rate), c.frequency, c.rate, amplitude);
        juce::MidiBuffer midi;
        std::vector<float> output;
        for (size_t start = 0; start < input.size(); start += 512)
        {
            const int n = (int) std::min<size_t> (512, input.size() - start);
            juce::AudioBuffer<float> buffer (2, n);
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, input.data() + start, n);
            instance.processor->processBlock (buffer, midi);
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        }
        const double shifted = ratio * c.frequency;
        const auto figures = toneFiguresOf (output,
                                            (size_t) (0.2 * c.rate),
                                            output.size(),
                                            c.rate,
                                            amplitude,
                                            0.9 * shifted,
                                            1.1 * shifted);
        std::printf ("%.0f Hz at %.0f Hz: kernel %+.3f..%+.3f dB, level %+.3f dB, peak %+.3f dB, %.1f %% held, "
                     "distortion %.1f dB\n",
                     c.frequency,
                     c.rate,
                     20.0 * std::log10 (least),
                     20.0 * std::log10 (largest),
                     figures.level,
                     figures.peak,
                     100.0 * figures.held,
                     figures.distortion);
        EXPECT_GT (figures.level, 20.0 * std::log10 (least) - 0.1);
        EXPECT_LT (figures.level, 20.0 * std::log10 (largest) + 0.05);
        EXPECT_GT (figures.peak, 20.0 * std::log10 (least) - 0.05);
        EXPECT_LT (figures.held, 0.01);
        EXPECT_LT (figures.distortion, -60.0);
    }
}

// A Pitch module switched on while the input plays has listened to it while it was off: from its first sample on it
// plays what a module that was on all along plays (at ratio 1 the WSOLA clean delay and the cyclic heads sample for
// sample; shifted up an octave no silence and the level of 10 ms windows within 3 dB), where it used to start silent
// for its latency. At a mix of 0.5 the dry path, delayed by the latency, sounds at full level beside the wet one.
TEST (PitchFlexerProcessor, AModuleSwitchedOnPlaysFromItsFirstSampleWithTheInputItHeardWhileOff)
{
    constexpr int block = 256, before = 120, after = 40;
    struct Case
    {
        int mode;
        double semitones;
        float mix = 1.0f;
    };
    for (const auto c : { Case{ 0, 0.0 }, Case{ 0, 0.0, 0.5f }, Case{ 0, 12.0 }, Case{ 3, 0.0 }, Case{ 3, 12.0 } })
    {
        SCOPED_TRACE (juce::String (c.mode) + ", " + juce::String (c.semitones) + " semitones, mix "
                      + juce::String (c.mix));
        const auto render = [&] (bool offFirst)
        {
            ProductTestInstance instance ("N", 44100.0, block);
            showPitch (instance, c.mode, c.mix);
            drawShift (instance, c.semitones);
            const auto setOn = [&] (bool on)
            { inBothTrees (instance, [on] (PluginState& s) { s.pitch.on.set (on); }); };
            if (offFirst)
                setOn (false);
            juce::MidiBuffer midi;
            juce::AudioBuffer<float> buffer (2, block);
            std::vector<float> output;
            for (int b = 0; b < before + after; ++b)
            {
                if (offFirst && b == before)
                    setOn (true);
                for (int i = 0; i < block; ++i)
                {
                    const auto t = (float) (b * block + i);
                    const float x = 0.4f * std::sin (0.031f * t) + 0.1f * std::sin (0.173f * t);
                    buffer.setSample (0, i, x);
                    buffer.setSample (1, i, x);
                }
                instance.processor->processBlock (buffer, midi);
                output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
            }
            return std::vector<float> (output.begin() + before * block, output.end());
        };
        const auto own = render (false), joined = render (true);

        if (c.semitones == 0.0)
        {
            float largest = 0.0f;
            for (size_t i = 0; i < own.size(); ++i)
                largest = std::max (largest, std::abs (joined[i] - own[i]));
            EXPECT_LT (largest, 1.0e-5f) << "the joined module plays as the one that was on";
            continue;
        }
        int run = 0, longest = 0;
        for (const float x : joined)
        {
            run = x == 0.0f ? run + 1 : 0;
            longest = std::max (longest, run);
        }
        EXPECT_LE (longest, 1) << "exact silence after the module was switched on";
        constexpr int window = 441;
        for (size_t w = 0; w + window <= own.size(); w += window)
        {
            double ownSum = 0.0, joinedSum = 0.0;
            for (size_t i = w; i < w + window; ++i)
            {
                ownSum += (double) own[i] * own[i];
                joinedSum += (double) joined[i] * joined[i];
            }
            EXPECT_NEAR (10.0 * std::log10 ((joinedSum + 1.0e-12) / (ownSum + 1.0e-12)), 0.0, 3.0)
                << "window at " << w << " samples after the switch";
        }
    }
}
