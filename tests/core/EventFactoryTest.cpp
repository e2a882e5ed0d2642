#include "core/EventFactory.h"
#include "support/core/StoppableThreads.h"

#include <gtest/gtest.h>

namespace
{
/** Records every event it receives as "<name>:<id>:<text or int>". */
class RecordingResponder : public EventResponder
{
public:
    RecordingResponder (AbstractEventDispatcher& dispatcher, std::vector<juce::String>& log, juce::String name)
        : EventResponder (&dispatcher)
        , m_log (log)
        , m_name (std::move (name))
    {
    }

    void respond (const Event& event) override
    {
        m_log.push_back (m_name + ":" + juce::String (event.id) + ":" + event.getStringValue());
        // A copy, because the callback may destroy this responder.
        if (auto callback = onRespond)
            callback();
    }

    std::function<void()> onRespond;

private:
    std::vector<juce::String>& m_log;
    juce::String m_name;
};

/** A dispatcher, a factory and the deferred queue that links it. The queue goes first. */
struct EventDomain
{
    EventDispatcher dispatcher;
    EventFactory factory{ &dispatcher };
    TaskQueue queue{ 64, "events" };

    void link() { queue.linkExternalFactory (&factory); }
};
} // namespace

TEST (EventFactory, EventsPostedBeforeLinkingAreDropped)
{
    std::vector<juce::String> log;
    EventDomain domain;
    RecordingResponder responder (domain.dispatcher, log, "r");
    domain.dispatcher.addResponder (&responder, 1);

    domain.factory.post (StringEvent (1, "early"), nullptr);
    domain.link();
    domain.factory.post (StringEvent (1, "late"), nullptr);
    domain.queue.processTasks();

    EXPECT_EQ (log, (std::vector<juce::String>{ "r:1:late" }));
}

TEST (EventFactory, PayloadsSurviveTheCopyIntoThePool)
{
    EventDomain domain;
    domain.link();

    struct Capture : EventResponder
    {
        using EventResponder::EventResponder;
        void respond (const Event& event) override
        {
            kinds.push_back (event.kind);
            ints.push_back ({ event.getIntValue(), event.getSecondIntValue(), event.getBoolValue() ? 1 : 0 });
            texts.push_back (event.getStringValue());
        }
        std::vector<int> kinds;
        std::vector<std::array<int, 3>> ints;
        std::vector<juce::String> texts;
    } capture (&domain.dispatcher);
    domain.dispatcher.addResponder (&capture, 9);

    domain.factory.post (IntEvent (9, 42, -7, true), nullptr);
    domain.factory.post (StringEvent (9, "text"), nullptr);
    domain.factory.post (ActionEvent (9), nullptr);
    domain.queue.processTasks();

    EXPECT_EQ (capture.kinds, (std::vector<int>{ Event::intKind, Event::stringKind, Event::actionKind }));
    EXPECT_EQ (capture.ints[0], (std::array<int, 3>{ 42, -7, 1 }));
    EXPECT_EQ (capture.texts[1], "text");
}

TEST (EventDispatcher, ResponderRegisteredTwiceIsCalledOnce)
{
    std::vector<juce::String> log;
    EventDispatcher dispatcher;
    RecordingResponder responder (dispatcher, log, "r");
    dispatcher.addResponder (&responder, 5);
    dispatcher.addResponder (&responder, 5);

    dispatcher.dispatch (ActionEvent (5));
    EXPECT_EQ (log, (std::vector<juce::String>{ "r:5:" }));
}

TEST (EventDispatcher, RemovalsDuringADispatchSkipNoResponderAndCallNoneTwice)
{
    struct Case
    {
        const char* name;
        int remover; // index of the responder whose callback removes
        int removed; // index of the responder it removes
        std::vector<juce::String> expected;
    };

    const std::vector<Case> cases{
        { "removes itself", 1, 1, { "a:4:", "b:4:", "c:4:" } },
        { "removes a later one", 0, 1, { "a:4:", "c:4:" } },
        { "removes an earlier one", 1, 0, { "a:4:", "b:4:", "c:4:" } },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        std::vector<juce::String> log;
        EventDispatcher dispatcher;
        std::vector<std::unique_ptr<RecordingResponder>> responders;
        for (auto name : { "a", "b", "c" })
        {
            responders.push_back (std::make_unique<RecordingResponder> (dispatcher, log, name));
            dispatcher.addResponder (responders.back().get(), 4);
        }

        responders[(size_t)testCase.remover]->onRespond = [&, removed = testCase.removed]
        { responders[(size_t)removed].reset(); };

        dispatcher.dispatch (ActionEvent (4));
        EXPECT_EQ (log, testCase.expected);
    }
}

TEST (EventDispatcher, DestroyingTheLastResponderErasesTheEntryAndStopsTheDispatch)
{
    std::vector<juce::String> log;
    EventDispatcher dispatcher;
    auto only = std::make_unique<RecordingResponder> (dispatcher, log, "only");
    dispatcher.addResponder (only.get(), 6);
    only->onRespond = [&] { only.reset(); };

    dispatcher.dispatch (ActionEvent (6));
    EXPECT_EQ (log, (std::vector<juce::String>{ "only:6:" }));
    EXPECT_EQ (dispatcher.getResponderCount (6), 0);
}

