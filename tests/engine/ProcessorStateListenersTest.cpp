#include "core/Notifications.h"
#include "engine/FlexerProcessor.h"
#include "engine/Flexers.h"
#include "engine/InputMonitoringProcessor.h"
#include "engine/OscilloscopeProcessor.h"
#include "engine/SharedObjects.h"
#include "model/AllFlexerStates.h"
#include "model/FlexerLfoState.h"
#include "model/FlexerSectionState.h"
#include "support/engine/ProductTestInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
FlexerLfoState& lfoOf (PluginState& state, FlexerId id, Defs::Band band, int section = 0)
{
    return state.getFlexerState (id)->getBandState (band)->getSection (section)->lfo;
}

bool isNotificationShown (ProductTestInstance& instance, int id)
{
    const auto& notifications =
        instance.processor->getServiceProvider().getService<Notifications> (ServiceDomain::message)->getNotifications();
    return std::any_of (notifications.begin(),
                        notifications.end(),
                        [id] (const Notification* n) { return n->getId() == id; });
}

FlexerProcessor& processorOf (ProductTestInstance& instance, FlexerId id)
{
    return *instance.processor->getServiceProvider().getService<Flexers> (ServiceDomain::shared)->get (id);
}
} // namespace

TEST (ProcessorStateListeners, MidiTriggeringFollowsTheLfoSettingsOfActiveModules)
{
    ProductTestInstance instance;
    auto& state = instance.audio();
    ProductTestInstance::showOnly (state, VolumeFlexerId);
    auto& lfo = lfoOf (state, VolumeFlexerId, Defs::Band::mid);
    lfo.timingMode.set (LfoTimingMode::Beat);
    lfo.triggerMode.set (LfoTriggerMode::Free);
    EXPECT_FALSE (state.midiTriggeringActive.getValue());

    lfo.triggerSource.set (LfoTriggerSource::Midi);
    lfo.triggerMode.set (LfoTriggerMode::Loop);
    EXPECT_TRUE (state.midiTriggeringActive.getValue()) << "a MIDI-triggered loop";

    lfo.triggerSource.set (LfoTriggerSource::Audio);
    EXPECT_FALSE (state.midiTriggeringActive.getValue()) << "triggered by audio";

    lfo.triggerMode.set (LfoTriggerMode::Free);
    lfo.timingMode.set (LfoTimingMode::Note);
    EXPECT_TRUE (state.midiTriggeringActive.getValue()) << "note timing plays on MIDI notes";

    state.volume.on.set (false);
    EXPECT_FALSE (state.midiTriggeringActive.getValue()) << "the module is off";
}

TEST (ProcessorStateListeners, AudioTriggeringIsActiveExactlyWhileAnActiveModuleHasAnAudioTriggeredLfo)
{
    ProductTestInstance instance;
    auto& state = instance.audio();
    ProductTestInstance::showOnly (state, VolumeFlexerId);
    EXPECT_FALSE (state.audioTriggering.active.getValue());

    // Set by hand, it is undone at once.
    state.audioTriggering.active.set (true);
    EXPECT_FALSE (state.audioTriggering.active.getValue());

    auto& lfo = lfoOf (state, VolumeFlexerId, Defs::Band::high);
    lfo.timingMode.set (LfoTimingMode::Beat);
    lfo.triggerSource.set (LfoTriggerSource::Audio);
    lfo.triggerMode.set (LfoTriggerMode::OneShot);
    EXPECT_TRUE (state.audioTriggering.active.getValue());

    state.audioTriggering.active.set (false);
    EXPECT_TRUE (state.audioTriggering.active.getValue()) << "follows the LFOs, not the hand";

    state.volume.visible.set (false);
    EXPECT_FALSE (state.audioTriggering.active.getValue()) << "the module is hidden";
    state.volume.visible.set (true);
    EXPECT_TRUE (state.audioTriggering.active.getValue());
    lfo.timingMode.set (LfoTimingMode::Note);
    EXPECT_FALSE (state.audioTriggering.active.getValue()) << "note timing is not triggered by audio";
}

