#pragma once

#include "../document/DocumentTestState.h"
#include "core/BaseServiceSetUp.h"
#include "engine/AudioMath.h"
#include "engine/AudioProcessorBase.h"
#include "engine/BypassProcessor.h"
#include "support/core/CoreMemoryPreferenceStore.h"

/** A product over the document road's small test state: the shared domain gets the transmitter, the audio domain
    the bypass processor, each domain its state tree. */
class TestProcessorFactory : public ProductFactoryBase, public AbstractDomainStateFactory
{
public:
    /** Keeps a domain's tree in the registry under "PluginStateBase". */
    struct StateHolder : Service
    {
        KESTRELON_SERVICE_IDENTIFIER (PluginStateBase)
        TestPluginState state;
    };

    TestProcessorFactory()
        : ProductFactoryBase (makeInfo())
    {
        registerItself();
    }

    static ProductInfo makeInfo()
    {
        ProductInfo info;
        info.parameterCount = 8;
        info.productName = "Kestrelon3";
        info.productIdentifier = "com.example.kestrelon-test";
        info.editorWidth = 1040;
        info.editorHeight = 635;
        return info;
    }

    void createBaseServices() override
    {
        addService (ServiceDomain::shared, std::make_unique<PluginStateTransmitter> (*this, product));
    }

    void createAudioServices() override
    {
        auto* audioMath = getService<AudioMath> (ServiceDomain::shared);
        auto bypass = std::make_unique<BypassProcessor> (&root, *audioMath);
        audioMath->addSampleRateListener (*bypass);
        addService (ServiceDomain::audio, std::move (bypass));
    }

    void createNotifications() override {}
    void createUiServices() override {}
    std::shared_ptr<AbstractPreferenceStore> getPreferenceStore() override { return store; }

    AbstractDocumentState& addDomainState (ServiceDomain domain) override
    {
        auto holder = std::make_unique<StateHolder>();
        auto& state = holder->state;
        addService (domain, std::move (holder));
        return state;
    }

    TestDocumentProduct product;
    std::shared_ptr<CoreMemoryPreferenceStore> store = std::make_shared<CoreMemoryPreferenceStore>();
    AudioNode root{ static_cast<const ServiceProvider&> (*this) };
};

/** A processor over the test product whose chunk processing writes a known value and records each chunk. */
class TestProcessor : public AudioProcessorBase
{
public:
    TestProcessor()
        : AudioProcessorBase (std::make_unique<TestProcessorFactory>())
    {
        addParameter (bypassParameter = new juce::AudioParameterFloat ({ "bypass", 1 }, "Bypass", 0.0f, 1.0f, 0.0f));
        setBypassHostParameter (bypassParameter);
        postInit();
    }

    ~TestProcessor() override { stopTimer(); }

    TestPluginState& messageState() const { return static_cast<TestPluginState&> (*getReferences().messageState); }
    TestPluginState& audioState() const { return static_cast<TestPluginState&> (*getReferences().audioState); }

    void processChunk (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, int offset, int length) noexcept override
    {
        chunks.emplace_back (offset, length);
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel, offset), processedValue, length);
    }

    void processBypassedChunk (juce::AudioBuffer<float>&, juce::MidiBuffer&, int, int length) noexcept override
    {
        bypassedSamples += length;
    }

    void onFullBypassStarted() noexcept override { ++fullBypassStarts; }
    void latencyChanged() noexcept override { ++latencyChanges; }

    using AudioProcessorBase::getMasterVolume;
    using AudioProcessorBase::timerCallback;

    /** Runs one host block of `length` samples of `input` on every channel; returns the block. */
    juce::AudioBuffer<float> runBlock (int length, float input = 0.25f, bool bypassedCall = false)
    {
        juce::AudioBuffer<float> buffer (2, length);
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), input, length);
        juce::MidiBuffer midi;
        if (bypassedCall)
            processBlockBypassed (buffer, midi);
        else
            processBlock (buffer, midi);
        return buffer;
    }

    juce::AudioParameterFloat* bypassParameter = nullptr;
    std::vector<std::pair<int, int>> chunks;
    float processedValue = 1.0f;
    int bypassedSamples = 0;
    int fullBypassStarts = 0;
    int latencyChanges = 0;
};
