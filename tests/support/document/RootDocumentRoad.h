#pragma once

#include "core/EventFactory.h"
#include "core/FilePathManager.h"
#include "core/ServiceProvider.h"
#include "core/TaskQueue.h"
#include "document/ModuleStateModelEnvironment.h"
#include "document/PluginStateTransmitter.h"
#include "document/TransmitTarget.h"
#include "model/PluginState.h"
#include "state/StateModelTreeTargetProvider.h"
#include "state/StateModelUpdateFactory.h"
#include "support/core/CoreSharedServices.h"

#include <type_traits>

/** The product operations over the real plug-in state; texts read as "<key>". */
class RootDocumentProduct : public AbstractDocumentProduct
{
public:
    explicit RootDocumentProduct (const ServiceProvider& provider)
        : m_provider (&provider)
    {
    }

    std::unique_ptr<AbstractDocumentState> createPluginState() override
    {
        return std::make_unique<PluginState> (*m_provider);
    }

    void getKnownDocumentVersions (std::vector<std::pair<juce::String, juce::String>>& versions) override
    {
        versions = ::getKnownDocumentVersions();
    }

    const TypeDescriptor& getPluginStateDescriptor() override { return PluginState::getStaticDescriptor(); }

    void* getStateModel (AbstractDocumentState& state) override
    {
        return TypeDescriptorBindingProvider<PluginState>::toDescribed (static_cast<PluginState*> (&state));
    }

    juce::String getProductDisplayName() override { return "Kestrelon 3"; }
    juce::String getProductVersionText() override { return "3.6.1"; }
    juce::String getText (const juce::String& key) override { return "<" + key + ">"; }

private:
    const ServiceProvider* m_provider;
};

/** Builds a fixture member from the instance's services when it takes them, or plainly when it does not. */
template <typename T>
T makeDocumentRoadMember (const ServiceProvider& provider)
{
    if constexpr (std::is_constructible_v<T, const ServiceProvider&>)
        return T (provider);
    else
        return T();
}

/** The document road around two plug-in states: events recorded by id, the message-side tree updated at once
    through an immediate queue, the audio-side tree when its queue is drained, the environment factory with the file
    path manager, and the transmitter (the document road's own, or the product's). */
template <typename State, typename Product, typename Transmitter = PluginStateTransmitter>
struct BasicDocumentRoad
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
    Product product = makeDocumentRoadMember<Product> (core.provider);
    State messageTree = makeDocumentRoadMember<State> (core.provider);
    State audioTree = makeDocumentRoadMember<State> (core.provider);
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
    std::unique_ptr<Transmitter> transmitter;

    BasicDocumentRoad()
    {
        messageQueue.linkExternalFactory (&messageFactory);
        audioQueue.linkExternalFactory (&audioFactory);
        LinkableTaskFactory::link (&messageFactory, &audioFactory);
        StateModelEnvironment::installOn (messageTree, messageProvider);
        StateModelEnvironment::installOn (audioTree, audioProvider);

        core.provider.addExternalService (ServiceDomain::message, &target);
        core.provider.addExternalService (ServiceDomain::shared, &environmentFactory);
        log = std::make_unique<EventLog> (*core.dispatcher);
        transmitter = std::make_unique<Transmitter> (core.provider, product);
    }

    ~BasicDocumentRoad()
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

/** The road around two real plug-in states. */
template <typename Transmitter = PluginStateTransmitter>
using BasicRootDocumentRoad = BasicDocumentRoad<PluginState, RootDocumentProduct, Transmitter>;

using RootDocumentRoad = BasicRootDocumentRoad<>;
