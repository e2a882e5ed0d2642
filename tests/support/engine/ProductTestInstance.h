#pragma once

#include "engine/AudioProcessor.h"
#include "engine/ProductFactory.h"
#include "model/PluginState.h"
#include "support/core/CoreMemoryPreferenceStore.h"

#include <memory>

/** The product's factory with preferences kept in memory. */
class MemoryPreferencesFactory : public ProductFactory
{
public:
    explicit MemoryPreferencesFactory (std::shared_ptr<CoreMemoryPreferenceStore> store)
        : m_store (std::move (store))
    {
    }

    std::shared_ptr<AbstractPreferenceStore> getPreferenceStore() override { return m_store; }

private:
    std::shared_ptr<CoreMemoryPreferenceStore> m_store;
};

/** The product processor with its MIDI hook and timer reachable. */
class TestableProcessor : public AudioProcessor
{
public:
    using AudioProcessor::AudioProcessor;
    using AudioProcessor::handleMidiInput;
    using AudioProcessor::timerCallback;
};

/** A host transport at 120 BPM that plays (from the start) or stands, as the test sets it. */
class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setBpm (120.0);
        return info;
    }

    bool playing = true;
};

/** One product processor with in-memory preferences (`preferences`: key and value pairs stored before the processor
    is built), prepared at the given rate (48 kHz unless said) for blocks of up to 512 samples. */
struct ProductTestInstance
{
    explicit ProductTestInstance (const juce::String& constantBaseLatency = {},
                                  double sampleRate = 48000.0,
                                  int maximumBlockSize = 512,
                                  std::initializer_list<std::pair<juce::String, juce::String>> preferences = {})
    {
        for (const auto& [key, value] : preferences)
            store->setValue (ProductFactory::makeProductInfo().productIdentifier, key, value);
        if (constantBaseLatency.isNotEmpty())
            store->setValue (ProductFactory::makeProductInfo().productIdentifier,
                             "UseConstantBaseLatency",
                             constantBaseLatency);
        processor = std::make_unique<TestableProcessor> (std::make_unique<MemoryPreferencesFactory> (store));
        processor->setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
        processor->prepareToPlay (sampleRate, maximumBlockSize);
    }

    PluginState& message() const { return static_cast<PluginState&> (*processor->getReferences().messageState); }
    PluginState& audio() const { return processor->getAudioState(); }

    /** Runs one block of a ramp (sample i of the whole run is i / 10000) and returns it. */
    juce::AudioBuffer<float> run (int length, juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> buffer (2, length);
        for (int i = 0; i < length; ++i)
            for (int channel = 0; channel < 2; ++channel)
                buffer.setSample (channel, i, static_cast<float> (counter + i) / 10000.0f);
        counter += length;
        processor->processBlock (buffer, midi);
        return buffer;
    }

    /** The host parameter of that name, or null. */
    juce::AudioProcessorParameter* findParameter (const juce::String& name) const
    {
        for (auto* parameter : processor->getParameters())
            if (parameter->getName (128) == name)
                return parameter;
        return nullptr;
    }

    /** Shows one module and switches it on or off, in the given tree. */
    static void show (PluginState& state, FlexerId id, bool visible, bool on)
    {
        state.getFlexerState (id)->visible.set (visible);
        state.getFlexerState (id)->on.set (on);
    }

    /** Only module `id` visible and on, its first lane selected (an editor shows it when one is open). */
    static void showOnly (PluginState& state, FlexerId id)
    {
        for (int other = 0; other < numFlexerIds; ++other)
            show (state, static_cast<FlexerId> (other), other == id, other == id);
        state.selectedSection.set (SectionId{ id, 0 });
    }

    std::shared_ptr<CoreMemoryPreferenceStore> store = std::make_shared<CoreMemoryPreferenceStore>();
    std::unique_ptr<TestableProcessor> processor;
    int counter = 0;
};
