#include "model/FilterFlexerState.h"
#include "model/LiquidFlexerState.h"

#include "support/engine/ModuleTestHelpers.h"

#include <gtest/gtest.h>

using namespace ModuleTestHelpers;

namespace
{
/** One module alone in the plug-in, in three bands, every band alike. `filterType` names a Filter type (0..19) for
    the Filter module; for Liquid, `effect` is 1 (flanger) or 2 (phaser) and `mode` its mode. */
struct SweptCase
{
    const char* name;
    FlexerId module;
    int filterType = 0;
    int effect = 0;
    int mode = 0;
};

/** The swept lane climbs from 0 to 1 and falls back over one cycle. */
const std::vector<WavePoint> sweepPoints{ { 0, -1.0f, WavePoint::hard },
                                          { 4096, 1.0f, WavePoint::hard },
                                          { 8191, -1.0f, WavePoint::hard } };

/** The module's two lanes per band: the frequency lane (Filter cutoff, Liquid centre) and the second lane
    (resonance, feedback). */
FlexerSectionEnvState& frequencySection (PluginState& state, const SweptCase& c, Defs::Band band)
{
    if (c.module == FilterFlexerId)
        return state.filter.getBand (band)->cutoff;
    return state.liquid.getBand (band)->center;
}

FlexerSectionEnvState& secondSection (PluginState& state, const SweptCase& c, Defs::Band band)
{
    if (c.module == FilterFlexerId)
        return state.filter.getBand (band)->resonance;
    return state.liquid.getBand (band)->feedback;
}

/** Sets the module up alone, its frequency lane held at `held` (0..1) or, when `held` is negative, swept over its
    whole range at about 0.85 Hz, its second lane at 0; runs a 100 Hz sine of 0.5 on both channels for `seconds` and
    returns the left output. */
std::vector<float> runSine (const SweptCase& c, float held, int seconds)
{
    const bool swept = held < 0.0f;
    ProductTestInstance instance;
    TestPlayHead head;
    instance.processor->setPlayHead (&head);
    showAlone (instance, c.module);
    inBothTrees (instance,
                 [&] (PluginState& state)
                 {
                     for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
                     {
                         if (c.module == FilterFlexerId)
                         {
                             state.filter.getBand (band)->typeWithoutBypass.set (
                                 static_cast<FilterWrapperTypeWithoutByPass> (c.filterType));
                         }
                         else
                         {
                             auto& liquid = *state.liquid.getBand (band);
                             liquid.typeWithBypass.set (static_cast<LiquidFlexerTypeWithByPass> (c.effect));
                             liquid.mode.set (static_cast<LiquidFlexerMode> (c.mode));
                             liquid.phaserStages.set (static_cast<LiquidFlexerPhaserStages> (3));
                         }
                         auto& lfo = frequencySection (state, c, band).lfo;
                         lfo.timingMode.set (LfoTimingMode::Hz);
                         lfo.triggerMode.set (LfoTriggerMode::Loop);
                         lfo.speed.set (0.3f);
                     }
                 });
    for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
    {
        auto& frequency = frequencySection (instance.audio(), c, band).lfo;
        if (swept)
            drawWave (instance, frequency, sweepPoints);
        else
            drawConstantWave (instance, frequency, 2.0f * held - 1.0f);
        drawConstantWave (instance, secondSection (instance.audio(), c, band).lfo, -1.0f);
    }

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 512);
    std::vector<float> out;
    for (int block = 0; block < seconds * 48000 / 512; ++block)
    {
        for (int i = 0; i < 512; ++i)
        {
            const float x =
                0.5f
                * std::sin (juce::MathConstants<float>::twoPi * 100.0f * (float) ((block * 512 + i) % 480) / 48000.0f);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        instance.processor->processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
    }
    instance.processor->setPlayHead (nullptr);
    return out;
}

/** The largest sample-to-sample step from `from` on, relative to the local level: each step over the largest step
    a 100 Hz sine takes at the signal's peak magnitude within a period on either side. A smooth 100 Hz sound gives
    about 1 at any level (a little more for its overtones or a moving delay's pitch change); a click gives far more. */
float largestRelativeStep (const std::vector<float>& samples, std::size_t from)
{
    constexpr std::size_t period = 480;
    const float sineStep = 2.0f * std::sin (juce::MathConstants<float>::pi * 100.0f / 48000.0f);
    std::vector<float> peaks (samples.size() / period + 1, 0.0f);
    for (std::size_t i = 0; i < samples.size(); ++i)
        peaks[i / period] = std::max (peaks[i / period], std::abs (samples[i]));

    float largest = 0.0f;
    for (std::size_t i = from + 1; i < samples.size(); ++i)
    {
        const std::size_t segment = i / period;
        float level = peaks[segment];
        if (segment > 0)
            level = std::max (level, peaks[segment - 1]);
        if (segment + 1 < peaks.size())
            level = std::max (level, peaks[segment + 1]);
        // Far below the sine's level only rounding moves: measure against a floor there.
        level = std::max (level, 1.0e-3f);
        largest = std::max (largest, std::abs (samples[i] - samples[i - 1]) / (level * sineStep));
    }
    return largest;
}
} // namespace

TEST (SweptFilteringInThePlugIn, SweptFrequencyLaneMovesTheSoundWithoutClicks)
{
    const SweptCase cases[] = {
        { "Filter, Warm LP 24dB", FilterFlexerId, 4 },
        { "Filter, Clean LP 12dB", FilterFlexerId, 1 },
        { "Liquid, phaser of 16 stages, mode 0", LiquidFlexerId, 0, 2, 0 },
        { "Liquid, phaser of 16 stages, mode 1", LiquidFlexerId, 0, 2, 1 },
        { "Liquid, flanger, mode 0", LiquidFlexerId, 0, 1, 0 },
        { "Liquid, flanger, mode 1", LiquidFlexerId, 0, 1, 1 },
    };
    // Past the first 0.1 s (latency, smoothers settling).
    const std::size_t from = 4800;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The bound: the largest relative step with the lane held anywhere along the sweep's range, doubled. A click
        // is a step of another order.
        float heldStep = 0.0f;
        std::vector<float> heldAtHalf;
        for (float held : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
        {
            const auto output = runSine (c, held, 1);
            heldStep = std::max (heldStep, largestRelativeStep (output, from));
            if (held == 0.5f)
                heldAtHalf = output;
        }
        const auto swept = runSine (c, -1.0f, 2);

        float largestChange = 0.0f;
        for (std::size_t i = from; i < heldAtHalf.size(); ++i)
            largestChange = std::max (largestChange, std::abs (swept[i] - heldAtHalf[i]));
        EXPECT_GT (largestChange, 0.1f) << "the sweep reaches the sound";

        EXPECT_GT (heldStep, 0.0f);
        EXPECT_LT (largestRelativeStep (swept, from), 2.0f * heldStep) << "largest step held " << heldStep;
    }
}