TEST (ProcessorStateListeners, TheActiveListHoldsVisibleModulesThatAreOnInTheOrderTheyBecameSo)
{
    ProductTestInstance instance;
    auto& state = instance.audio();
    for (int id = 0; id < numFlexerIds; ++id)
        ProductTestInstance::show (state, static_cast<FlexerId> (id), false, false);
    EXPECT_TRUE (instance.processor->getActiveFlexers().empty());

    ProductTestInstance::show (state, PanFlexerId, true, true);
    ProductTestInstance::show (state, CrushFlexerId, true, true);
    state.pan.on.set (true); // again: no second entry
    EXPECT_EQ (instance.processor->getActiveFlexers(), (std::vector<FlexerId>{ PanFlexerId, CrushFlexerId }));

    ProductTestInstance::show (state, FilterFlexerId, true, false);
    EXPECT_EQ (instance.processor->getActiveFlexers().size(), 2u) << "visible but off";
    state.pan.visible.set (false);
    EXPECT_EQ (instance.processor->getActiveFlexers(), (std::vector<FlexerId>{ CrushFlexerId }));
}

TEST (ProcessorStateListeners, SwitchingAModuleOnStartsItsLfosAfresh)
{
    ProductTestInstance instance;
    auto& state = instance.audio();
    ProductTestInstance::showOnly (state, VolumeFlexerId);
    auto& lfo = lfoOf (state, VolumeFlexerId, Defs::Band::mid);
    lfo.timingMode.set (LfoTimingMode::Hz);
    lfo.triggerMode.set (LfoTriggerMode::Free);
    auto& osc = processorOf (instance, VolumeFlexerId).getSections()[0]->bands[1].lfo->getOsc();

    for (int block = 0; block < 10; ++block)
        instance.run (512);
    ASSERT_GT (osc.getPhase(), 0.0);

    state.volume.on.set (false);
    state.volume.on.set (true);
    EXPECT_NEAR (osc.getPhase(), 0.0, 1e-9) << "a free hertz LFO restarts at its wave's start";
}

TEST (ProcessorStateListeners, AVisibleNoiseModuleWithoutAFileShowsTheMissingNoiseNotification)
{
    ProductTestInstance instance;
    auto& state = instance.audio();
    ProductTestInstance::showOnly (state, NoiseFlexerId);
    state.noise.getBand (Defs::Band::mid)->file.set (juce::String());
    instance.run (64);
    instance.processor->timerCallback();
    EXPECT_TRUE (isNotificationShown (instance, AudioProcessor::missingNoiseNotification));

    state.noise.visible.set (false);
    state.noise.getBand (Defs::Band::mid)->file.set (juce::String());
    instance.run (64);
    instance.processor->timerCallback();
    EXPECT_FALSE (isNotificationShown (instance, AudioProcessor::missingNoiseNotification));
}

TEST (ProcessorStateListeners, MonitoringLearnsTheReportedLatencyEveryChunk)
{
    ProductTestInstance instance ("Y");
    auto* monitoring = dynamic_cast<InputMonitoringProcessor*> (instance.processor->getReferences().inputMonitoring);
    ASSERT_NE (monitoring, nullptr);
    instance.run (512);
    instance.run (512);
    ASSERT_EQ (instance.processor->getLatencySamples(), 16);
    EXPECT_EQ (monitoring->getTotalLatency(), 16);
}

TEST (ProcessorStateListeners, ANewProgramNameIsAProgramChangeForTheHostUnlessTheHostMadeIt)
{
    struct Listener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            programChanges += details.programChanged ? 1 : 0;
        }
        int programChanges = 0;
    } listener;

    ProductTestInstance instance;
    instance.processor->addListener (&listener);
    auto& programName = instance.message().getMetaData().programName;

    programName.set ("Lead");
    EXPECT_EQ (listener.programChanges, 1);
    programName.set ("Renamed by the host", StateUpdateContext::make (StateUpdateContext::hostParameter));
    EXPECT_EQ (listener.programChanges, 1);
    instance.processor->removeListener (&listener);
}

