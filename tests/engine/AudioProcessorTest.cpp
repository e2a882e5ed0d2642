#include "engine/AudioProcessor.h"
#include "core/EventFactory.h"
#include "engine/BypassProcessor.h"
#include "engine/FlexerProcessor.h"
#include "engine/Flexers.h"
#include "engine/ProcessingOrder.h"
#include "engine/ProductFactory.h"
#include "engine/SharedObjects.h"
#include "model/FlexerLfoState.h"
#include "model/PluginState.h"
#include "support/MessageLoop.h"
#include "support/core/CoreMemoryPreferenceStore.h"
#include "support/engine/ProductTestInstance.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
using Instance = ProductTestInstance;

void show (PluginState& state, FlexerId id, bool visible, bool on)
{
    ProductTestInstance::show (state, id, visible, on);
}

/** Only the Volume module visible and on, its lane selected (an editor shows it when one is open). */
void showOnlyVolume (PluginState& state)
{
    ProductTestInstance::showOnly (state, VolumeFlexerId);
}
} // namespace

TEST (AudioProcessorTest, ReportsTheProductToTheHost)
{
    Instance instance;
    auto& processor = *instance.processor;
    EXPECT_EQ (processor.getName(), "Kestrelon 3");
    ASSERT_EQ (processor.getBusCount (true), 2);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (true, 1)->getName(), "Sidechain");
    EXPECT_FALSE (processor.getBus (true, 1)->isEnabled());
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getProgramName (0), "Init");
}

TEST (AudioProcessorTest, BusLayoutsNeedEqualMainBusesOfOneOrTwoChannels)
{
    Instance instance;
    auto& processor = *instance.processor;
    const auto layout = [] (juce::AudioChannelSet in, juce::AudioChannelSet out, juce::AudioChannelSet sidechain)
    {
        juce::AudioProcessor::BusesLayout result;
        result.inputBuses.add (in);
        result.inputBuses.add (sidechain);
        result.outputBuses.add (out);
        return result;
    };
    using Set = juce::AudioChannelSet;
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo(), Set::disabled())));
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout (Set::mono(), Set::mono(), Set::stereo())));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout (Set::mono(), Set::stereo(), Set::disabled())));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo(), Set::create5point1())));
}

TEST (AudioProcessorTest, OfferedModulesGetAProcessorAndTheOthersNone)
{
    Instance instance;
    const auto& flexers = *instance.processor->getServiceProvider().getService<Flexers> (ServiceDomain::shared);
    EXPECT_TRUE (flexers.ready);
    EXPECT_EQ (flexers.processors.size(), 13u);
    for (const auto id : { DelayFlexerId, ShiftFlexerId, LimiterFlexerId })
        EXPECT_EQ (flexers.get (id), nullptr) << id;
    for (const auto id : { TimeFlexerId, PitchFlexerId, OscilloscopeFlexerId })
        EXPECT_NE (flexers.get (id), nullptr) << id;
}

TEST (AudioProcessorTest, ProcessingOrderTakesTheSlotsFirstThenTheStandardOrder)
{
    Instance instance;
    auto& state = instance.message();
    for (int id = 0; id < numFlexerIds; ++id)
        show (state, static_cast<FlexerId> (id), false, false);
    EXPECT_TRUE (ProcessingOrder::getProcessingOrder (state).empty());

    for (const auto id : { TimeFlexerId, VolumeFlexerId, PanFlexerId, DelayFlexerId, DriveFlexerId })
        show (state, id, true, false);
    // Slots: Pan, Delay (not offered), Pan again, Volume; the rest of the list stays at Time.
    state.moduleSlots.get (0).set (PanFlexerId);
    state.moduleSlots.get (1).set (DelayFlexerId);
    state.moduleSlots.get (2).set (PanFlexerId);
    state.moduleSlots.get (3).set (VolumeFlexerId);
    for (int slot = 4; slot < PluginState::numModuleSlots; ++slot)
        state.moduleSlots.get (slot).set (TimeFlexerId);

    const std::vector<FlexerId> expected{ PanFlexerId, VolumeFlexerId, TimeFlexerId, DriveFlexerId };
    EXPECT_EQ (ProcessingOrder::getProcessingOrder (state), expected);
}

