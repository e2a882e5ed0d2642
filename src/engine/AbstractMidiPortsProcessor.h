#pragma once

#include "core/Service.h"
#include "state/SimpleStateModel.h"

/** Where the plug-in's MIDI comes from and goes to: the host or a MIDI device of the computer.
    Registered in the audio domain under "AbstractMidiPortsProcessor"; its users know only this interface.
*/
class AbstractMidiPortsProcessor : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (AbstractMidiPortsProcessor)

    ~AbstractMidiPortsProcessor() override = default;

    /** Audio thread, at the start of every host block: puts a device's messages in place of the host's. */
    virtual void takeDeviceInput (juce::MidiBuffer& midi) noexcept = 0;

    /** Audio thread, once the block's input has been read and before the chunks add the plug-in's own notes: keeps
        a device's messages out of the plug-in's MIDI output. */
    virtual void dropDeviceInput (juce::MidiBuffer& midi) noexcept = 0;

    /** Follows an input device value (0 the host, n the n-th system device) and a channel value
        (0 every channel, 1 to 16 one channel); both are applied at once and on every broadcast. */
    virtual void addMidiInStates (SimpleStateModel<int>& device, SimpleStateModel<int>& channel) = 0;

    /** The same for the output device and channel. */
    virtual void addMidiOutStates (SimpleStateModel<int>& device, SimpleStateModel<int>& channel) = 0;

    /** Opens the devices chosen since the last call (a choice made where the audio side changes is only recorded
        there). Message thread: the processor's timer calls it on every tick. */
    virtual void applyPendingDeviceChoices() = 0;

    virtual juce::StringArray getMidiInDeviceNames() const = 0;
    virtual juce::StringArray getMidiOutDeviceNames() const = 0;

    /** Sends a message to the host's MIDI buffer, or at once to an open output device. */
    virtual void sendMidiMessage (juce::MidiBuffer& midi, const juce::MidiMessage& message, int samplePosition) = 0;

    virtual bool isMidiInFromHost() const noexcept = 0;
    virtual bool isMidiOutToHost() const noexcept = 0;

    /** False exactly when a device was chosen but is not open. */
    virtual bool isMidiInDeviceValid() const noexcept = 0;
    virtual bool isMidiOutDeviceValid() const noexcept = 0;

    virtual int getMidiOutChannel() const noexcept = 0;
};
