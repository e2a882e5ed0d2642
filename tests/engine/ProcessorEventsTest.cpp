#include "engine/FlexerProcessor.h"
#include "engine/Flexers.h"
#include "model/AllFlexerStates.h"
#include "model/FlexerLfoState.h"
#include "model/FlexerSectionState.h"
#include "support/engine/ProductTestInstance.h"

#include <gtest/gtest.h>

namespace
{
FlexerLfoState& volumeLfo (PluginState& state, Defs::Band band)
{
    return state.getFlexerState (VolumeFlexerId)->getBandState (band)->getSection (0)->lfo;
}
} // namespace

TEST (ProcessorEvents, ANoteInTheSecondChunkOfALongHostBlockTriggersOnce)
{
    ProductTestInstance instance ({}, 48000.0, 1024);
    auto& state = instance.audio();
    ProductTestInstance::showOnly (state, VolumeFlexerId);
    state.getFlexerState (VolumeFlexerId)->split.selectedBand.set (Defs::Band::mid);
    volumeLfo (state, Defs::Band::mid).triggerSource.set (LfoTriggerSource::Midi);

    int triggers = 0;
    auto counter = state.triggerIndicator.createFunctionListener ([&triggers] { ++triggers; });

    for (const int offset : { 700, 100, 1023 })
    {
        SCOPED_TRACE (offset);
        triggers = 0;
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), offset);
        instance.run (1024, midi);
        instance.run (1024);
        EXPECT_EQ (triggers, 1);
    }
}

TEST (ProcessorSuspension, AHertzLfoKeepsItsPhaseWhenTheProcessorWakes)
{
    ProductTestInstance instance;
    auto& state = instance.audio();
    ProductTestInstance::showOnly (state, VolumeFlexerId);
    for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
    {
        volumeLfo (state, band).smoothing.set (0.0f);
        volumeLfo (state, band).timingMode.set (LfoTimingMode::Hz);
    }
    auto* volume =
        instance.processor->getServiceProvider().getService<Flexers> (ServiceDomain::shared)->get (VolumeFlexerId);
    ASSERT_NE (volume, nullptr);
    auto& osc = volume->getSections()[0]->bands[1].lfo->getOsc();

    // A free-running lane keeps the processor about to suspend on silence.
    for (int done = 0; done < 2 * 48000; done += 512)
    {
        juce::AudioBuffer<float> silence (2, 512);
        silence.clear();
        juce::MidiBuffer midi;
        instance.processor->processBlock (silence, midi);
    }
    ASSERT_EQ (state.autoSuspendLevel.getValue(), Defs::AutoSuspendLevel::aboutToSuspend);
    const auto before = osc.getPhase();
    const auto step = 512.0 * osc.getFrequency() / 48000.0;
    ASSERT_GT (step, 0.0);

    instance.run (512); // signal: the processor wakes at the start of this block
    ASSERT_EQ (state.autoSuspendLevel.getValue(), Defs::AutoSuspendLevel::processing);
    const auto expected = std::fmod (before + step, 1.0);
    EXPECT_NEAR (osc.getPhase(), expected, 1e-3) << "phase before " << before;
}