TEST (EventDispatcher, ResponderOutlivingItsDispatcherNoLongerTouchesIt)
{
    std::vector<juce::String> log;
    auto dispatcher = std::make_unique<EventDispatcher>();
    RecordingResponder responder (*dispatcher, log, "r");
    dispatcher->addResponder (&responder, 1);
    dispatcher.reset();
    EXPECT_EQ (responder.getDispatcher(), nullptr);
}

namespace
{
/** A shared domain with a collecting factory on a deferred queue. */
struct CollectingDomain
{
    EventDispatcher dispatcher;
    CollectingEventFactory factory{ &dispatcher };
    TaskQueue queue{ 64, "ui" };

    CollectingDomain() { queue.linkExternalFactory (&factory); }
};
} // namespace

TEST (CollectingEventFactory, HoldsErrorTextsAndFlushesTheFirstHundredInOrder)
{
    std::vector<juce::String> log;
    CollectingDomain domain;
    RecordingResponder editor (domain.dispatcher, log, "editor");
    domain.dispatcher.addResponder (&editor, EventIds::errorText);

    for (int i = 0; i < 150; ++i)
        postStringEvent (domain.factory, juce::String (i));

    domain.queue.processTasks();
    EXPECT_TRUE (log.empty());
    EXPECT_EQ (domain.factory.getCollectedCount(), 100);

    domain.factory.flushCollected();
    domain.queue.processTasks();

    std::vector<juce::String> expected;
    for (int i = 0; i < 100; ++i)
        expected.push_back ("editor:2:" + juce::String (i));
    EXPECT_EQ (log, expected);

    // After the flush error texts go straight through.
    log.clear();
    postStringEvent (domain.factory, "later");
    domain.queue.processTasks();
    EXPECT_EQ (log, (std::vector<juce::String>{ "editor:2:later" }));
}

TEST (CollectingEventFactory, FactoryActingForTheSharedOneHandsItsErrorTextsToIt)
{
    std::vector<juce::String> log;
    CollectingDomain shared;
    RecordingResponder editor (shared.dispatcher, log, "editor");
    shared.dispatcher.addResponder (&editor, EventIds::errorText);

    ImmediateTaskQueue immediate (2, "iui");
    auto* direct = new CollectingEventFactory (&shared.dispatcher);
    direct->setIdentity (&shared.factory);
    immediate.linkFactory (std::unique_ptr<LinkableTaskFactory> (direct));

    postStringEvent (*direct, "held");
    EXPECT_EQ (direct->getCollectedCount(), 0);
    EXPECT_EQ (shared.factory.getCollectedCount(), 1);
    EXPECT_TRUE (log.empty());

    shared.factory.flushCollected();
    shared.queue.processTasks();
    EXPECT_EQ (log, (std::vector<juce::String>{ "editor:2:held" }));
}

TEST (EventFactory, LinkedFactoriesDeliverAnEventInBothDomainsOnce)
{
    std::vector<juce::String> log;
    EventDomain audio;
    CollectingDomain shared;
    audio.link();
    shared.factory.flushCollected();
    LinkableTaskFactory::link (&audio.factory, &shared.factory);
    LinkableTaskFactory::link (&shared.factory, &audio.factory);

    RecordingResponder audioSide (audio.dispatcher, log, "audio");
    RecordingResponder messageSide (shared.dispatcher, log, "message");
    audio.dispatcher.addResponder (&audioSide, 5);
    shared.dispatcher.addResponder (&messageSide, 5);

    audio.factory.post (ActionEvent (5), nullptr);
    for (int i = 0; i < 3; ++i)
    {
        audio.queue.processTasks();
        shared.queue.processTasks();
    }
    EXPECT_EQ (log, (std::vector<juce::String>{ "audio:5:", "message:5:" }));
}

TEST (EventFactory, APostNeverWaitsForAnotherThreadStoppedInsideAPostOrADrain)
{
    // Three threads post as the message side does and one drains the queue; each stop finds them anywhere in that.
    // The posters keep the queue short, so the pools never run dry and no post allocates.
    EventDomain domain;
    domain.link();

    struct Counter : EventResponder
    {
        using EventResponder::EventResponder;
        void respond (const Event& event) override { count += event.getIntValue() == 2 ? 1 : 0; }
        std::atomic<int> count{ 0 };
    } counter (&domain.dispatcher);
    domain.dispatcher.addResponder (&counter, 7);

    const auto post = [&domain]
    {
        if (domain.queue.getPendingCount() < 256)
            domain.factory.post (IntEvent (7, 1, 0, false), nullptr);
        else
            std::this_thread::yield();
    };
    const auto drain = [&domain] { domain.queue.processTasks(); };

    constexpr int rounds = 300;
    {
        TestSupport::StoppableThreads messageSide ({ post, post, post, drain });
        EXPECT_EQ (messageSide.firstRoundTheAudioSideWaited (rounds,
                                                             [&domain]
                                                             {
                                                                 for (int i = 0; i < 8; ++i)
                                                                     domain.factory.post (IntEvent (7, 2, 0, false),
                                                                                          nullptr);
                                                             }),
                   -1);
    }

    while (domain.queue.getPendingCount() > 0)
        domain.queue.processTasks();
    EXPECT_EQ (counter.count.load(), 8 * rounds) << "every event the audio side posted arrived once";
}
