#include "engine/AudioProcessor.h"

#include "tables/ProductIdentity.h"

AudioProcessor::AudioProcessor()
    : juce::AudioProcessor (createBusesProperties())
{
}

AudioProcessor::~AudioProcessor() = default;

juce::AudioProcessor::BusesProperties AudioProcessor::createBusesProperties()
{
    auto properties = BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true);

    if (juce::PluginHostType::getPluginLoadedAs() != juce::AudioProcessor::wrapperType_LV2)
        properties = properties.withInput ("Sidechain", juce::AudioChannelSet::stereo(), false);

    return properties;
}

const juce::String AudioProcessor::getName() const
{
    return ProductIdentity::getDisplayName();
}

bool AudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;
    if (layouts.getMainInputChannelSet() != juce::AudioChannelSet::stereo())
        return false;

    for (int bus = 1; bus < layouts.inputBuses.size(); ++bus)
    {
        const auto& set = layouts.inputBuses.getReference (bus);
        if (! set.isDisabled() && set != juce::AudioChannelSet::stereo())
            return false;
    }
    return true;
}

void AudioProcessor::prepareToPlay (double, int) {}

void AudioProcessor::releaseResources() {}

void AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    for (int channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}

void AudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    destData.reset();
}

void AudioProcessor::setStateInformation (const void*, int) {}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new AudioProcessor();
}