TEST (AudioProcessorTest, LatencyCountsTheConstantBaseDriveAsSixteenAndTheActiveModules)
{
    Instance instance;
    auto& state = instance.message();
    const auto& flexers = *instance.processor->getServiceProvider().getService<Flexers> (ServiceDomain::shared);
    for (int id = 0; id < numFlexerIds; ++id)
        show (state, static_cast<FlexerId> (id), false, false);

    struct Case
    {
        bool constantBase;
        bool driveOn;
        int latency;
    };
    for (const auto& c :
         { Case{ true, false, 16 }, Case{ true, true, 16 }, Case{ false, true, 16 }, Case{ false, false, 0 } })
    {
        state.useConstantBaseLatency.set (c.constantBase);
        show (state, DriveFlexerId, true, c.driveOn);
        EXPECT_EQ (AudioProcessor::computeRequestedLatency (state, flexers), c.latency)
            << c.constantBase << " " << c.driveOn;
    }

    // A module that is not offered adds nothing, even when visible and on.
    show (state, DelayFlexerId, true, true);
    EXPECT_EQ (AudioProcessor::computeRequestedLatency (state, flexers), 0);
}

TEST (AudioProcessorTest, TheConstantBaseLatencyIsReportedByThePreparationAndPadsTheOutput)
{
    Instance instance;
    auto& processor = *instance.processor;
    EXPECT_TRUE (instance.audio().useConstantBaseLatency.getValue());
    EXPECT_EQ (processor.getRequestedLatency(), 16);
    EXPECT_EQ (processor.getLatencySamples(), 16) << "what the host reads once its preparation returned";

    const auto first = instance.run (512);
    EXPECT_EQ (processor.getLatencySamples(), 16);
    instance.run (512);
    EXPECT_EQ (processor.getLatencySamples(), 16);

    // With no module sounding, the output is the input 16 samples later.
    EXPECT_FLOAT_EQ (first.getSample (0, 15), 0.0f);
    EXPECT_FLOAT_EQ (first.getSample (0, 16), 0.0f / 10000.0f);
    EXPECT_FLOAT_EQ (first.getSample (1, 100), 84.0f / 10000.0f);
}

TEST (AudioProcessorTest, APreferenceOfNTurnsTheConstantBaseLatencyOff)
{
    Instance off ("N");
    EXPECT_FALSE (off.audio().useConstantBaseLatency.getValue());
    Instance on ("Y");
    EXPECT_TRUE (on.audio().useConstantBaseLatency.getValue());
}

TEST (AudioProcessorTest, MidiNotesBecomeTriggerEventsAndWaveFiresByPitchClass)
{
    Instance instance;
    auto& processor = *instance.processor;
    instance.message().fireWavesViaMidi.set (true);
    instance.run (64);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 63, (juce::uint8) 100), 100); // pitch class 3: user wave 3
    midi.addEvent (juce::MidiMessage::noteOn (2, 70, (juce::uint8) 90), 150);  // pitch class 10: nothing
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 200); // pitch class 0: a trigger
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 400);
    midi.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 0), 450); // velocity 0 is a note-off
    processor.handleMidiInput (midi, 512);

    const auto& events = processor.getPendingEvents();
    ASSERT_EQ (events.size(), 4u);
    EXPECT_EQ (events[0], (TimedEvent{ 100, TimedEvent::fireUserWave, 0, 0, 0.0f, 0, 2 }));
    EXPECT_EQ (events[1], (TimedEvent{ 200, TimedEvent::noteTrigger, 60, 100, 0.0f, 0, -1 }));
    EXPECT_EQ (events[2], (TimedEvent{ 400, TimedEvent::noteOff, 60, 0, 0.0f, 0, -1 }));
    EXPECT_EQ (events[3], (TimedEvent{ 450, TimedEvent::noteOff, 62, 0, 0.0f, 0, -1 }));

    // The chunk consumes what lies inside it and moves the rest to the next chunk's start.
    juce::MidiBuffer late;
    late.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 64), 600);
    instance.run (1024, late);
    EXPECT_TRUE (processor.getPendingEvents().empty());

    // Controller 123 resets the processor in the middle of the block's MIDI, dropping the events before it.
    juce::MidiBuffer withReset;
    withReset.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
    withReset.addEvent (juce::MidiMessage::allNotesOff (1), 20);
    withReset.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100), 30);
    processor.handleMidiInput (withReset, 64);
    ASSERT_EQ (processor.getPendingEvents().size(), 1u);
    EXPECT_EQ (processor.getPendingEvents()[0].note, 72);
}

