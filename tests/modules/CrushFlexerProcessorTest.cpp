#include "modules/crush/CrushFlexerProcessor.h"
#include "engine/AudioMath.h"
#include "model/CrushFlexerState.h"
#include "state/IntBasedState.h"

#include "dsp/DspTestRoot.h"
#include "support/engine/ModuleTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <string>

using namespace ModuleTestHelpers;

namespace
{
/** Crush alone on the mid band, with constant drawn waves on its "bits" and "decimate" lanes. */
void setUpCrush (ProductTestInstance& instance, float bitsY, float decimateY, float treble = 1.0f)
{
    showAlone (instance, CrushFlexerId, 0.0f, 1.0f);
    inBothTrees (instance, [&] (PluginState& state) { state.crush.getBand (Defs::Band::mid)->treble.set (treble); });
    for (auto b : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
    {
        drawConstantWave (instance, instance.audio().crush.getBand (b)->bits.lfo, bitsY);
        drawConstantWave (instance, instance.audio().crush.getBand (b)->decimate.lfo, decimateY);
    }
}

/** Runs a mono sine (both channels) of the given amplitude and period in samples; returns the left output after a
    settling time. */
std::vector<float> runSine (ProductTestInstance& instance, float amplitude, float period, int blocks, int skip)
{
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 512);
    std::vector<float> out;
    for (int block = 0; block < blocks; ++block)
    {
        for (int i = 0; i < 512; ++i)
        {
            const float x = amplitude * std::sin (6.2831853f * (float) (block * 512 + i) / period);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        instance.processor->processBlock (buffer, midi);
        if (block >= skip)
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
    }
    return out;
}

/** The level changes in a signal: runs of consecutive samples that move by more than `threshold`, each with its
    summed size and its start index. */
struct Steps
{
    std::vector<float> sizes;
    std::vector<int> starts;
};

Steps countSteps (const std::vector<float>& signal, float threshold)
{
    Steps steps;
    bool inStep = false;
    for (size_t i = 1; i < signal.size(); ++i)
    {
        const float d = signal[i] - signal[i - 1];
        if (std::abs (d) > threshold)
        {
            if (! inStep)
            {
                steps.sizes.push_back (0.0f);
                steps.starts.push_back ((int) i);
            }
            steps.sizes.back() += std::abs (d);
            inStep = true;
        }
        else
            inStep = false;
    }
    return steps;
}
} // namespace

TEST (CrushFlexerProcessor, BitsLaneSetsTheQuantisationStepsOfASine)
{
    struct Case
    {
        float bitsY; // the lane plays (y + 1) / 2
        float steps; // K = 32767 b (d) + 1
        float gain;  // 1 - 0.25 (1 - d)^3
        int levelsPerHalfCycle;
    };
    // A sine of amplitude 0.9 crosses floor (K x + 0.5) levels -7..7 at K = 8 (14 steps each way) and -1..1 at K = 1.
    for (auto c : { Case{ 0.0f, 7.9998f, 0.96875f, 14 }, Case{ -1.0f, 1.0f, 0.75f, 2 } })
    {
        SCOPED_TRACE (c.steps);
        ProductTestInstance instance ("N");
        ASSERT_NE (processorOf<CrushFlexerProcessor> (instance, CrushFlexerId), nullptr) << "Crush runs its own";
        setUpCrush (instance, c.bitsY, 1.0f);
        EXPECT_NEAR (CrushFlexerModulation::stepsFor ((c.bitsY + 1.0f) / 2.0f), c.steps, 1e-3f);

        const float period = 480.0f; // 100 Hz at 48 kHz
        const auto out = runSine (instance, 0.9f, period, 40, 20);
        const auto steps = countSteps (out, 0.01f);
        const float cycles = (float) out.size() / period;
        EXPECT_NEAR ((float) steps.sizes.size() / cycles, 2.0f * (float) c.levelsPerHalfCycle, 1.0f);
        const float mean = std::accumulate (steps.sizes.begin(), steps.sizes.end(), 0.0f) / (float) steps.sizes.size();
        EXPECT_NEAR (mean, c.gain / c.steps, 0.03f * c.gain / c.steps) << "each step is one quantiser level";
    }
}

TEST (CrushFlexerProcessor, OneBitSilencesAQuietSineAndFullBitsPassIt)
{
    ProductTestInstance instance ("N");
    setUpCrush (instance, -1.0f, 1.0f);
    for (float v : runSine (instance, 0.45f, 480.0f, 10, 1))
        ASSERT_EQ (v, 0.0f) << "floor (x + 0.5) is 0 below half a step";

    ProductTestInstance full ("N");
    setUpCrush (full, 1.0f, 1.0f);
    const auto out = runSine (full, 0.45f, 48.0f, 30, 20); // 1 kHz: the 10 Hz high-pass leaves it
    float peak = 0.0f;
    for (float v : out)
        peak = std::max (peak, std::abs (v));
    EXPECT_NEAR (peak, 0.45f, 0.002f);
}

TEST (CrushFlexerProcessor, DecimateLaneHoldsEachValueForItsPeriod)
{
    struct Case
    {
        double rate;
        float decimateY;
        float holdSamples; // rate / (exp (5.240677 t + 5.4586487) - 225.96)
    };
    for (auto c : { Case{ 48000.0, 0.0f, 16.0f }, Case{ 44100.0, -0.5f, 44100.0f / 644.3f } })
    {
        SCOPED_TRACE (c.rate);
        ProductTestInstance instance ("N", c.rate);
        setUpCrush (instance, 1.0f, c.decimateY);
        // A slow ramp: every new held value is a jump of (hold period x slope).
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, 512);
        std::vector<float> out;
        for (int block = 0; block < 30; ++block)
        {
            for (int i = 0; i < 512; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, 0.0005f * (float) (block * 512 + i));
            instance.processor->processBlock (buffer, midi);
            if (block >= 10)
                out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
        }
        const auto steps = countSteps (out, 0.003f);
        ASSERT_GT (steps.starts.size(), 20u);
        const float spacing = (float) (steps.starts.back() - steps.starts.front()) / (float) (steps.starts.size() - 1);
        EXPECT_NEAR (spacing, c.holdSamples, 0.02f * c.holdSamples);
    }
}

