#pragma once

#include "dsp/AudioNode.h"
#include "engine/AbstractMidiDeviceList.h"
#include "engine/AbstractMidiPortsProcessor.h"
#include "engine/MidiInputCallback.h"
#include "state/StateListener.h"

class EventFactory;

/** Chooses the source of the plug-in's MIDI: the host's block MIDI, or one MIDI input device opened by the
    plug-in and filtered by channel. A device's messages replace the host's MIDI at the start of each block, so
    everything downstream reads one buffer.

    Device and channel changes run on the thread that changes the audio-side state (the audio thread while it
    drains its queue, or the message thread doing that work); the block operations run on the audio thread.
*/
class MidiPortsProcessor : public AudioNode, public AbstractMidiPortsProcessor
{
public:
    /** Reads the device names once. A null device list means the system's (through JUCE). */
    explicit MidiPortsProcessor (const ServiceProvider& services, std::shared_ptr<AbstractMidiDeviceList> devices = {});
    ~MidiPortsProcessor() override;

    /** Takes over the callback that receives the input device's messages; an earlier one is deleted. */
    void setInputCallback (std::unique_ptr<MidiInputCallback> callback);
    MidiInputCallback* getInputCallback() const noexcept { return m_inputCallback.get(); }

    void takeDeviceInput (juce::MidiBuffer& midi) noexcept override;
    void dropDeviceInput (juce::MidiBuffer& midi) noexcept override;
    void addMidiInStates (SimpleStateModel<int>& device, SimpleStateModel<int>& channel) override;
    void addMidiOutStates (SimpleStateModel<int>& device, SimpleStateModel<int>& channel) override;
    juce::StringArray getMidiInDeviceNames() const override { return m_inDeviceNames; }
    juce::StringArray getMidiOutDeviceNames() const override { return m_outDeviceNames; }
    void sendMidiMessage (juce::MidiBuffer& midi, const juce::MidiMessage& message, int samplePosition) override;
    bool isMidiInFromHost() const noexcept override;
    bool isMidiOutToHost() const noexcept override;
    bool isMidiInDeviceValid() const noexcept override;
    bool isMidiOutDeviceValid() const noexcept override;
    int getMidiOutChannel() const noexcept override { return m_outChannel; }

    /** Opens input device n (0 the host); a device that cannot be opened posts "errorMidiOpenDeviceFailed". */
    void selectMidiInDevice (int n);

    /** Opens output device n (0 the host), with the same error. */
    void selectMidiOutDevice (int n);

private:
    void postOpenFailed();

    std::shared_ptr<AbstractMidiDeviceList> m_devices;
    EventFactory* m_eventFactory = nullptr;
    std::unique_ptr<MidiInputCallback> m_inputCallback;
    juce::StringArray m_inDeviceNames;
    juce::StringArray m_outDeviceNames;
    int m_inDeviceIndex = 0;
    std::unique_ptr<AbstractMidiInputDevice> m_midiInput;
    int m_outDeviceIndex = 0;
    std::unique_ptr<AbstractMidiOutputDevice> m_midiOutput;
    int m_outChannel = 0;
    std::vector<std::unique_ptr<StateListener>> m_listeners;
};