TEST (AudioProcessorTest, MasterVolumeFollowsTheAudioSideMainVolume)
{
    Instance instance;
    instance.message().mainVolume.set (0.0f);
    instance.run (64); // the edit reaches the audio side at the block start
    const auto out = instance.run (256);
    EXPECT_FLOAT_EQ (out.getMagnitude (0, 256), 0.0f);
}

TEST (AudioProcessorTest, HostSaveAndRestoreCarryTheStateAndTheProgramName)
{
    Instance first;
    first.message().masterMix.set (0.25f);
    first.message().getFlexerState (VolumeFlexerId)->visible.set (true);
    first.processor->changeProgramName (0, "Kept Name");

    juce::MemoryBlock saved;
    first.processor->getStateInformation (saved);

    Instance second;
    second.processor->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    EXPECT_FLOAT_EQ (second.message().masterMix.getValue(), 0.25f);
    EXPECT_TRUE (second.message().getFlexerState (VolumeFlexerId)->visible.getValue());
    EXPECT_EQ (second.processor->getProgramName (0), "Kept Name");

    second.run (16);
    EXPECT_FLOAT_EQ (second.audio().masterMix.getValue(), 0.25f);

    // A document that cannot be read leaves everything as it is.
    const char broken[] = "#zip#not really";
    second.processor->setStateInformation (broken, static_cast<int> (sizeof (broken)));
    EXPECT_FLOAT_EQ (second.message().masterMix.getValue(), 0.25f);
    EXPECT_EQ (second.processor->getProgramName (0), "Kept Name");
}

TEST (AudioProcessorTest, TheHostsBypassParameterBypassesAboveOneHalf)
{
    Instance instance;
    auto& processor = *instance.processor;
    auto* bypass = processor.getReferences().bypassProcessor;
    ASSERT_NE (bypass, nullptr);
    auto* parameter = processor.getParameters()[2];
    ASSERT_EQ (parameter->getName (64), "Bypass");
    ASSERT_EQ (processor.getBypassHostParameter(), parameter);

    parameter->setValueNotifyingHost (0.5f);
    instance.run (64);
    EXPECT_FALSE (bypass->isBypassed());

    parameter->setValueNotifyingHost (0.51f);
    instance.run (64);
    EXPECT_TRUE (bypass->isBypassed());
    EXPECT_TRUE (instance.audio().bypassed.getValue());
}

TEST (AudioProcessorTest, TheHostSeesTheFixedParameterList)
{
    Instance instance;
    const auto& parameters = instance.processor->getParameters();
    ASSERT_EQ (parameters.size(), 2956);
    EXPECT_EQ (parameters[0]->getName (64), "X (Reserved)");
    EXPECT_EQ (parameters[2]->getName (64), "Bypass");
    EXPECT_EQ (parameters[3]->getName (64), "Master Mix");
    // Values start from the start-up document.
    EXPECT_FLOAT_EQ (parameters[3]->getValue(), 1.0f);
    EXPECT_FLOAT_EQ (parameters[2]->getValue(), 0.0f);
}

TEST (AudioProcessorTest, SelectedWaveAndWaveButtonFollowEachOther)
{
    Instance instance;
    auto& lfo = instance.audio().getFlexerState (VolumeFlexerId)->getBandState (Defs::Band (1))->getSection (0)->lfo;
    using Button = Defs::AutomatedWaveButton;

    lfo.selectedWaveButton.set (SelectedWaveId{ SelectedWaveId::userWaveGroup, 3 });
    EXPECT_EQ (static_cast<int> (lfo.automatedWaveButton.getValue()), 4);

    lfo.automatedWaveButton.set (static_cast<Button> (2));
    EXPECT_EQ (lfo.selectedWaveButton.getValue(), (SelectedWaveId{ SelectedWaveId::userWaveGroup, 1 }));

    lfo.automatedWaveButton.set (Button::none);
    EXPECT_EQ (lfo.selectedWaveButton.getValue().group, SelectedWaveId::noGroup);

    // A factory wave puts the button at 0 without the button undoing the choice.
    lfo.automatedWaveButton.set (static_cast<Button> (5));
    const SelectedWaveId factory{ 2, 4 };
    lfo.selectedWaveButton.set (factory);
    EXPECT_EQ (static_cast<int> (lfo.automatedWaveButton.getValue()), 0);
    EXPECT_EQ (lfo.selectedWaveButton.getValue(), factory);

    // A forced change does not propagate.
    lfo.selectedWaveButton.set (SelectedWaveId{ SelectedWaveId::userWaveGroup, 6 },
                                StateUpdateContext::make (StateUpdateContext::forced));
    EXPECT_EQ (static_cast<int> (lfo.automatedWaveButton.getValue()), 0);
}

