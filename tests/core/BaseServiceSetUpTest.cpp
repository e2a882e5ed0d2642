#include "core/BaseServiceSetUp.h"
#include "core/EventFactory.h"
#include "core/FilePathManager.h"
#include "core/HostInfo.h"
#include "core/Notifications.h"
#include "core/Preferences.h"
#include "core/Worker.h"
#include "support/core/CoreMemoryPreferenceStore.h"

#include <gtest/gtest.h>

namespace
{
/** A product factory that records when its hooks run and registers a notification service. */
class TestProductFactory : public ProductFactoryBase
{
public:
    explicit TestProductFactory (std::vector<juce::String>& log)
        : ProductFactoryBase (makeInfo())
        , m_log (log)
    {
    }

    static ProductInfo makeInfo()
    {
        ProductInfo info;
        info.parameterCount = 2956;
        info.productName = "Kestrelon3";
        info.productIdentifier = "com.example.kestrelon-test";
        info.editorWidth = 1040;
        info.editorHeight = 635;
        return info;
    }

    void createBaseServices() override
    {
        // The shared domain is complete up to here.
        m_log.push_back (findService<WorkerHandler> (ServiceDomain::shared) != nullptr ? "base" : "base early");
    }

    void createAudioServices() override
    {
        m_log.push_back (findService<ImmediateTaskQueue> (ServiceDomain::audio) != nullptr ? "audio" : "audio early");
    }

    void createNotifications() override
    {
        m_log.push_back ("notifications");
        addService (ServiceDomain::message, std::make_unique<Notifications> (*this));
    }

    void createUiServices() override {}

    std::shared_ptr<AbstractPreferenceStore> getPreferenceStore() override { return m_store; }

    std::shared_ptr<CoreMemoryPreferenceStore> m_store = std::make_shared<CoreMemoryPreferenceStore>();

private:
    std::vector<juce::String>& m_log;
};

/** A plug-in instance as the processor holds it: the factory, started up, shut down when it goes. */
struct Instance
{
    std::vector<juce::String> log;
    std::unique_ptr<TestProductFactory> factory = std::make_unique<TestProductFactory> (log);
    BaseServiceReferences references;

    Instance()
    {
        factory->registerItself();
        references = BaseServiceSetUp::startUp (*factory);
    }

    ~Instance()
    {
        if (factory != nullptr)
            BaseServiceSetUp::shutDown (*factory);
    }

    void drain() const
    {
        references.audioTaskQueue->processTasks();
        references.messageTaskQueue->processTasks();
    }
};

/** Records the ids and texts of events it receives. */
struct EventLog : EventResponder
{
    EventLog (AbstractEventDispatcher* dispatcher, std::initializer_list<int> ids)
        : EventResponder (dispatcher)
    {
        for (auto id : ids)
            dispatcher->addResponder (this, id);
    }
    void respond (const Event& event) override
    {
        entries.push_back (juce::String (event.id) + ":" + event.getStringValue());
    }
    std::vector<juce::String> entries;
};
} // namespace

TEST (BaseServiceSetUp, ProductHooksRunInOrderAfterWhatTheyRelyOn)
{
    Instance instance;
    EXPECT_EQ (instance.log, (std::vector<juce::String>{ "base", "audio", "notifications" }));

    const auto& provider = static_cast<const ServiceProvider&> (*instance.factory);
    EXPECT_NE (provider.findService<Preferences> (ServiceDomain::shared), nullptr);
    EXPECT_NE (provider.findService<HostInfo> (ServiceDomain::shared), nullptr);
    EXPECT_NE (provider.findService<FilePathManager> (ServiceDomain::shared), nullptr);
    EXPECT_NE (provider.findService<Notifications> (ServiceDomain::message), nullptr);
    EXPECT_EQ (instance.references.factory, instance.factory.get());
}

