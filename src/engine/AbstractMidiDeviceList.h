#pragma once

#include "core/JuceHeaders.h"

#include <memory>

/** An opened MIDI input device: started and stopped by its owner, closed when deleted. */
class AbstractMidiInputDevice
{
public:
    virtual ~AbstractMidiInputDevice() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

/** An opened MIDI output device: sends each message at once, closed when deleted. */
class AbstractMidiOutputDevice
{
public:
    virtual ~AbstractMidiOutputDevice() = default;
    virtual void sendMessageNow (const juce::MidiMessage& message) = 0;
};

/** The computer's MIDI devices: the current lists of inputs and outputs and opening one by identifier.

    The plug-in reaches the system's MIDI only through this interface, so that another implementation
    (one without a sound server) can stand in for it. Any thread; the lists are read afresh on every call.
*/
class AbstractMidiDeviceList
{
public:
    virtual ~AbstractMidiDeviceList() = default;

    virtual juce::Array<juce::MidiDeviceInfo> getInputDevices() const = 0;
    virtual juce::Array<juce::MidiDeviceInfo> getOutputDevices() const = 0;

    /** Opens the input with the identifier, delivering to callback once started; null when it cannot. */
    virtual std::unique_ptr<AbstractMidiInputDevice> openInput (const juce::String& identifier,
                                                                juce::MidiInputCallback* callback) = 0;

    /** Opens the output with the identifier; null when it cannot. */
    virtual std::unique_ptr<AbstractMidiOutputDevice> openOutput (const juce::String& identifier) = 0;
};