TEST (AudioProcessorTest, AHostWriteReachesBothStatesAndStaysTheHostsValue)
{
    Instance instance;
    auto* masterMix = instance.processor->getParameters()[3];
    masterMix->setValueNotifyingHost (0.3f);
    instance.run (64);
    instance.processor->timerCallback();
    instance.run (64);
    instance.processor->timerCallback();
    EXPECT_FLOAT_EQ (instance.audio().masterMix.getValue(), 0.3f);
    EXPECT_FLOAT_EQ (instance.message().masterMix.getValue(), 0.3f);
    EXPECT_FLOAT_EQ (masterMix->getValue(), 0.3f);
}

namespace
{
/** Runs silent blocks of 512 samples (the inputs all zero) for at least the given number of samples. */
void runSilence (Instance& instance, int samples)
{
    for (int done = 0; done < samples; done += 512)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        instance.processor->processBlock (buffer, midi);
    }
}

Defs::AutoSuspendLevel levelOf (Instance& instance)
{
    return instance.audio().autoSuspendLevel.getValue();
}
} // namespace

TEST (AudioProcessorTest, OneSecondOfSilenceWithNothingMovingSuspendsAndSignalWakesAtOnce)
{
    Instance instance;
    for (int id = 0; id < numFlexerIds; ++id)
        show (instance.audio(), static_cast<FlexerId> (id), false, false);

    // The output is silent from the first sample on; the decision needs one whole second of it before the chunk.
    runSilence (instance, 47 * 1024);
    EXPECT_EQ (levelOf (instance), Defs::AutoSuspendLevel::processing) << "less than one second";
    runSilence (instance, 1024);
    EXPECT_EQ (levelOf (instance), Defs::AutoSuspendLevel::suspended) << "straight from 0 to 2";

    instance.run (512);
    EXPECT_EQ (levelOf (instance), Defs::AutoSuspendLevel::processing);
    EXPECT_EQ (instance.processor->getSilentOutputCount(), 0u);
}

TEST (AudioProcessorTest, OneAudibleSampleAnywhereInABlockEndsTheSilentOutput)
{
    // The silence tests read the block several samples at a time: a lone sample just above the input's silence must
    // count wherever it lies, in either channel, in the blocks' middle or in a tail shorter than a group.
    Instance instance;
    for (int id = 0; id < numFlexerIds; ++id)
        show (instance.audio(), static_cast<FlexerId> (id), false, false);

    struct Case
    {
        int channel, position;
    };
    constexpr int blockLength = 509;
    const Case cases[] = { { 0, 0 }, { 1, 7 }, { 0, 8 }, { 1, 255 }, { 0, 503 }, { 1, 504 }, { 0, 508 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "channel " << c.channel << " at " << c.position);
        runSilence (instance, 1024);
        ASSERT_GT (instance.processor->getSilentOutputCount(), 0u);
        juce::AudioBuffer<float> buffer (2, blockLength);
        buffer.clear();
        buffer.setSample (c.channel, c.position, 2.0e-9f);
        juce::MidiBuffer midi;
        instance.processor->processBlock (buffer, midi);
        // The output may lag the input by the plug-in's latency: the sample ends the count in this block or the next.
        buffer.clear();
        instance.processor->processBlock (buffer, midi);
        EXPECT_LE (instance.processor->getSilentOutputCount(), (unsigned) blockLength);
    }
}

TEST (AudioProcessorTest, ALaneThatKeepsMovingHoldsTheLevelAboutToSuspend)
{
    struct Case
    {
        const char* name;
        std::function<void (FlexerLfoState&)> setUp;
    };
    const std::vector<Case> cases{
        { "smoothing above 0.2", [] (FlexerLfoState& lfo) { lfo.smoothing.set (0.4f); } },
        { "free running in hertz",
          [] (FlexerLfoState& lfo)
          {
              lfo.smoothing.set (0.0f);
              lfo.timingMode.set (static_cast<LfoTimingMode> (1));
          } },
    };
    for (const auto& testCase : cases)
    {
        Instance instance;
        showOnlyVolume (instance.audio());
        auto* processor =
            instance.processor->getServiceProvider().getService<Flexers> (ServiceDomain::shared)->get (VolumeFlexerId);
        ASSERT_NE (processor, nullptr);
        for (const auto& section : processor->getSections())
            for (const auto& slot : section->bands)
                if (slot.lfoState != nullptr)
                    testCase.setUp (*slot.lfoState);

        runSilence (instance, 4 * 48000);
        EXPECT_EQ (levelOf (instance), Defs::AutoSuspendLevel::aboutToSuspend) << testCase.name;
    }
}