namespace
{
void runSilentBlocks (ProductTestInstance& instance, int blocks)
{
    for (int block = 0; block < blocks; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        instance.processor->processBlock (buffer, midi);
    }
}
} // namespace

TEST (ProcessorActionEvents, ALatencyChangeDuringPlaybackIsShownUntilTheTransportStops)
{
    ProductTestInstance instance ("N");
    TestPlayHead head;
    instance.processor->setPlayHead (&head);
    ProductTestInstance::showOnly (instance.audio(), VolumeFlexerId);
    instance.run (512);
    instance.run (512);
    instance.processor->timerCallback();
    ASSERT_EQ (instance.processor->getLatencySamples(), 0);
    EXPECT_FALSE (isNotificationShown (instance, AudioProcessor::latencyChangedNotification));

    instance.audio().useConstantBaseLatency.set (true);
    instance.run (512);
    instance.run (512);
    instance.processor->timerCallback();
    ASSERT_EQ (instance.processor->getLatencySamples(), 16);
    EXPECT_TRUE (isNotificationShown (instance, AudioProcessor::latencyChangedNotification));

    head.playing = false;
    instance.run (512); // the stop is noticed and its event posted
    instance.run (512); // the event reaches the processor
    instance.processor->timerCallback();
    EXPECT_FALSE (isNotificationShown (instance, AudioProcessor::latencyChangedNotification));
}

TEST (ProcessorActionEvents, AReleaseResetsTheProcessorBeforeItsNextBlock)
{
    ProductTestInstance instance;
    runSilentBlocks (instance, 10);
    ASSERT_EQ (instance.processor->getSilentOutputCount(), 10u * 512u);
    instance.processor->releaseResources();
    runSilentBlocks (instance, 1);
    EXPECT_EQ (instance.processor->getSilentOutputCount(), 512u) << "counted afresh after the reset";
}

TEST (ProcessorStateListeners, AfterALoadATriggeredLfoWaitsForItsNextTriggerFromTheStart)
{
    ProductTestInstance instance;
    auto& state = instance.audio();
    ProductTestInstance::showOnly (state, VolumeFlexerId);
    for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
    {
        auto& lfo = lfoOf (state, VolumeFlexerId, band);
        lfo.timingMode.set (LfoTimingMode::Hz);
        lfo.triggerSource.set (LfoTriggerSource::Midi);
        lfo.triggerMode.set (LfoTriggerMode::OneShot);
    }
    // The host's copy of the same settings, so that the load keeps them.
    for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
    {
        auto& lfo = lfoOf (instance.message(), VolumeFlexerId, band);
        lfo.timingMode.set (LfoTimingMode::Hz);
        lfo.triggerSource.set (LfoTriggerSource::Midi);
        lfo.triggerMode.set (LfoTriggerMode::OneShot);
    }
    auto& osc = processorOf (instance, VolumeFlexerId).getSections()[0]->bands[1].lfo->getOsc();

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    instance.run (512, midi);
    instance.run (512);
    ASSERT_GT (osc.getPhase(), 0.0);
    ASSERT_FALSE (osc.isFinished());

    // The document holds the audio side's set-up (the module shown and on), so the module keeps running after the
    // load: its LFO starts from the start of its wave, and then stays idle through a block.
    juce::MemoryBlock saved;
    instance.processor->getStateInformation (saved);
    instance.processor->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    // Taken at once, between blocks (as a preparation or the idle tick takes it: a block of no samples no longer does,
    // it leaves the switch to the dip of the blocks that play), so that the LFO is seen as the load leaves it.
    instance.processor->drainAudioQueue();
    EXPECT_TRUE (osc.isFinished()) << "idle until the next trigger";
    EXPECT_EQ (osc.getPhase(), 0.0);
    instance.run (512);
    EXPECT_TRUE (osc.isFinished()) << "still idle after a block";
}