TEST (CrushFlexerProcessor, ResetRepeatsTheDitherAndJitterSequences)
{
    ProductTestInstance instance ("N");
    setUpCrush (instance, 0.2f, -0.2f);
    inBothTrees (instance,
                 [] (PluginState& state)
                 {
                     auto& band = *state.crush.getBand (Defs::Band::mid);
                     band.dither.set (true);
                     band.damp.set (true);
                     band.jitter.set (1.0f);
                     band.bitsDcOffset.set (0.7f);
                 });
    runSine (instance, 0.5f, 300.0f, 40, 40); // the smoothed settings arrive
    auto* crush = processorOf<CrushFlexerProcessor> (instance, CrushFlexerId);
    crush->resetModule();
    const auto first = runSine (instance, 0.5f, 300.0f, 3, 0);
    crush->resetModule();
    const auto second = runSine (instance, 0.5f, 300.0f, 3, 0);
    ASSERT_EQ (first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ (first[i], second[i]) << "sample " << i;
    float peak = 0.0f;
    for (float v : first)
        peak = std::max (peak, std::abs (v));
    EXPECT_GT (peak, 0.1f);
}

TEST (CrushFlexerProcessor, DitherAndPushLeaveSilenceSilentAndThePreFilterNeedsAHold)
{
    // Dither on with a push: both quantiser stages see the same offset on a silent input, so their staircases cancel
    // and the band stays exactly silent.
    {
        ProductTestInstance instance ("N");
        setUpCrush (instance, 0.0f, 1.0f); // 4 bits, no rate reduction
        inBothTrees (instance,
                     [] (PluginState& state)
                     {
                         auto& band = *state.crush.getBand (Defs::Band::mid);
                         band.dither.set (true);
                         band.bitsDcOffset.set (0.7f);
                     });
        for (float v : runSine (instance, 0.0f, 480.0f, 60, 0))
            ASSERT_EQ (v, 0.0f);
        // The same settings do dither a sounding signal: a quiet sine comes out uneven.
        const auto out = runSine (instance, 0.01f, 480.0f, 4, 2);
        EXPECT_GT (std::count_if (out.begin(), out.end(), [] (float v) { return v != 0.0f; }), 0);
    }

    // The pre-filter belongs to the hold: with the decimate lane at exactly 1 the hold is off and so is the filter.
    std::vector<float> outputs[2];
    for (bool damp : { false, true })
    {
        ProductTestInstance instance ("N");
        setUpCrush (instance, 0.5f, 1.0f);
        inBothTrees (instance, [damp] (PluginState& state) { state.crush.getBand (Defs::Band::mid)->damp.set (damp); });
        outputs[damp ? 1 : 0] = runSine (instance, 0.5f, 37.0f, 20, 0);
    }
    ASSERT_EQ (outputs[0].size(), outputs[1].size());
    for (size_t i = 0; i < outputs[0].size(); ++i)
        ASSERT_EQ (outputs[0][i], outputs[1][i]) << "sample " << i;
}

namespace
{
/** One Crush band client over its own ports at 48 kHz. Every lane value and input sample is a function of the
    sample's index in the whole run, so any split of the run into blocks presents the same values. */
struct CrushBand
{
    struct Settings
    {
        bool dither = false;
        bool damp = false;
        float jitter = 0.0f;      // from sample 2048 on; none before
        bool movingLanes = false; // lanes that change from sample to sample, or steady ones
        bool fullBits = false;    // the bits lane at 1: the quantiser passes the input
        float decimate = 0.5f;    // the decimate lane's steady value (or centre when moving)
        double rate = 48000.0;
    };

    explicit CrushBand (const Settings& s)
        : settings (s)
        , dither (s.dither)
        , damp (s.damp)
    {
        audioMath.setSampleRate (512, s.rate);
        client = std::make_unique<CrushFlexerModulation> (
            testRoot(),
            CrushFlexerModulation::BandPorts{ &signal, &bits, &push, &decimate, &jitter, &treble },
            dither,
            damp,
            audioMath);
    }

    /** Lanes in port order: bits, push, decimate, jitter, treble. */
    float laneValue (int lane, int t) const
    {
        const float steady[] = { 0.55f, 0.3f, settings.decimate, 0.0f, 0.4f };
        if (lane == 3)
            return t < 2048 ? 0.0f : settings.jitter;
        if (lane == 0 && settings.fullBits)
            return 1.0f;
        if (! settings.movingLanes)
            return steady[lane];
        const float wobble = std::sin (0.0011f * (float) ((lane + 1) * t));
        return std::min (steady[lane] + (lane == 0 ? 0.4f : 0.25f) * wobble, lane == 2 ? 0.99995f : 2.0f);
    }

    static float input (int channel, int t)
    {
        if (t >= 1500 && t < 2600)
            return 0.0f; // silence: the blocks wholly inside it arrive as constant blocks
        return channel == 0 ? 0.8f * std::sin (0.031f * (float) t) + 0.1f * std::sin (1.7f * (float) t)
                            : 0.6f * std::sin (0.0071f * (float) t);
    }

    /** Runs samples [start, start + n) as one block and appends the output to `left` and `right`. A lane that keeps
        one value over the block arrives as a constant block, unless `constantAsVarying` hands it over sample by
        sample. */
    void
    runBlock (int start, int n, std::vector<float>& left, std::vector<float>& right, bool constantAsVarying = false)
    {
        MonoPort* lanes[] = { &bits, &push, &decimate, &jitter, &treble };
        for (int lane = 0; lane < 5; ++lane)
        {
            bool constant = ! constantAsVarying;
            for (int i = 0; i < n; ++i)
            {
                (*lanes[lane])[i] = laneValue (lane, start + i);
                constant = constant && (*lanes[lane])[i] == (*lanes[lane])[0];
            }
            lanes[lane]->setVarying (! constant);
        }
        if (start >= 1500 && start + n <= 2600)
            signal.setConstant (0.0f);
        else
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    signal.getChannel (ch)[i] = input (ch, start + i);
            signal.setVarying (true);
        }
        client->process (n);
        for (int i = 0; i < n; ++i)
        {
            left.push_back (signal.isVarying() ? signal.getChannel (0)[i] : signal.getChannel (0)[0]);
            right.push_back (signal.isVarying() ? signal.getChannel (1)[i] : signal.getChannel (1)[0]);
        }
    }

    Settings settings;
    ServiceProvider services;
    AudioMath audioMath{ services };
    StereoPort signal;
    MonoPort bits, push, decimate, jitter, treble;
    BoolState dither, damp;
    std::unique_ptr<CrushFlexerModulation> client;
};

const CrushBand::Settings bandSettings[] = {
    { false, false, 0.0f, false }, { false, false, 0.0f, true }, { true, false, 0.0f, true },
    { false, true, 0.0f, true },   { false, false, 0.7f, true }, { true, true, 0.7f, false },
    { false, false, 0.7f, false },
};

std::string describe (const CrushBand::Settings& s)
{
    return "dither " + std::to_string (s.dither) + ", pre-filter " + std::to_string (s.damp) + ", jitter "
           + std::to_string (s.jitter) + ", moving lanes " + std::to_string (s.movingLanes);
}

void expectSameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    ASSERT_EQ (a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ (a[i], b[i]) << "sample " << i;
}
} // namespace

