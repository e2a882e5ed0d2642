#include "engine/MidiPortsProcessor.h"

#include "support/core/CoreSharedServices.h"
#include "support/engine/FakeMidiDeviceList.h"
#include "ui/texts/TextSource.h"
#include "ui/texts/Texts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
struct MidiPorts : ::testing::Test
{
    CoreSharedServices services;
    std::shared_ptr<FakeMidiDeviceList> devices = std::make_shared<FakeMidiDeviceList>();
    SimpleStateModel<int> inDevice{ 0 };
    SimpleStateModel<int> inChannel{ 0 };
    std::unique_ptr<MidiPortsProcessor> ports;

    void SetUp() override
    {
        // The product loads the compiled-in texts when its first instance starts.
        if (! texts().isLoaded())
            texts().initialise ({ TextSource::internal, {} }, false);
        devices->addInput ("Keys", "id-keys");
        devices->addInput ("Pads", "id-pads");
    }

    void build()
    {
        ports = std::make_unique<MidiPortsProcessor> (services.provider, devices);
        ports->setInputCallback (std::make_unique<MidiInputCallback>());
        ports->addMidiInStates (inDevice, inChannel);
    }

    /** Opens on the message thread what the states chose since. */
    void apply() { ports->applyPendingDeviceChoices(); }

    std::vector<juce::String> errors()
    {
        services.drain();
        return services.errors->texts;
    }

    static juce::MidiBuffer hostMidi()
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 17);
        return midi;
    }

    static std::vector<std::pair<int, juce::MidiMessage>> eventsOf (const juce::MidiBuffer& midi)
    {
        std::vector<std::pair<int, juce::MidiMessage>> events;
        for (const auto metadata : midi)
            events.emplace_back (metadata.samplePosition, metadata.getMessage());
        return events;
    }
};
} // namespace

TEST_F (MidiPorts, HostMidiPassesUnchangedWhenNoDeviceIsChosen)
{
    inChannel.set (5);
    build();

    auto midi = hostMidi();
    ports->takeDeviceInput (midi);
    ports->dropDeviceInput (midi);

    const auto events = eventsOf (midi);
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].first, 17);
    EXPECT_EQ (events[0].second.getChannel(), 1);
    EXPECT_TRUE (ports->isMidiInFromHost());
    EXPECT_TRUE (ports->isMidiInDeviceValid());
    EXPECT_TRUE (devices->openedInputs.empty());
    EXPECT_TRUE (errors().empty());
}

TEST_F (MidiPorts, ChosenDeviceReplacesHostMidiInTheNextBlockAtPositionZero)
{
    inDevice.set (2);
    build();

    ASSERT_NE (devices->lastInput(), nullptr);
    EXPECT_EQ (devices->lastInput()->identifier, "id-pads");
    EXPECT_TRUE (devices->lastInput()->running);
    EXPECT_FALSE (ports->isMidiInFromHost());

    devices->play (juce::MidiMessage::noteOn (3, 64, (juce::uint8) 90));
    devices->play (juce::MidiMessage::controllerEvent (3, 7, 10));

    auto midi = hostMidi();
    ports->takeDeviceInput (midi);
    const auto events = eventsOf (midi);
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].first, 0);
    EXPECT_TRUE (events[0].second.isNoteOn());
    EXPECT_EQ (events[0].second.getNoteNumber(), 64);
    EXPECT_EQ (events[1].first, 0);
    EXPECT_TRUE (events[1].second.isController());

    // Delivered once: the following block has nothing, and the device's MIDI never reaches the host.
    auto next = hostMidi();
    ports->takeDeviceInput (next);
    EXPECT_TRUE (next.isEmpty());

    ports->dropDeviceInput (midi);
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_TRUE (errors().empty());
}

TEST_F (MidiPorts, DeviceThatCannotBeOpenedPostsOneErrorAndSilencesMidi)
{
    struct Case
    {
        const char* name;
        int value;
        bool refuse;
    };
    for (const auto& c :
         { Case{ "past the list", 5, false }, Case{ "negative", -1, false }, Case{ "refused by the system", 1, true } })
    {
        SCOPED_TRACE (c.name);
        services.errors->texts.clear();
        devices->refusedIdentifiers.clear();
        if (c.refuse)
            devices->refusedIdentifiers.add ("id-keys");
        inDevice.set (c.value);
        build();

        EXPECT_FALSE (ports->isMidiInFromHost());
        EXPECT_FALSE (ports->isMidiInDeviceValid());

        auto midi = hostMidi();
        ports->takeDeviceInput (midi);
        EXPECT_TRUE (midi.isEmpty());

        const auto posted = errors();
        ASSERT_EQ (posted.size(), 1u);
        EXPECT_EQ (posted[0], texts().errorMidiOpenDeviceFailed.value);
        EXPECT_TRUE (posted[0].isNotEmpty());
        ports.reset();
        inDevice.set (0);
    }
}

TEST_F (MidiPorts, ChannelFilterKeepsOnlyItsChannel)
{
    inDevice.set (1);
    inChannel.set (5);
    build();

    devices->play (juce::MidiMessage::noteOn (5, 60, (juce::uint8) 100));
    devices->play (juce::MidiMessage::noteOn (6, 61, (juce::uint8) 100));
    devices->play (juce::MidiMessage::midiClock());
    devices->play (juce::MidiMessage::controllerEvent (5, 1, 3));

    juce::MidiBuffer midi;
    ports->takeDeviceInput (midi);
    auto events = eventsOf (midi);
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].second.getNoteNumber(), 60);
    EXPECT_TRUE (events[1].second.isController());

    // Channel 0 passes everything, a value outside 0 to 16 passes nothing.
    inChannel.set (0);
    devices->play (juce::MidiMessage::noteOn (6, 61, (juce::uint8) 100));
    devices->play (juce::MidiMessage::midiClock());
    ports->takeDeviceInput (midi);
    EXPECT_EQ (eventsOf (midi).size(), 2u);

    inChannel.set (17);
    devices->play (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100));
    ports->takeDeviceInput (midi);
    EXPECT_TRUE (midi.isEmpty());
}