TEST (AudioProcessorTest, MidiTriggeringThatHearsNoNoteForTwoSecondsOfPlaybackShowsItsNotificationUntilANoteArrives)
{
    Instance instance;
    TestPlayHead head;
    instance.processor->setPlayHead (&head);
    instance.audio().midiTriggeringActive.set (true);

    // 2 x 48,000 samples must be exceeded while playing.
    for (int block = 0; block < 187; ++block)
        instance.run (512);
    EXPECT_FALSE (instance.processor->isTriggerNotificationShown (true)) << "95,744 samples";
    instance.run (512);
    instance.run (512);
    EXPECT_TRUE (instance.processor->isTriggerNotificationShown (true));
    EXPECT_FALSE (instance.processor->isTriggerNotificationShown (false)) << "audio triggering is off";

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
    instance.run (512, midi);
    EXPECT_FALSE (instance.processor->isTriggerNotificationShown (true));
    instance.processor->setPlayHead (nullptr);
}

TEST (AudioProcessorTest, WhileAnEditorShowsTheSpectrumASineLandsInItsBinWithAQuarterOfItsAmplitude)
{
    Instance instance;
    auto& state = instance.audio();
    showOnlyVolume (state);
    // Fully dry bands: the Volume module passes the sine whatever its lanes play.
    for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
        state.volume.getBand (band)->mix.set (0.0f);
    state.getMetaData().editorOpen.set (true);

    // Bin 64 of 2,048 at 48 kHz is 1,500 Hz; the periodic Hann window halves the bin's magnitude of A / 2.
    constexpr int bin = 64;
    // The first frames start in silence; the display falls by a fifth per frame, so their traces fade out.
    int sample = 0;
    for (int block = 0; block < 64; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        for (int i = 0; i < 512; ++i, ++sample)
            for (int channel = 0; channel < 2; ++channel)
                buffer.setSample (
                    channel,
                    i,
                    static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * bin * sample / 2048.0)));
        juce::MidiBuffer midi;
        instance.processor->processBlock (buffer, midi);
    }

    auto& shared = *instance.processor->getServiceProvider().getService<SharedObjects> (ServiceDomain::shared);
    ASSERT_EQ (shared.getSpectrumSize(), 2048);
    const auto* spectrum = shared.getSpectrum();
    EXPECT_NEAR (spectrum[bin], 0.25f, 0.005f);
    EXPECT_NEAR (spectrum[bin + 1], 0.125f, 0.005f) << "the Hann window's neighbouring bin";
    EXPECT_LT (spectrum[bin + 8], 0.001f);

    // Without an open editor nothing is analysed.
    state.getMetaData().editorOpen.set (false);
    std::fill_n (shared.getSpectrum(), 1024, 0.0f);
    instance.run (4096);
    EXPECT_EQ (spectrum[bin], 0.0f);
}

TEST (AudioProcessorTest, WhileAnEditorIsOpenTheSelectedLanesOscillatorIsPublished)
{
    Instance instance;
    auto& state = instance.audio();
    showOnlyVolume (state);
    auto& shared = *instance.processor->getServiceProvider().getService<SharedObjects> (ServiceDomain::shared);

    instance.run (512);
    EXPECT_EQ (shared.publishedRate, 0.0f) << "no editor";

    state.getMetaData().editorOpen.set (true);
    instance.run (512);
    const auto& lfo = *instance.processor->getServiceProvider()
                           .getService<Flexers> (ServiceDomain::shared)
                           ->get (VolumeFlexerId)
                           ->getSections()[0]
                           ->bands[1]
                           .lfo;
    EXPECT_GT (shared.publishedRate, 0.0f);
    EXPECT_FLOAT_EQ (shared.publishedRate, static_cast<float> (lfo.getOsc().getFrequency()));
    EXPECT_FLOAT_EQ (shared.publishedPosition, static_cast<float> (lfo.getOsc().getPhase()));
}

namespace
{
/** The product whose start-up document is a user's own (the given bytes). */
class CustomStartupFactory : public MemoryPreferencesFactory
{
public:
    CustomStartupFactory (std::shared_ptr<CoreMemoryPreferenceStore> store, const juce::MemoryBlock& document)
        : MemoryPreferencesFactory (std::move (store))
        , m_document (document)
    {
    }