TEST (CrushFlexerModulation, TheSoundDoesNotDependOnHowTheRunIsSplitIntoBlocks)
{
    // The quantiser's steps, the hold's clock and the filters all carry over from one block to the next, so the
    // output must be the same, bit for bit, whatever the block sizes (odd sizes too, and single samples).
    constexpr int length = 6000;
    const int sizes[] = { 1, 3, 37, 100, 5, 512, 2, 13, 255, 4, 7, 511, 64, 9 };
    for (const auto& settings : bandSettings)
    {
        SCOPED_TRACE (describe (settings));
        CrushBand whole (settings), split (settings);
        std::vector<float> wholeLeft, wholeRight, splitLeft, splitRight;
        for (int start = 0; start < length; start += 512)
            whole.runBlock (start, std::min (512, length - start), wholeLeft, wholeRight);
        size_t k = 0;
        for (int start = 0; start < length; ++k)
        {
            const int n = std::min (sizes[k % std::size (sizes)], length - start);
            split.runBlock (start, n, splitLeft, splitRight);
            start += n;
        }
        expectSameBits (wholeLeft, splitLeft);
        expectSameBits (wholeRight, splitRight);
    }
}

TEST (CrushFlexerModulation, ConstantLaneBlocksSoundAsTheSameValuesGivenPerSample)
{
    // A constant lane block stands for its element 0 at every sample: the output must match, bit for bit, the same
    // values handed over sample by sample. Jitter 0 comes first, so the hold's generator must have advanced as it
    // does with drawn values when the jitter starts.
    for (const auto& settings : bandSettings)
    {
        if (settings.movingLanes)
            continue;
        SCOPED_TRACE (describe (settings));
        CrushBand constant (settings), perSample (settings);
        std::vector<float> constantLeft, constantRight, perSampleLeft, perSampleRight;
        for (int start = 0; start < 4096; start += 512)
        {
            constant.runBlock (start, 512, constantLeft, constantRight);
            perSample.runBlock (start, 512, perSampleLeft, perSampleRight, true);
        }
        expectSameBits (constantLeft, perSampleLeft);
        expectSameBits (constantRight, perSampleRight);
    }
}