TEST (BaseServiceSetUp, MessageDomainSharesTheSharedEventServicesAndTheAudioDomainHasItsOwn)
{
    Instance instance;
    const auto& provider = static_cast<const ServiceProvider&> (*instance.factory);

    auto* sharedFactory = provider.findService<EventFactory> (ServiceDomain::shared);
    auto* sharedDispatcher = provider.findService<AbstractEventDispatcher> (ServiceDomain::shared);
    ASSERT_NE (sharedFactory, nullptr);
    EXPECT_EQ (provider.findService<EventFactory> (ServiceDomain::message), sharedFactory);
    EXPECT_EQ (provider.findService<AbstractEventDispatcher> (ServiceDomain::message), sharedDispatcher);
    EXPECT_NE (provider.findService<EventFactory> (ServiceDomain::audio), sharedFactory);
    EXPECT_NE (provider.findService<AbstractEventDispatcher> (ServiceDomain::audio), sharedDispatcher);

    // The direct factories act for their domain's event factory.
    const auto& direct = BaseServiceSetUp::directEventFactoryId();
    EXPECT_EQ (provider.findService<EventFactory> (ServiceDomain::message, direct)->getIdentity(), sharedFactory);
    EXPECT_EQ (instance.references.audioDirectEventFactory->getIdentity(), instance.references.audioEventFactory);
}

TEST (BaseServiceSetUp, QueuesAreNamedAndSizedForTheirDomains)
{
    Instance instance;
    const auto& provider = static_cast<const ServiceProvider&> (*instance.factory);

    EXPECT_EQ (instance.references.audioTaskQueue->getName(), "audio");
    EXPECT_GE (instance.references.audioTaskQueue->getReserve(), 2 * 2956 + 1000);
    EXPECT_EQ (instance.references.messageTaskQueue->getName(), "ui");
    EXPECT_EQ (provider.findService<ImmediateTaskQueue> (ServiceDomain::audio)->getName(), "iaudio");
    EXPECT_EQ (provider.findService<ImmediateTaskQueue> (ServiceDomain::message)->getName(), "iui");
    EXPECT_EQ (provider.findService<ImmediateTaskQueue> (ServiceDomain::message)->getReserve(), 2);
}

TEST (BaseServiceSetUp, EventsPostedInOneDomainReachTheOtherOnce)
{
    Instance instance;
    const auto& provider = static_cast<const ServiceProvider&> (*instance.factory);
    EventLog audioSide (provider.findService<AbstractEventDispatcher> (ServiceDomain::audio),
                        { EventIds::playbackStarted });
    EventLog messageSide (provider.findService<AbstractEventDispatcher> (ServiceDomain::message),
                          { EventIds::playbackStarted });

    instance.references.audioEventFactory->post (ActionEvent (EventIds::playbackStarted), nullptr);
    for (int i = 0; i < 3; ++i)
        instance.drain();

    provider.findService<EventFactory> (ServiceDomain::message)
        ->post (ActionEvent (EventIds::playbackStarted), nullptr);
    for (int i = 0; i < 3; ++i)
        instance.drain();

    EXPECT_EQ (audioSide.entries.size(), 2u);
    EXPECT_EQ (messageSide.entries.size(), 2u);
}

TEST (BaseServiceSetUp, ErrorTextsAreHeldUntilTheEditorFlushesTheMessageFactories)
{
    Instance instance;
    const auto& provider = static_cast<const ServiceProvider&> (*instance.factory);
    EventLog editor (provider.findService<AbstractEventDispatcher> (ServiceDomain::message), { EventIds::errorText });

    postStringEvent (*instance.references.audioEventFactory, "from audio");
    postStringEvent (
        *provider.findService<EventFactory> (ServiceDomain::message, BaseServiceSetUp::directEventFactoryId()),
        "from the direct factory");
    instance.drain();
    EXPECT_TRUE (editor.entries.empty());

    for (auto* factory :
         { provider.findService<EventFactory> (ServiceDomain::message),
           provider.findService<EventFactory> (ServiceDomain::message, BaseServiceSetUp::directEventFactoryId()) })
        static_cast<CollectingEventFactory*> (factory)->flushCollected();
    instance.drain();

    // The direct factory hands its text to the shared one at once; the audio text arrives when the audio
    // queue is drained.
    EXPECT_EQ (editor.entries, (std::vector<juce::String>{ "2:from the direct factory", "2:from audio" }));
}

TEST (BaseServiceSetUp, NotificationEventsFromTheAudioSideReachTheNotifications)
{
    Instance instance;
    const auto& provider = static_cast<const ServiceProvider&> (*instance.factory);
    auto* notifications = provider.findService<Notifications> (ServiceDomain::message);

    struct Shown : Notification
    {
        int getId() const override { return 1; }
        int getPriority() const override { return 0; }
    };
    notifications->addNotificationFactory<Shown> (1);

    instance.references.audioEventFactory->post (IntEvent (EventIds::raiseNotification, 1), nullptr);
    for (int i = 0; i < 3; ++i)
        instance.drain();
    EXPECT_EQ (notifications->getNotifications().size(), 1);
}

