#pragma once

#include "dsp/AudioNode.h"
#include "engine/AbstractMidiDeviceList.h"
#include "engine/AbstractMidiPortsProcessor.h"
#include "engine/MidiInputCallback.h"
#include "state/StateListener.h"

#include <atomic>

class EventFactory;

/** Chooses the source of the plug-in's MIDI: the host's block MIDI, or one MIDI input device opened by the
    plug-in and filtered by channel. A device's messages replace the host's MIDI at the start of each block, so
    everything downstream reads one buffer.

    Channel changes apply on the thread that changes the audio-side state. Opening a device scans the system's
    list and allocates, so a device choice that changes there (a host restore drains on the audio thread) is only
    recorded: the device opens on the message thread at the processor's next tick (`applyPendingDeviceChoices`),
    and until it has, MIDI comes from neither the host nor the old device. Recording posts nothing: a host restore
    that repeats the choices costs the audio thread no message, lock or system call. The block operations run on the
    audio thread; they reach the output device only through a lock they never wait for.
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
    int getMidiOutChannel() const noexcept override { return m_outChannel.load(); }

    /** Opens input device n (0 the host); a device that cannot be opened posts "errorMidiOpenDeviceFailed".
        Message thread. */
    void selectMidiInDevice (int n);

    /** Opens output device n (0 the host), with the same error. Message thread. */
    void selectMidiOutDevice (int n);

    /** Opens the devices chosen since the last call, the latest choice of each kind; a forced broadcast of the same
        choice reopens it. Message thread. */
    void applyPendingDeviceChoices() override;

private:
    void postOpenFailed();

    std::shared_ptr<AbstractMidiDeviceList> m_devices;
    EventFactory* m_eventFactory = nullptr;
    std::unique_ptr<MidiInputCallback> m_inputCallback;
    juce::StringArray m_inDeviceNames;
    juce::StringArray m_outDeviceNames;
    // The chosen device numbers (set where the state changes) and whether a device is open (set on the message
    // thread); the audio thread reads them.
    std::atomic<int> m_inDeviceIndex{ 0 };
    std::atomic<int> m_outDeviceIndex{ 0 };
    std::atomic<bool> m_inputOpen{ false };
    std::atomic<bool> m_outputOpen{ false };
    // The choices the message thread opens next.
    std::atomic<int> m_requestedIn{ 0 };
    std::atomic<int> m_requestedOut{ 0 };
    std::atomic<bool> m_inPending{ false };
    std::atomic<bool> m_outPending{ false };
    std::unique_ptr<AbstractMidiInputDevice> m_midiInput;
    std::unique_ptr<AbstractMidiOutputDevice> m_midiOutput;
    // Held by the message thread while it swaps the output device; the audio thread only tries it.
    juce::SpinLock m_outputLock;
    std::atomic<int> m_outChannel{ 0 };
    std::vector<std::unique_ptr<StateListener>> m_listeners;
};