TEST (CrushFlexerModulation, EightLaneKernelsSoundAsTheFourLaneOnes)
{
    // Where the processor offers 8-lane registers the quantiser steps both channels in one and the noise generators
    // and the jittered hold clock work eight samples at a time; the output must be the 4-lane loops' bit for bit,
    // with steady and moving lanes, dither, jitter and a push, every block size (the block's last group is partly
    // outside it) and values handed over per sample or as constant blocks.
    CrushFlexerModulation::setWideKernels (true);
    if (! CrushFlexerModulation::hasWideKernels())
        GTEST_SKIP() << "no 8-lane registers on this processor";
    const int sizes[] = { 512, 1, 3, 37, 100, 5, 2, 13, 255, 4, 7, 511, 64, 9, 6 };
    for (auto settings : bandSettings)
        for (bool fullBits : { false, true })
        {
            settings.fullBits = fullBits;
            SCOPED_TRACE (describe (settings) + ", full bits " + std::to_string (fullBits));
            std::vector<float> left[2], right[2];
            for (bool wide : { true, false })
            {
                CrushFlexerModulation::setWideKernels (wide);
                CrushBand band (settings);
                int start = 0;
                for (size_t k = 0; start < 6000; ++k)
                {
                    const int n = sizes[k % std::size (sizes)];
                    band.runBlock (start, n, left[wide], right[wide], k % 4 == 3);
                    start += n;
                }
            }
            CrushFlexerModulation::setWideKernels (true);
            expectSameBits (left[0], left[1]);
            expectSameBits (right[0], right[1]);
        }
}