TEST (BaseServiceSetUp, TakeDownStopsWorkersAndUnlinksTheDomains)
{
    Instance instance;
    const auto& provider = static_cast<const ServiceProvider&> (*instance.factory);
    auto* handler = provider.findService<WorkerHandler> (ServiceDomain::shared);

    struct PollingWorker : Worker
    {
        using Worker::Worker;
        ~PollingWorker() override { stop (5000); }
        void run() override
        {
            while (!threadShouldExit())
                juce::Thread::sleep (1);
        }
    };
    auto* worker = handler->addWorker (std::make_unique<PollingWorker> (provider, "Polling"));
    worker->start();

    auto* audioFactory = instance.references.audioEventFactory;
    auto* sharedFactory = provider.findService<EventFactory> (ServiceDomain::shared);
    ASSERT_FALSE (audioFactory->getOutgoingLinks().isEmpty());

    instance.factory->clearDomain (ServiceDomain::message);

    EXPECT_TRUE (handler->isStopping());
    EXPECT_FALSE (worker->isRunning());
    EXPECT_EQ (handler->getNumWorkers(), 1);
    EXPECT_TRUE (audioFactory->getOutgoingLinks().isEmpty());
    EXPECT_TRUE (sharedFactory->getOutgoingLinks().isEmpty());
    EXPECT_FALSE (sharedFactory->isEnabled());
    EXPECT_EQ (provider.findService<TaskQueue> (ServiceDomain::message), nullptr);

    // An audio event is no longer re-issued on the message side.
    EventLog messageSide (provider.findService<AbstractEventDispatcher> (ServiceDomain::shared),
                          { EventIds::playbackStopped });
    audioFactory->post (ActionEvent (EventIds::playbackStopped), nullptr);
    instance.references.audioTaskQueue->processTasks();
    EXPECT_TRUE (messageSide.entries.empty());
}

TEST (BaseServiceSetUp, TwoInstancesHaveTheirOwnRegistriesAndQueues)
{
    Instance first;
    Instance second;
    EXPECT_NE (first.references.audioTaskQueue, second.references.audioTaskQueue);
    EXPECT_NE (first.references.preferences, second.references.preferences);
    EXPECT_NE (first.references.audioEventFactory, second.references.audioEventFactory);
}

TEST (HostInfo, LatencyWarningsAndLayoutRefreshDependOnTheHost)
{
    struct Case
    {
        const char* name;
        HostInfo::Host host;
        bool warn;
        bool refresh;
        int fruityLoops;
    };
    const Case cases[]{
        { "unknown host", {}, true, false, 0 },
        { "FruityLoops", { true, false, false, false, false, {} }, false, true, 1 },
        { "Live", { false, true, false, false, false, {} }, false, false, 0 },
        { "Bitwig", { false, false, true, false, false, {} }, false, false, 0 },
        { "Cubase", { false, false, false, true, false, {} }, false, false, 0 },
        { "Pro Tools", { false, false, false, false, true, {} }, false, false, 0 },
        { "Maschine", { false, false, false, false, false, "/opt/NI/Maschine 2/Maschine" }, true, true, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const HostInfo info (c.host);
        EXPECT_EQ (info.warnOnLatencyChange, c.warn);
        EXPECT_EQ (info.refreshLayoutOnChange, c.refresh);
        EXPECT_EQ (info.hostIsFruityLoops, c.fruityLoops);
        EXPECT_EQ (info.isFruityLoops, c.fruityLoops == 1);
    }
}

TEST (ProductFactoryBase, BusLayoutIsStereoInAndOutAskedForOnce)
{
    std::vector<juce::String> log;
    TestProductFactory factory (log);
    const auto& layout = factory.getBusesProperties();
    EXPECT_EQ (&layout, &factory.getBusesProperties());
    ASSERT_EQ (layout.inputLayouts.size(), 1);
    ASSERT_EQ (layout.outputLayouts.size(), 1);
    EXPECT_EQ (layout.inputLayouts[0].busName, "Input");
    EXPECT_EQ (layout.inputLayouts[0].defaultLayout, juce::AudioChannelSet::stereo());
    EXPECT_TRUE (layout.outputLayouts[0].isActivatedByDefault);
}
