#pragma once

#include "core/EventFactory.h"
#include "core/FilePathManager.h"
#include "core/ServiceProvider.h"
#include "core/TaskQueue.h"
#include "document/AbstractDocumentState.h"
#include "document/FileStateModel.h"
#include "document/ModuleStateModelEnvironment.h"
#include "document/PluginStateTransmitter.h"
#include "document/TransmitTarget.h"
#include "state/FloatState.h"
#include "state/IntBasedState.h"
#include "state/StateModelTreeTargetProvider.h"
#include "state/StateModelUpdateFactory.h"
#include "support/core/CoreSharedServices.h"

#include <map>

/** A small versioned plug-in state for the document road: the metadata, a float, a stepped value, a text and a file
    leaf. Versions "14" to "74"; the step from "14" renames the float's key "volume" to "gain". */
class TestPluginState : public AbstractDocumentState
{
public:
    PluginStateMetaData metaData;
    FloatState gain{ 0.5f };
    IntState<4> mode{ 1 };
    SimpleStateModel<juce::String> label{ "plain" };
    FileStateModel file{ "1 NOISE/soft.wav", "NoiseProvider" };

    PluginStateMetaData& getMetaData() override { return metaData; }

    static const TypeDescriptor& getStaticDescriptor()
    {
        static const auto descriptor = []
        {
            ClassDescriptorBuilder<TestPluginState, ComplexStateModelDescriptor<TestPluginState>> builder (
                "PluginState");
            builder.withMember ("metaData", &TestPluginState::metaData)
                .withMember ("gain", &TestPluginState::gain)
                .withMember ("mode", &TestPluginState::mode)
                .withMember ("label", &TestPluginState::label)
                .withMember ("file", &TestPluginState::file)
                .withCurrentVersion ("74");
            for (int v = 73; v >= 15; --v)
                builder.translatorVt (
                    juce::String (v),
                    [] (ValueTreeAccessor&) {},
                    juce::String (v + 1));
            builder.translatorVt (
                "14",
                [] (ValueTreeAccessor& a)
                { a.getTree().getChildWithProperty ("id", "volume").setProperty ("id", "gain", nullptr); },
                "15");
            return TypeDescriptorBuilder::build (std::move (builder));
        }();
        return *descriptor;
    }

    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }
    ComplexStateModel* createEmpty() const override { return new TestPluginState(); }
};

/** The product operations over TestPluginState; texts read as "<key>". */
class TestDocumentProduct : public AbstractDocumentProduct
{
public:
    std::unique_ptr<AbstractDocumentState> createPluginState() override { return std::make_unique<TestPluginState>(); }

    void getKnownDocumentVersions (std::vector<std::pair<juce::String, juce::String>>& versions) override
    {
        for (int v = 74; v >= 14; --v) // deliberately unsorted: the transmitter sorts
            versions.emplace_back (juce::String (v), juce::String());
    }

    const TypeDescriptor& getPluginStateDescriptor() override { return TestPluginState::getStaticDescriptor(); }

    void* getStateModel (AbstractDocumentState& state) override
    {
        return TypeDescriptorBindingProvider<TestPluginState>::toDescribed (static_cast<TestPluginState*> (&state));
    }

    juce::String getProductDisplayName() override { return "Kestrelon 3"; }
    juce::String getProductVersionText() override { return "3.6.1"; }
    juce::String getText (const juce::String& key) override { return "<" + key + ">"; }
};

/** The services around a transmitter: events recorded by id, a message-side live tree updated at once through an
    immediate queue and an audio-side live tree updated when its queue is drained, the environment factory with
    the file path manager, and the transmitter itself. */
struct DocumentRoad
{
    struct EventLog : EventResponder
    {
        explicit EventLog (AbstractEventDispatcher& dispatcher)
            : EventResponder (&dispatcher)
        {
            dispatcher.addResponder (this, 1);
            dispatcher.addResponder (this, 2);
        }

        void respond (const Event& event) override { events.emplace_back (event.id, event.getStringValue()); }

        std::vector<std::pair<int, juce::String>> events;
    };

    CoreSharedServices core;
    TestDocumentProduct product;
    TestPluginState messageTree;
    TestPluginState audioTree;
    StateModelTreeTargetProvider messageProvider{ "ui" };
    StateModelTreeTargetProvider audioProvider{ "audio" };
    StateModelUpdateFactoryContext messageContext{ messageTree, messageProvider };
    StateModelUpdateFactoryContext audioContext{ audioTree, audioProvider };
    StateModelUpdateFactory messageFactory{ messageContext, 4 };
    StateModelUpdateFactory audioFactory{ audioContext, 4 };
    ImmediateTaskQueue messageQueue{ 8, "ui" };
    TaskQueue audioQueue{ 64, "audio" };
    TransmitTarget target{ messageFactory, messageTree };
    FilePathManager filePaths;
    FilePathManagerEnvironment filePathEnvironment{ filePaths };
    ModuleStateModelEnvironmentFactory environmentFactory{ &filePathEnvironment };
    std::unique_ptr<EventLog> log;
    std::unique_ptr<PluginStateTransmitter> transmitter;

    DocumentRoad()
    {
        messageQueue.linkExternalFactory (&messageFactory);
        audioQueue.linkExternalFactory (&audioFactory);
        LinkableTaskFactory::link (&messageFactory, &audioFactory);
        StateModelEnvironment::installOn (messageTree, messageProvider);
        StateModelEnvironment::installOn (audioTree, audioProvider);

        core.provider.addExternalService (ServiceDomain::message, &target);
        core.provider.addExternalService (ServiceDomain::shared, &environmentFactory);
        log = std::make_unique<EventLog> (*core.dispatcher);
        transmitter = std::make_unique<PluginStateTransmitter> (core.provider, product);
    }

    ~DocumentRoad()
    {
        messageFactory.unlinkAll();
        audioFactory.unlinkAll();
    }

    /** Delivers the posted events and returns them, forgetting them. */
    std::vector<std::pair<int, juce::String>> takeEvents()
    {
        core.drain();
        return std::exchange (log->events, {});
    }

    /** Writes the message-side tree in a format. */
    juce::MemoryBlock write (PluginStateTransmitter::Format format, juce::int64 timestamp = 0)
    {
        juce::MemoryBlock block;
        transmitter->setFormat (format);
        transmitter->writeLiveState (messageTree, block, timestamp);
        return block;
    }

    static PluginStateLoader::Source sourceOf (const juce::MemoryBlock& block,
                                               LoadingRequester requester = LoadingRequester::PresetManager,
                                               const juce::String& name = {})
    {
        PluginStateLoader::Source source;
        source.data = block.getData();
        source.size = (int) block.getSize();
        source.requester = requester;
        source.name = name;
        return source;
    }
};
