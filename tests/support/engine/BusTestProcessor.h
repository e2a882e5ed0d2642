#pragma once

#include "core/JuceHeaders.h"

/** A do-nothing processor with the buses a test asks for, so services that read a processor's buses, its
    wrapper type or its offline flag can run without a host. */
class BusTestProcessor : public juce::AudioProcessor
{
public:
    explicit BusTestProcessor (const BusesProperties& buses)
        : juce::AudioProcessor (buses)
    {
    }

    /** Main input, a sidechain and a main output with the given sets (a disabled set leaves the bus off). */
    static BusesProperties makeBuses (const juce::AudioChannelSet& input,
                                      const juce::AudioChannelSet& sidechain,
                                      const juce::AudioChannelSet& output)
    {
        return BusesProperties()
            .withInput ("Input", input, ! input.isDisabled())
            .withInput ("Sidechain", sidechain, ! sidechain.isDisabled())
            .withOutput ("Output", output, true);
    }

    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }

    const juce::String getName() const override { return "BusTestProcessor"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
