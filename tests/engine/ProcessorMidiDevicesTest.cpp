#include "support/MessageLoop.h"
#include "support/engine/FakeMidiDeviceList.h"
#include "support/engine/ProductTestInstance.h"

#include "engine/AbstractMidiPortsProcessor.h"

#include "model/AllFlexerStates.h"
#include "model/FlexerLfoState.h"
#include "model/FlexerSectionState.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
/** The product with a fake list of two MIDI inputs in place of the system's. */
class FakeMidiFactory : public MemoryPreferencesFactory
{
public:
    FakeMidiFactory (std::shared_ptr<CoreMemoryPreferenceStore> store, std::shared_ptr<FakeMidiDeviceList> devices)
        : MemoryPreferencesFactory (std::move (store))
        , m_devices (std::move (devices))
    {
    }

    std::shared_ptr<AbstractMidiDeviceList> createMidiDeviceList() override { return m_devices; }

private:
    std::shared_ptr<FakeMidiDeviceList> m_devices;
};

struct DeviceInstance
{
    DeviceInstance()
    {
        devices->addInput ("Keys", "keys-id");
        devices->addInput ("Pads", "pads-id");
        processor = std::make_unique<TestableProcessor> (std::make_unique<FakeMidiFactory> (store, devices));
        processor->setRateAndBufferSizeDetails (48000.0, 512);
        processor->prepareToPlay (48000.0, 512);

        auto& state = processor->getAudioState();
        ProductTestInstance::showOnly (state, VolumeFlexerId);
        state.getFlexerState (VolumeFlexerId)->split.selectedBand.set (Defs::Band::mid);
        state.volume.getBand (Defs::Band::mid)->getSection (0)->lfo.triggerSource.set (LfoTriggerSource::Midi);
        counter = state.triggerIndicator.createFunctionListener ([this] { ++triggers; });
    }

    /** Runs one block whose host MIDI holds one note-on on channel 1 at sample 100. */
    juce::MidiBuffer runWithHostNote()
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 100);
        processor->processBlock (buffer, midi);
        return midi;
    }

    /** Lets the message thread open or close what the audio side chose (the processor's timer does at its next
        tick) until `done` holds. */
    static void runMessageThreadUntil (const std::function<bool()>& done)
    {
        EXPECT_TRUE (TestSupport::runMessageLoopUntil (done));
    }

    std::shared_ptr<CoreMemoryPreferenceStore> store = std::make_shared<CoreMemoryPreferenceStore>();
    std::shared_ptr<FakeMidiDeviceList> devices = std::make_shared<FakeMidiDeviceList>();
    std::unique_ptr<TestableProcessor> processor;
    int triggers = 0;
    std::unique_ptr<StateModel::Broadcaster::Listener> counter;
};
} // namespace

TEST (ProcessorMidiDevices, AChosenDeviceIsOpenedAndItsNotesReplaceTheHostsMidi)
{
    DeviceInstance instance;
    auto& midi = instance.processor->getAudioState().midi;
    EXPECT_TRUE (instance.devices->openedInputs.empty()) << "the host's MIDI at first";
    instance.runWithHostNote();
    EXPECT_EQ (instance.triggers, 1) << "the host's note triggers";

    midi.inChannel.set (0);
    midi.inDevice.set (2);
    // A restore changes the audio side on the audio thread: the device is opened (a scan, allocations) only on the
    // message thread, and the host's MIDI is no longer taken meanwhile.
    EXPECT_TRUE (instance.devices->openedInputs.empty()) << "not opened where the audio side changed";
    EXPECT_FALSE (instance.processor->getReferences().midiPorts->isMidiInFromHost());
    instance.runMessageThreadUntil ([&instance] { return instance.devices->lastInput() != nullptr; });
    auto* input = instance.devices->lastInput();
    ASSERT_NE (input, nullptr);
    EXPECT_EQ (input->identifier, "pads-id");
    EXPECT_TRUE (input->running);

    // The host's note is dropped; the device's note arrives at the start of the next block.
    instance.triggers = 0;
    auto output = instance.runWithHostNote();
    EXPECT_EQ (instance.triggers, 0);
    EXPECT_TRUE (output.isEmpty()) << "a device's MIDI never reaches the host";
    instance.devices->play (juce::MidiMessage::noteOn (3, 64, (juce::uint8) 90));
    instance.runWithHostNote();
    EXPECT_EQ (instance.triggers, 1);

    // Back to the host: the host's MIDI at once, the device closes on the message thread.
    midi.inDevice.set (0);
    EXPECT_TRUE (instance.processor->getReferences().midiPorts->isMidiInFromHost());
    instance.runMessageThreadUntil ([input] { return ! input->open; });
    EXPECT_FALSE (input->open);
    instance.triggers = 0;
    instance.runWithHostNote();
    EXPECT_EQ (instance.triggers, 1);
}

TEST (ProcessorMidiDevices, TheAudioTriggersNotesReachTheHostAlsoWhileADeviceFeedsTheInput)
{
    DeviceInstance instance;
    auto& state = instance.processor->getAudioState();
    state.audioTriggering.midiOutNote.set (61); // note 60
    auto& lfo = state.volume.getBand (Defs::Band::mid)->getSection (0)->lfo;
    lfo.triggerMode.set (LfoTriggerMode::Loop);
    lfo.triggerSource.set (LfoTriggerSource::Audio);
    ASSERT_TRUE (state.audioTriggering.active.getValue());
    state.midi.inDevice.set (2);
    instance.runMessageThreadUntil ([&instance] { return instance.devices->lastInput() != nullptr; });
    ASSERT_NE (instance.devices->lastInput(), nullptr);
    instance.devices->play (juce::MidiMessage::noteOn (3, 64, (juce::uint8) 90));

    int notes = 0;
    int deviceNotes = 0;
    for (int block = 0; block < 40; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, (i % 256) < 16 ? 0.8f : 0.0f);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100), 100);
        instance.processor->processBlock (buffer, midi);
        for (const auto metadata : midi)
        {
            const auto message = metadata.getMessage();
            if (message.isNoteOn() && message.getNoteNumber() == 60)
                ++notes;
            else if (message.isNoteOff() && message.getNoteNumber() == 60)
                continue;
            else
                ++deviceNotes;
        }
    }
    EXPECT_GT (notes, 0) << "the audio trigger's notes";
    EXPECT_EQ (deviceNotes, 0) << "neither the device's nor the host's own notes";
}
