#include "engine/MidiPortsProcessor.h"

#include "core/EventFactory.h"
#include "engine/JuceMidiDeviceList.h"
#include "ui/texts/Texts.h"

namespace
{
juce::StringArray namesOf (const juce::Array<juce::MidiDeviceInfo>& devices)
{
    juce::StringArray names;
    for (const auto& device : devices)
        names.add (device.name);
    return names;
}

/** The identifier of the device at position n - 1, or empty when n names none (n <= 0 included). */
juce::String identifierAt (const juce::Array<juce::MidiDeviceInfo>& devices, int n)
{
    const auto index = static_cast<unsigned> (n - 1);
    if (n >= 1 && index < static_cast<unsigned> (devices.size()))
        return devices.getReference ((int) index).identifier;
    return {};
}
} // namespace

MidiPortsProcessor::MidiPortsProcessor (const ServiceProvider& services,
                                        std::shared_ptr<AbstractMidiDeviceList> devices)
    : AudioNode (services)
    , m_devices (devices != nullptr ? std::move (devices) : std::make_shared<JuceMidiDeviceList>())
{
    m_eventFactory = services.findService<EventFactory> (ServiceDomain::shared);
    m_inDeviceNames = namesOf (m_devices->getInputDevices());
    m_outDeviceNames = namesOf (m_devices->getOutputDevices());
}

MidiPortsProcessor::~MidiPortsProcessor()
{
    // The device is stopped first, so no message arrives while the rest is torn down.
    if (m_midiInput != nullptr)
        m_midiInput->stop();

    while (! m_listeners.empty())
        m_listeners.pop_back();

    m_midiOutput.reset();
    m_midiInput.reset();
    m_inputCallback.reset();
}

void MidiPortsProcessor::setInputCallback (std::unique_ptr<MidiInputCallback> callback)
{
    m_inputCallback = std::move (callback);
}

void MidiPortsProcessor::addMidiInStates (SimpleStateModel<int>& device, SimpleStateModel<int>& channel)
{
    // Later choices only record themselves here (any thread, the audio thread included) and open on the message
    // thread at its next tick; a forced broadcast of the same choice reopens the device there too.
    m_listeners.push_back (device.createSimpleListener (
        [this] (const int& value)
        {
            m_requestedIn = value;
            m_inDeviceIndex = value;
            m_inputOpen = false;
            m_inPending = true;
        }));
    selectMidiInDevice (device.getValue());

    auto applyChannel = [this] (const int& value)
    {
        if (m_inputCallback != nullptr)
            m_inputCallback->setChannel (value);
    };
    m_listeners.push_back (channel.createSimpleListener (applyChannel));
    applyChannel (channel.getValue());
}

void MidiPortsProcessor::addMidiOutStates (SimpleStateModel<int>& device, SimpleStateModel<int>& channel)
{
    m_listeners.push_back (device.createSimpleListener (
        [this] (const int& value)
        {
            m_requestedOut = value;
            m_outDeviceIndex = value;
            m_outputOpen = false;
            m_outPending = true;
        }));
    selectMidiOutDevice (device.getValue());

    m_listeners.push_back (channel.createSimpleListener ([this] (const int& value) { m_outChannel = value; }));
    m_outChannel = channel.getValue();
}

void MidiPortsProcessor::applyPendingDeviceChoices()
{
    if (m_inPending.exchange (false))
        selectMidiInDevice (m_requestedIn.load());
    if (m_outPending.exchange (false))
        selectMidiOutDevice (m_requestedOut.load());
}

void MidiPortsProcessor::selectMidiInDevice (int n)
{
    m_inDeviceIndex = n;
    m_inputOpen = false;

    if (m_midiInput != nullptr)
        m_midiInput->stop();

    if (n == 0)
    {
        m_midiInput.reset();
        return;
    }

    std::unique_ptr<AbstractMidiInputDevice> opened;
    if (m_inputCallback != nullptr)
    {
        const auto identifier = identifierAt (m_devices->getInputDevices(), n);
        if (identifier.isNotEmpty())
            opened = m_devices->openInput (identifier, m_inputCallback.get());
    }

    // The old device is closed before the new one starts delivering.
    m_midiInput = std::move (opened);

    if (m_midiInput != nullptr)
    {
        m_midiInput->start();
        m_inputOpen = true;
    }
    else
        postOpenFailed();
}

void MidiPortsProcessor::selectMidiOutDevice (int n)
{
    std::unique_ptr<AbstractMidiOutputDevice> opened;
    if (n != 0)
    {
        const auto identifier = identifierAt (m_devices->getOutputDevices(), n);
        if (identifier.isNotEmpty())
            opened = m_devices->openOutput (identifier);
    }

    // The audio thread sends only while it holds the lock; the old device closes after the swap, outside it.
    const bool open = opened != nullptr;
    {
        const juce::SpinLock::ScopedLockType lock (m_outputLock);
        std::swap (m_midiOutput, opened);
        m_outDeviceIndex = n;
        m_outputOpen = open;
    }
    opened.reset();

    if (n != 0 && ! open)
        postOpenFailed();
}

void MidiPortsProcessor::postOpenFailed()
{
    if (m_eventFactory != nullptr)
        postStringEvent (*m_eventFactory, texts().errorMidiOpenDeviceFailed.value);
}

void MidiPortsProcessor::takeDeviceInput (juce::MidiBuffer& midi) noexcept
{
    if (isMidiInFromHost())
        return;

    midi.clear();

    if (m_inputCallback == nullptr)
        return;

    for (const auto metadata : m_inputCallback->swapBuffers())
        if (metadata.samplePosition >= 0)
            midi.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition);
}

void MidiPortsProcessor::dropDeviceInput (juce::MidiBuffer& midi) noexcept
{
    if (! isMidiInFromHost())
        midi.clear();
}

void MidiPortsProcessor::sendMidiMessage (juce::MidiBuffer& midi, const juce::MidiMessage& message, int samplePosition)
{
    if (isMidiOutToHost())
    {
        midi.addEvent (message, samplePosition);
        return;
    }
    // While the message thread swaps the device the message is dropped, as it is while no device is open.
    const juce::SpinLock::ScopedTryLockType lock (m_outputLock);
    if (lock.isLocked() && m_midiOutput != nullptr && m_outDeviceIndex.load() != 0)
        m_midiOutput->sendMessageNow (message);
}

bool MidiPortsProcessor::isMidiInFromHost() const noexcept
{
    return ! m_inputOpen.load() && m_inDeviceIndex.load() == 0;
}

bool MidiPortsProcessor::isMidiOutToHost() const noexcept
{
    return ! m_outputOpen.load() && m_outDeviceIndex.load() == 0;
}

bool MidiPortsProcessor::isMidiInDeviceValid() const noexcept
{
    return (m_inDeviceIndex.load() == 0) != m_inputOpen.load();
}

bool MidiPortsProcessor::isMidiOutDeviceValid() const noexcept
{
    return (m_outDeviceIndex.load() == 0) != m_outputOpen.load();
}
