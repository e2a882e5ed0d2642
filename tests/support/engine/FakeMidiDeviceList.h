#pragma once

#include "engine/AbstractMidiDeviceList.h"

#include <vector>

/** A MIDI device list without a sound server: the test names the devices, sees which are open and running,
    and plays messages into an open input as the system's MIDI thread would. */
class FakeMidiDeviceList : public AbstractMidiDeviceList
{
public:
    struct OpenInput
    {
        juce::String identifier;
        juce::MidiInputCallback* callback = nullptr;
        bool running = false;
        bool open = true;
    };

    juce::Array<juce::MidiDeviceInfo> inputs;
    juce::Array<juce::MidiDeviceInfo> outputs;
    juce::StringArray refusedIdentifiers;
    std::vector<std::shared_ptr<OpenInput>> openedInputs; ///< every open call, oldest first
    std::vector<juce::MidiMessage> sentToOutput;

    void addInput (const juce::String& name, const juce::String& identifier) { inputs.add ({ name, identifier }); }
    void addOutput (const juce::String& name, const juce::String& identifier) { outputs.add ({ name, identifier }); }

    juce::Array<juce::MidiDeviceInfo> getInputDevices() const override { return inputs; }
    juce::Array<juce::MidiDeviceInfo> getOutputDevices() const override { return outputs; }

    /** The input opened last, or null. */
    OpenInput* lastInput() const { return openedInputs.empty() ? nullptr : openedInputs.back().get(); }

    /** Delivers a message through the last opened input when it is open and running. */
    void play (const juce::MidiMessage& message)
    {
        if (auto* input = lastInput(); input != nullptr && input->open && input->running)
            input->callback->handleIncomingMidiMessage (nullptr, message);
    }

    std::unique_ptr<AbstractMidiInputDevice> openInput (const juce::String& identifier,
                                                        juce::MidiInputCallback* callback) override
    {
        if (refusedIdentifiers.contains (identifier))
            return {};
        auto record = std::make_shared<OpenInput>();
        record->identifier = identifier;
        record->callback = callback;
        openedInputs.push_back (record);
        return std::make_unique<Input> (record);
    }

    std::unique_ptr<AbstractMidiOutputDevice> openOutput (const juce::String& identifier) override
    {
        if (refusedIdentifiers.contains (identifier))
            return {};
        return std::make_unique<Output> (*this);
    }

private:
    struct Input : AbstractMidiInputDevice
    {
        explicit Input (std::shared_ptr<OpenInput> r)
            : record (std::move (r))
        {
        }
        ~Input() override { record->open = false; }
        void start() override { record->running = true; }
        void stop() override { record->running = false; }
        std::shared_ptr<OpenInput> record;
    };

    struct Output : AbstractMidiOutputDevice
    {
        explicit Output (FakeMidiDeviceList& o)
            : owner (o)
        {
        }
        void sendMessageNow (const juce::MidiMessage& message) override { owner.sentToOutput.push_back (message); }
        FakeMidiDeviceList& owner;
    };
};