TEST (ProcessorStateListeners, ChangingTheTriggerSidechainStartsTheWaitForAudioTriggersAfresh)
{
    ProductTestInstance instance;
    TestPlayHead head;
    instance.processor->setPlayHead (&head);
    auto& state = instance.audio();
    ProductTestInstance::showOnly (state, VolumeFlexerId);
    auto& lfo = lfoOf (state, VolumeFlexerId, Defs::Band::mid);
    lfo.timingMode.set (LfoTimingMode::Beat);
    lfo.triggerSource.set (LfoTriggerSource::Audio);
    lfo.triggerMode.set (LfoTriggerMode::Loop);
    ASSERT_TRUE (state.audioTriggering.active.getValue());

    // Two seconds of playback without an audio trigger show the notification.
    for (int block = 0; block < 190; ++block)
        instance.run (512);
    ASSERT_TRUE (instance.processor->isTriggerNotificationShown (false));

    state.audioTriggering.useSidechain.set (true);
    EXPECT_FALSE (instance.processor->isTriggerNotificationShown (false)) << "hidden while the wait starts again";
    for (int block = 0; block < 190; ++block)
        instance.run (512);
    EXPECT_TRUE (instance.processor->isTriggerNotificationShown (false)) << "not muted: shown after two more seconds";
}

namespace
{
/** Runs blocks of 512 of a loud sine or of silence; returns the output's peak. */
float runBlocks (ProductTestInstance& instance, int blocks, bool sounding)
{
    float peak = 0.0f;
    for (int block = 0; block < blocks; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        for (int i = 0; i < 512; ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, sounding ? 0.5f * std::sin (0.03f * (float) (block * 512 + i)) : 0.0f);
        juce::MidiBuffer midi;
        instance.processor->processBlock (buffer, midi);
        peak = std::max (peak, buffer.getMagnitude (0, 512));
    }
    return peak;
}
} // namespace

TEST (ProcessorStateListeners, FullBypassAndATransportStartStartTheAudioTriggerAfresh)
{
    // Width alone with an audio-triggered lane: the trigger delays the input by its look-ahead. What it held from
    // before must not come out after the bypass ends or the transport starts.
    for (const bool bypass : { true, false })
    {
        SCOPED_TRACE (bypass ? "full bypass" : "transport start");
        ProductTestInstance instance ("N");
        TestPlayHead head;
        head.playing = false;
        instance.processor->setPlayHead (&head);
        ProductTestInstance::showOnly (instance.audio(), WidthFlexerId);
        auto& lfo = lfoOf (instance.audio(), WidthFlexerId, Defs::Band::mid);
        lfo.triggerMode.set (LfoTriggerMode::Loop);
        lfo.triggerSource.set (LfoTriggerSource::Audio);
        ASSERT_TRUE (instance.audio().audioTriggering.active.getValue());
        ASSERT_GT (runBlocks (instance, 8, true), 0.1f);

        if (bypass)
        {
            auto* parameter = instance.findParameter ("Bypass");
            ASSERT_NE (parameter, nullptr);
            parameter->setValue (1.0f);
            runBlocks (instance, 20, false); // fades out, then passes the (silent) input
            parameter->setValue (0.0f);
        }
        else
        {
            head.playing = true;
        }
        EXPECT_LT (runBlocks (instance, 8, false), 1.0e-6f);
        instance.processor->setPlayHead (nullptr);
    }
}

TEST (ProcessorStateListeners, WakingFromSuspensionClearsTheOscilloscopeTraces)
{
    ProductTestInstance instance;
    for (int id = 0; id < numFlexerIds; ++id)
        ProductTestInstance::show (instance.audio(), static_cast<FlexerId> (id), false, false);
    runBlocks (instance, 100, false);
    ASSERT_EQ (instance.audio().autoSuspendLevel.getValue(), Defs::AutoSuspendLevel::suspended);

    auto& traces = instance.processor->getServiceProvider().getService<SharedObjects> (ServiceDomain::shared)->traces;
    for (auto& trace : traces)
        trace.m_clear = false;
    runBlocks (instance, 1, true);
    ASSERT_EQ (instance.audio().autoSuspendLevel.getValue(), Defs::AutoSuspendLevel::processing);
    for (int layer = 0; layer < OscilloscopeProcessor::numDelayedTraces; ++layer)
        EXPECT_TRUE (traces[(size_t) layer].m_clear.load()) << "trace " << layer;
}