namespace
{
/** The hold, treble and DC stages sample by sample as the module defines them, for a band whose bits lane is 1 (the
    quantiser passes the input at gain 1), without jitter or pre-filter. */
struct HoldTrebleDcOneByOne
{
    static float onePoleGain (float cutoff, double rate)
    {
        const float g =
            std::max (0.0f, std::tan (3.14159265358979f * std::clamp (cutoff / (float) rate, 0.0f, 0.4999f)));
        return g / (1.0f + g);
    }

    float run (int channel, float x, float decimateLane, float trebleLane, double rate)
    {
        auto& c = channels[(size_t) channel];
        const float e = std::clamp (CrushFlexerModulation::holdStepFor (decimateLane, (float) rate), 0.0f, 1.0f);
        float m = c.held;
        float phase = phases[(size_t) channel];
        if (phase + e >= 1.0f)
        {
            const float u = std::clamp ((1.0f - phase) / e, 0.0f, 1.0f);
            const float next = c.previous + (x - c.previous) * u;
            m = u * c.held + (1.0f - u) * next;
            c.held = next;
        }
        const float w = std::clamp (1.0f - 100.0f * (1.0f - e), 0.0f, 1.0f);
        float y = m + (x - m) * (w * w * (3.0f - 2.0f * w));
        phase += e;
        phases[(size_t) channel] = phase >= 1.0f ? phase - (phase >= 2.0f ? 2.0f : 1.0f) : phase;
        c.previous = x;

        // Treble above a 350 Hz one-pole, scaled by c + (1 - c) tau with c the bits lane (1) times the decimate lane.
        const float g = onePoleGain (350.0f, rate);
        const float v = (y - c.treble) * g;
        const float lp = c.treble + v;
        c.treble = lp + v;
        const float crushed = 1.0f * decimateLane;
        y = lp + (y - lp) * (crushed + (1.0f - crushed) * trebleLane);

        const float dcGain = onePoleGain (10.0f, rate);
        const float dv = (y - c.dc) * dcGain;
        const float dcLow = c.dc + dv;
        c.dc = dcLow + dv;
        return y - dcLow;
    }

    struct Channel
    {
        float held = 0.0f, previous = 0.0f, treble = 0.0f, dc = 0.0f;
    };
    std::array<Channel, 2> channels{};
    std::array<float, 2> phases{};
};
} // namespace

