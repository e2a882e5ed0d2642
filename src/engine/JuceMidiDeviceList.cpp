#include "engine/JuceMidiDeviceList.h"

namespace
{
class JuceMidiInputDevice : public AbstractMidiInputDevice
{
public:
    explicit JuceMidiInputDevice (std::unique_ptr<juce::MidiInput> input)
        : m_input (std::move (input))
    {
    }

    void start() override { m_input->start(); }
    void stop() override { m_input->stop(); }

private:
    std::unique_ptr<juce::MidiInput> m_input;
};

class JuceMidiOutputDevice : public AbstractMidiOutputDevice
{
public:
    explicit JuceMidiOutputDevice (std::unique_ptr<juce::MidiOutput> output)
        : m_output (std::move (output))
    {
    }

    void sendMessageNow (const juce::MidiMessage& message) override { m_output->sendMessageNow (message); }

private:
    std::unique_ptr<juce::MidiOutput> m_output;
};
} // namespace

juce::Array<juce::MidiDeviceInfo> JuceMidiDeviceList::getInputDevices() const
{
    return juce::MidiInput::getAvailableDevices();
}

juce::Array<juce::MidiDeviceInfo> JuceMidiDeviceList::getOutputDevices() const
{
    return juce::MidiOutput::getAvailableDevices();
}

std::unique_ptr<AbstractMidiInputDevice> JuceMidiDeviceList::openInput (const juce::String& identifier,
                                                                        juce::MidiInputCallback* callback)
{
    if (identifier.isEmpty() || callback == nullptr)
        return {};

    auto input = juce::MidiInput::openDevice (identifier, callback);
    if (input == nullptr)
        return {};

    return std::make_unique<JuceMidiInputDevice> (std::move (input));
}

std::unique_ptr<AbstractMidiOutputDevice> JuceMidiDeviceList::openOutput (const juce::String& identifier)
{
    if (identifier.isEmpty())
        return {};

    auto output = juce::MidiOutput::openDevice (identifier);
    if (output == nullptr)
        return {};

    return std::make_unique<JuceMidiOutputDevice> (std::move (output));
}
