#pragma once

#include "engine/AbstractMidiDeviceList.h"

/** The system's MIDI devices through JUCE's `juce::MidiInput` and `juce::MidiOutput` (ALSA on Linux). */
class JuceMidiDeviceList : public AbstractMidiDeviceList
{
public:
    juce::Array<juce::MidiDeviceInfo> getInputDevices() const override;
    juce::Array<juce::MidiDeviceInfo> getOutputDevices() const override;
    std::unique_ptr<AbstractMidiInputDevice> openInput (const juce::String& identifier,
                                                        juce::MidiInputCallback* callback) override;
    std::unique_ptr<AbstractMidiOutputDevice> openOutput (const juce::String& identifier) override;
};