TEST (CrushFlexerModulation, HoldTrebleAndDcFollowTheirDefinitionSampleBySample)
{
    // The held value, its crossings within a sample, the fade to the input near full rate and the two filters,
    // against the stages run one sample at a time: steady and moving lanes, at a rate where the hold never fades
    // and at one where the decimate lane's top reaches the fade.
    struct Case
    {
        bool moving;
        float decimate;
        double rate;
    };
    for (auto c : { Case{ false, 0.5f, 48000.0 },
                    Case{ true, 0.5f, 48000.0 },
                    Case{ false, 0.99995f, 44100.0 },
                    Case{ true, 0.8f, 44100.0 } })
    {
        SCOPED_TRACE (std::to_string (c.moving) + " " + std::to_string (c.decimate) + " " + std::to_string (c.rate));
        CrushBand::Settings settings;
        settings.movingLanes = c.moving;
        settings.fullBits = true;
        settings.decimate = c.decimate;
        settings.rate = c.rate;
        CrushBand band (settings);
        HoldTrebleDcOneByOne reference;
        std::vector<float> left, right;
        const int sizes[] = { 512, 100, 1, 37, 512, 255 };
        int start = 0;
        for (int k = 0; start < 8000; ++k)
        {
            const int n = sizes[(size_t) k % std::size (sizes)];
            band.runBlock (start, n, left, right);
            start += n;
        }
        int fading = 0;
        for (int t = 0; t < (int) left.size(); ++t)
        {
            const float decimate = band.laneValue (2, t), treble = band.laneValue (4, t);
            const bool silent = t >= 1500 && t < 2600;
            const float l = reference.run (0, silent ? 0.0f : CrushBand::input (0, t), decimate, treble, c.rate);
            const float r = reference.run (1, silent ? 0.0f : CrushBand::input (1, t), decimate, treble, c.rate);
            ASSERT_NEAR (left[(size_t) t], l, 1.0e-6f) << "sample " << t;
            ASSERT_NEAR (right[(size_t) t], r, 1.0e-6f) << "sample " << t;
            fading += CrushFlexerModulation::holdStepFor (decimate, (float) c.rate) > 0.99f;
        }
        if (c.decimate > 0.9f)
            EXPECT_GT (fading, 0) << "the fade is reached";
    }
}

TEST (CrushFlexerModulation, AJoinOrARateChangeMidPlayLandsWhereAPlayFromTheStartIs)
{
    // A band that starts at sample `at` of the transport (a module that joins mid-play), or that plays another hold
    // rate until a document switch taken there (a crusher that stays through the switch), plays as one that played this
    // rate from sample 0 once its filters' memories have died away (200 ms): the dither's draws and the hold's clock
    // are where the play from the start has them. Dithered, with steady lanes (the factory crushers' hold rates), at 48
    // and 44.1 kHz. Also a band that neither dithered nor held until the switch (a join warmed over the past while the
    // new document was only partly assigned): its generators had drawn nothing, and stood that far behind the play
    // from the start ever after.
    struct Case
    {
        bool joins;
        int at;
        double rate;
        bool plainBefore = false;
    };
    constexpr int length = 24000, settled = 9600, block = 256;
    for (auto c : { Case{ true, 5 * block, 48000.0 },
                    Case{ true, 23 * block, 44100.0 },
                    Case{ false, 9 * block, 48000.0 },
                    Case{ false, 30 * block, 44100.0 },
                    Case{ false, 12 * block, 48000.0, true } })
    {
        SCOPED_TRACE (std::string (c.joins         ? "joins"
                                   : c.plainBefore ? "starts dithering and holding"
                                                   : "changes rate")
                      + " at " + std::to_string (c.at) + ", " + std::to_string (c.rate));
        CrushBand::Settings settings;
        settings.dither = true;
        settings.rate = c.rate;
        CrushBand fromStart (settings), late (settings);
        // The host plays: each block finds the transport at its first sample.
        const auto play = [&c] (CrushBand& band, int start)
        {
            juce::AudioPlayHead::PositionInfo position;
            position.setIsPlaying (true);
            position.setTimeInSamples (start);
            position.setTimeInSeconds (start / c.rate);
            position.setPpqPosition (2.0 * start / c.rate);
            band.audioMath.syncToHost (position, block);
        };
        std::vector<float> left, right, lateLeft, lateRight, unused;
        for (int start = 0; start < length; start += block)
        {
            play (fromStart, start);
            fromStart.runBlock (start, block, left, right);
        }
        late.settings.decimate = c.plainBefore ? 1.0f : 0.3f;
        late.dither.set (! c.plainBefore);
        for (int start = 0; start < length; start += block)
        {
            if (start == c.at)
            {
                late.settings.decimate = settings.decimate;
                late.dither.set (true);
                if (! c.joins)
                    late.client->takeSwitchFromNextBlock();
            }
            play (late, start);
            if (start >= c.at || ! c.joins)
                late.runBlock (start, block, start >= c.at ? lateLeft : unused, start >= c.at ? lateRight : unused);
        }
        float largest = 0.0f;
        for (int t = c.at + settled; t < length; ++t)
            largest = std::max ({ largest,
                                  std::abs (lateLeft[(size_t) (t - c.at)] - left[(size_t) t]),
                                  std::abs (lateRight[(size_t) (t - c.at)] - right[(size_t) t]) });
        EXPECT_LT (largest, 1.0e-3f);
    }
}

