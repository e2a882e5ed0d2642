#pragma once

#include "dsp/AbstractWaveProcessor.h"
#include "dsp/Wave.h"
#include "engine/AllPorts.h"
#include "engine/Flexers.h"
#include "model/FlexerLfoState.h"
#include "support/engine/ProductTestInstance.h"
#include <gtest/gtest.h>

#include <functional>
#include <vector>

/** Small helpers for measuring one module alone through the product processor. */
namespace ModuleTestHelpers
{
/** Runs a change on both state trees (message and audio), so the module sees it at once. */
inline void inBothTrees (ProductTestInstance& instance, const std::function<void (PluginState&)>& change)
{
    for (auto* state : { &instance.message(), &instance.audio() })
        change (*state);
}

/** Only module `id` visible and on, with the given split positions (0 and 1 leave the mid band alone). */
inline void showAlone (ProductTestInstance& instance, FlexerId id, float lowSplit = 0.3f, float highSplit = 0.7f)
{
    inBothTrees (instance,
                 [&] (PluginState& state)
                 {
                     ProductTestInstance::showOnly (state, id);
                     state.getFlexerState (id)->split.lowFrequencyParameter.set (lowSplit);
                     state.getFlexerState (id)->split.highFrequencyParameter.set (highSplit);
                 });
}

/** The module processor of a kind, as its own class, or null. */
template <typename Processor>
Processor* processorOf (ProductTestInstance& instance, FlexerId id)
{
    auto* flexers = instance.processor->getServiceProvider().getService<Flexers> (ServiceDomain::shared);
    return dynamic_cast<Processor*> (flexers->get (id));
}

/** The audio-side port set of a module kind. */
inline ModulePorts& portsOf (ProductTestInstance& instance, FlexerId id)
{
    auto* ports = static_cast<AllPorts*> (
        instance.processor->getServiceProvider().getService<AllPortsBase> (ServiceDomain::audio));
    return *ports->getModulePorts (id);
}

/** A band's section lane as a per-sample vector of n values. */
inline std::vector<float> laneOf (ProductTestInstance& instance, FlexerId id, int band, int section, int n)
{
    const auto& lane = portsOf (instance, id).band (band).sections.at ((size_t) section)->lane;
    std::vector<float> values ((size_t) n);
    for (int i = 0; i < n; ++i)
        values[(size_t) i] = lane.isVarying() ? lane[i] : lane[0];
    return values;
}

/** Runs blocks of 512 samples (the instance's ramp) until `samples` have passed and returns the port's value at
    every sample. */
inline std::vector<float> collectPort (ProductTestInstance& instance, const MonoPort& port, int samples)
{
    std::vector<float> values;
    for (int done = 0; done < samples; done += 512)
    {
        instance.run (512);
        for (int i = 0; i < 512; ++i)
            values.push_back (port.isVarying() ? port[i] : port[0]);
    }
    return values;
}

/** Where a glide away from `from` starts: the index of the first value that differs, or the number of values. */
inline size_t glideStart (const std::vector<float>& values, float from)
{
    size_t start = 0;
    while (start < values.size() && values[start] == from)
        ++start;
    return start;
}

/** Plays a drawn wave (points' y in -1..1, played on the lane as (y + 1) / 2) on an audio-side section LFO,
    unsmoothed: the section's rendered wave is replaced directly, as the wave registry renders it, without editing
    the state. */
inline void drawWave (ProductTestInstance& instance, FlexerLfoState& lfo, const std::vector<WavePoint>& points)
{
    lfo.smoothing.set (0.0f);
    lfo.waveData.getData().inUse = true;
    if (lfo.waveData.getData().samples == nullptr)
        lfo.waveData.getData().allocateTables(); // as the message side gives a lane in use
    auto* waves = instance.processor->getServiceProvider().getService<AbstractWaveProcessor> (ServiceDomain::audio);
    auto* wave = waves->findWave (lfo.wave.getId());
    ASSERT_NE (wave, nullptr);
    wave->markDirty();
    wave->update (points);
}

/** `drawWave` with one point: the lane holds (y + 1) / 2. */
inline void drawConstantWave (ProductTestInstance& instance, FlexerLfoState& lfo, float y)
{
    drawWave (instance, lfo, { { 0, y, WavePoint::soft } });
}

/** Runs silence, then one impulse at sample 100 of a block, and returns where the loudest output sample lies
    relative to it. */
inline int impulseOffset (ProductTestInstance& instance)
{
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 512);
    for (int block = 0; block < 8; ++block)
    {
        buffer.clear();
        instance.processor->processBlock (buffer, midi);
    }
    std::vector<float> out;
    for (int block = 0; block < 4; ++block)
    {
        buffer.clear();
        if (block == 0)
        {
            buffer.setSample (0, 100, 1.0f);
            buffer.setSample (1, 100, 1.0f);
        }
        instance.processor->processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
    }
    const auto peak =
        std::max_element (out.begin(), out.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
    return (int) (peak - out.begin()) - 100;
}

/** Fills a stereo block with a sine per channel (amplitudes and frequencies per channel), continuing from `start`. */
inline void fillSines (juce::AudioBuffer<float>& buffer, int start, float leftAmp, float rightAmp, float step = 0.031f)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float phase = step * (float) (start + i);
        buffer.setSample (0, i, leftAmp * std::sin (phase));
        buffer.setSample (1, i, rightAmp * std::sin (1.37f * phase + 0.4f));
    }
}
} // namespace ModuleTestHelpers