    void createBaseServices() override
    {
        MemoryPreferencesFactory::createBaseServices();
        PluginStateLoader::Source source;
        source.data = m_document.getData();
        source.size = static_cast<int> (m_document.getSize());
        getService<PluginStateTransmitter> (ServiceDomain::shared)->setCustomDefaultSource (source);
    }

private:
    juce::MemoryBlock m_document;
};
} // namespace

TEST (AudioProcessorTest, AUsersStartUpDocumentSetsTheHostValuesButTheDefaultsStayTheProducts)
{
    // A document with a changed master mix and a stepped value changed, saved as the user's start-up document.
    juce::MemoryBlock document;
    float builtInMix = 0.0f;
    float builtInBypass = 0.0f;
    {
        Instance instance;
        builtInMix = instance.findParameter ("Master Mix")->getDefaultValue();
        builtInBypass = instance.findParameter ("Bypass")->getDefaultValue();
        instance.message().masterMix.set (0.3f, StateUpdateContext::make (StateUpdateContext::userEdit));
        instance.message().bypassed.set (true, StateUpdateContext::make (StateUpdateContext::userEdit));
        instance.processor->getStateInformation (document);
    }
    ASSERT_NE (builtInMix, 0.3f);

    auto store = std::make_shared<CoreMemoryPreferenceStore>();
    TestableProcessor processor (std::make_unique<CustomStartupFactory> (store, document));
    juce::AudioProcessorParameter* mix = nullptr;
    juce::AudioProcessorParameter* bypass = nullptr;
    for (auto* parameter : processor.getParameters())
    {
        if (parameter->getName (128) == "Master Mix")
            mix = parameter;
        if (parameter->getName (128) == "Bypass")
            bypass = parameter;
    }
    ASSERT_NE (mix, nullptr);
    ASSERT_NE (bypass, nullptr);
    EXPECT_FLOAT_EQ (mix->getValue(), 0.3f) << "the start-up document's value";
    EXPECT_FLOAT_EQ (bypass->getValue(), 1.0f) << "the start-up document's value";
    EXPECT_FLOAT_EQ (mix->getDefaultValue(), builtInMix) << "the product's default";
    EXPECT_FLOAT_EQ (bypass->getDefaultValue(), builtInBypass) << "the product's default";
}

TEST (AudioProcessorTest, TheConstantBaseLatencyPreferenceLeavesTheDocumentUnchanged)
{
    Instance off ("N");
    off.processor->timerCallback();
    EXPECT_FALSE (off.message().useConstantBaseLatency.getValue());
    EXPECT_FALSE (off.message().getMetaData().pluginStateDirty.getValue());
}

TEST (AudioProcessorTest, APreparationAtANewRateFromAHostThreadTellsThatRatesLatencyBeforeItReturns)
{
    // Under VST3 the block leaves the host to hear of a new latency from the tick's report thread; a preparation tells
    // it inside the host's call, since the host reads it once the call returns and lines the track up by it from the
    // first block on. The Pitch module's latency follows the rate.
    struct Case
    {
        double from, to;
    };
    for (const auto& c : { Case{ 44100.0, 96000.0 }, Case{ 96000.0, 48000.0 }, Case{ 48000.0, 44100.0 } })
    {
        SCOPED_TRACE (juce::String (c.from) + " to " + juce::String (c.to));
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_VST3;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
        Instance instance ({}, c.from);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
        auto& processor = *instance.processor;
        ProductTestInstance::showOnly (instance.message(), PitchFlexerId);
        for (int block = 0; block < 4; ++block)
            instance.run (512);
        TestSupport::runMessageLoopUntil ([&]
                                          { return processor.getLatencySamples() == processor.getRequestedLatency(); });
        const int before = processor.getLatencySamples();
        ASSERT_EQ (before, processor.getRequestedLatency());

        int told = -1;
        std::thread host (
            [&]
            {
                processor.setRateAndBufferSizeDetails (c.to, 512);
                processor.prepareToPlay (c.to, 512);
                told = processor.getLatencySamples();
            });
        host.join();
        EXPECT_NE (told, before);
        for (int block = 0; block < 4; ++block)
            instance.run (512);
        EXPECT_EQ (told, processor.getRequestedLatency()) << "the latency the blocks play at";
    }
}