TEST (CrushFlexerProcessor, DeclaresItsBandParametersAndTheirPortsGlideSlowly)
{
    ProductTestInstance instance ({}, 48000.0);
    auto& parameters = instance.processor->getParameters();
    int first = -1;
    for (int i = 0; i < parameters.size() && first < 0; ++i)
        if (parameters[i]->getName (128) == "Crush Low Bits Push")
            first = i;
    ASSERT_GE (first, 0);
    ASSERT_LE (first + 24, parameters.size());
    const char* names[] = { "Bits Push", "Bits Dither", "Resample Jitter", "Resample Pre-Filter", "Treble" };
    const char* bands[] = { "Low", "Mid", "High" };
    for (int band = 0; band < 3; ++band)
    {
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ (parameters[first + 8 * band + k]->getName (128),
                       juce::String ("Crush ") + bands[band] + " " + names[k]);
        for (int k = 5; k < 8; ++k)
            EXPECT_EQ (parameters[first + 8 * band + k]->getName (128), "X (Reserved)");
    }

    // A host change of a smoothed Crush parameter glides through three one-pole stages at about 11.46 Hz: still
    // more than 1 % short of its target after the 2,034 samples a 50 Hz smoother needs to get there, within 2^-14
    // of it after 10,000 samples.
    struct Case
    {
        const char* parameter;
        const char* port;
        float from, to;
    };
    for (auto c : { Case{ "Crush Mid Bits Push", "bitsDcOffset", 0.0f, 1.0f },
                    Case{ "Crush Mid Resample Jitter", "jitter", 0.0f, 1.0f },
                    Case{ "Crush Mid Treble", "treble", 0.5f, 1.0f } })
    {
        SCOPED_TRACE (c.parameter);
        showAlone (instance, CrushFlexerId);
        auto& port = portsOf (instance, CrushFlexerId).getParameterPort (1, c.port)->buffer;
        ASSERT_FLOAT_EQ (collectPort (instance, port, 4 * 512).back(), c.from);
        instance.findParameter (c.parameter)->setValueNotifyingHost (c.to);
        const auto values = collectPort (instance, port, 24 * 512);
        const auto start = glideStart (values, c.from);
        ASSERT_LT (start + 10000, values.size());
        const float step = c.to - c.from;
        EXPECT_GT ((c.to - values[start + 2034]) / step, 0.01f);
        EXPECT_LT ((c.to - values[start + 10000]) / step, 1.0f / 16384.0f);
    }
}