TEST_F (MidiPorts, ForcedBroadcastOfTheSameDeviceReopensIt)
{
    inDevice.set (1);
    build();
    ASSERT_EQ (devices->openedInputs.size(), 1u);

    inDevice.set (1); // unchanged: nothing happens
    apply();
    EXPECT_EQ (devices->openedInputs.size(), 1u);

    inDevice.set (1, StateUpdateContext::make (StateUpdateContext::forced));
    EXPECT_EQ (devices->openedInputs.size(), 1u) << "opened on the message thread, not where the state changed";
    apply();
    ASSERT_EQ (devices->openedInputs.size(), 2u);
    EXPECT_FALSE (devices->openedInputs[0]->open);
    EXPECT_TRUE (devices->openedInputs[1]->open);
    EXPECT_TRUE (devices->openedInputs[1]->running);

    // Back to the host closes the device without an error.
    inDevice.set (0);
    apply();
    EXPECT_FALSE (devices->openedInputs[1]->open);
    EXPECT_TRUE (ports->isMidiInFromHost());
    EXPECT_TRUE (errors().empty());
}

TEST_F (MidiPorts, NamesAreTakenAtConstruction)
{
    build();
    EXPECT_EQ (ports->getMidiInDeviceNames(), juce::StringArray ({ "Keys", "Pads" }));
    EXPECT_TRUE (ports->getMidiOutDeviceNames().isEmpty());
}

TEST_F (MidiPorts, OutputGoesToTheHostUnlessADeviceIsOpen)
{
    devices->addOutput ("Synth", "id-synth");
    SimpleStateModel<int> outDevice{ 0 };
    SimpleStateModel<int> outChannel{ 3 };
    build();
    ports->addMidiOutStates (outDevice, outChannel);
    EXPECT_EQ (ports->getMidiOutChannel(), 3);

    juce::MidiBuffer midi;
    ports->sendMidiMessage (midi, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1), 9);
    ASSERT_EQ (eventsOf (midi).size(), 1u);
    EXPECT_EQ (eventsOf (midi)[0].first, 9);

    outDevice.set (1);
    apply();
    midi.clear();
    ports->sendMidiMessage (midi, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1), 9);
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_EQ (devices->sentToOutput.size(), 1u);

    outDevice.set (4); // no such output: dropped, error posted
    apply();
    ports->sendMidiMessage (midi, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1), 9);
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_EQ (devices->sentToOutput.size(), 1u);
    EXPECT_FALSE (ports->isMidiOutDeviceValid());
    EXPECT_EQ (errors().size(), 1u);
}

// A MIDI thread appending while the audio thread takes blocks: every message arrives exactly once.
TEST (MidiInputCallbackHandOver, EveryMessageIsDeliveredExactlyOnceUnderConcurrency)
{
    MidiInputCallback callback;
    callback.setChannel (0);
    constexpr int total = 20000;

    std::atomic<bool> done{ false };
    std::thread midiThread (
        [&callback, &done]
        {
            for (int i = 0; i < total; ++i)
                callback.handleIncomingMidiMessage (nullptr,
                                                    juce::MidiMessage::controllerEvent (1, i % 128, (i / 128) % 128));
            done = true;
        });

    std::vector<int> seen;
    seen.reserve (total);
    auto collect = [&seen, &callback]
    {
        for (const auto metadata : callback.swapBuffers())
        {
            const auto message = metadata.getMessage();
            seen.push_back (message.getControllerValue() * 128 + message.getControllerNumber());
        }
    };
    while (! done)
        collect();
    midiThread.join();
    collect();

    ASSERT_EQ ((int) seen.size(), total);
    for (int i = 0; i < total; ++i)
        ASSERT_EQ (seen[(size_t) i], i % (128 * 128)) << "message " << i;
}

// The system's own list (ALSA through JUCE) works without a sound server: a value past its end fails cleanly.
TEST (MidiPortsSystemDevices, SystemListNamesItsDevicesAndRefusesAValuePastTheEnd)
{
    if (! texts().isLoaded())
        texts().initialise ({ TextSource::internal, {} }, false);

    CoreSharedServices services;
    SimpleStateModel<int> device{ 0 };
    SimpleStateModel<int> channel{ 0 };
    MidiPortsProcessor ports (services.provider);
    ports.setInputCallback (std::make_unique<MidiInputCallback>());
    ports.addMidiInStates (device, channel);

    const auto available = juce::MidiInput::getAvailableDevices();
    EXPECT_EQ (ports.getMidiInDeviceNames().size(), available.size());
    EXPECT_TRUE (ports.isMidiInFromHost());

    device.set (available.size() + 1);
    ports.applyPendingDeviceChoices();
    EXPECT_FALSE (ports.isMidiInDeviceValid());
    services.drain();
    EXPECT_EQ (services.errors->texts.size(), 1u);

    device.set (0);
    EXPECT_TRUE (ports.isMidiInFromHost());
}
