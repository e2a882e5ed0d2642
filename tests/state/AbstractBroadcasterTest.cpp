#include "state/AbstractBroadcaster.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
class PingListener
{
public:
    virtual ~PingListener() = default;
    virtual void ping() = 0;
};

class PingBroadcaster : public AbstractBroadcaster<PingListener>
{
public:
    bool pass()
    {
        return broadcast ([] (PingListener& l) { l.ping(); });
    }
};

using Log = std::vector<std::string>;

/** Records its calls and its detach notices and runs an optional action inside its callback. */
class Recorder : public AbstractBroadcaster<PingListener>::Listener
{
public:
    Recorder (std::string n, Log& log)
        : name (std::move (n))
        , m_log (&log)
    {
    }

    void ping() override
    {
        m_log->push_back (name);
        if (action)
            action();
    }

    void detachedFrom (AbstractBroadcaster<PingListener>* b) override
    {
        ++detachCount;
        Listener::detachedFrom (b);
    }

    std::string name;
    std::function<void()> action;
    int detachCount = 0;

private:
    Log* m_log;
};

struct Fixture
{
    Log log;
    std::unique_ptr<PingBroadcaster> broadcaster = std::make_unique<PingBroadcaster>();
    std::vector<std::unique_ptr<Recorder>> listeners;

    Recorder& add (const std::string& name)
    {
        listeners.push_back (std::make_unique<Recorder> (name, log));
        broadcaster->attach (listeners.back().get());
        return *listeners.back();
    }

    Recorder& operator[] (size_t i) { return *listeners[i]; }
};
} // namespace

// Each scenario sets up A, B, C and an action that one of them runs during its callback; the pass must call exactly
// the listed listeners in order.
TEST (Broadcaster, PassesStayExactWhenCallbacksChangeTheList)
{
    struct Case
    {
        const char* description;
        std::function<void (Fixture&)> arrange;
        Log expected;
    };

    const std::vector<Case> cases{
        { "B removes itself",
          [] (Fixture& f) { f[1].action = [&f] { f.broadcaster->detach (&f[1]); }; },
          { "A", "B", "C" } },
        { "A removes B", [] (Fixture& f) { f[0].action = [&f] { f.broadcaster->detach (&f[1]); }; }, { "A", "C" } },
        { "B removes A, C is not skipped",
          [] (Fixture& f) { f[1].action = [&f] { f.broadcaster->detach (&f[0]); }; },
          { "A", "B", "C" } },
        { "A adds D, which is called in the same pass; adding A again changes nothing",
          [] (Fixture& f)
          {
              f[0].action = [&f]
              {
                  f.add ("D");
                  f.broadcaster->attach (&f[0]);
              };
          },
          { "A", "B", "C", "D" } },
        { "B is destroyed by A", [] (Fixture& f) { f[0].action = [&f] { f.listeners[1].reset(); }; }, { "A", "C" } },
        { "B is destroyed during its own callback",
          [] (Fixture& f) { f[1].action = [&f] { f.listeners[1].reset(); }; },
          { "A", "B", "C" } },
        { "B destroys the broadcaster",
          [] (Fixture& f) { f[1].action = [&f] { f.broadcaster.reset(); }; },
          { "A", "B" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        Fixture f;
        f.add ("A");
        f.add ("B");
        f.add ("C");
        c.arrange (f);

        auto* broadcaster = f.broadcaster.get();
        const auto survived = broadcaster->pass();

        EXPECT_EQ (f.log, c.expected);
        if (f.broadcaster != nullptr)
        {
            EXPECT_TRUE (survived);
            EXPECT_EQ (f.broadcaster->getNumRunningPasses(), 0);
        }
        else
        {
            EXPECT_FALSE (survived);
        }
    }
}

TEST (Broadcaster, DestroyedDuringPassDetachesEveryListenerOnceAndStopsEnclosingPasses)
{
    Fixture f;
    f.add ("A");
    f.add ("B");
    f.add ("C");

    // A starts an inner pass; in that inner pass B destroys the broadcaster. Neither pass may go on.
    bool inner = false;
    f[0].action = [&]
    {
        if (!inner)
        {
            inner = true;
            f.broadcaster->pass();
        }
    };
    f[1].action = [&] { f.broadcaster.reset(); };

    PingBroadcaster* raw = f.broadcaster.get();
    EXPECT_FALSE (raw->pass());

    EXPECT_EQ (f.log, (Log{ "A", "A", "B" }));
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (f[i].detachCount, 1) << f[i].name;
        EXPECT_TRUE (f[i].getBroadcasters().empty());
    }
}

TEST (Broadcaster, NestedPassCallsEveryoneAndRemovalsCorrectBothPasses)
{
    Fixture f;
    f.add ("A");
    f.add ("B");
    f.add ("C");

    // During the outer pass, A starts an inner pass. In the inner pass, B removes A (before both passes' index).
    bool inner = false;
    f[0].action = [&]
    {
        if (!inner)
        {
            inner = true;
            f.broadcaster->pass();
            f.log.push_back ("inner done");
        }
    };
    f[1].action = [&]
    {
        if (f.broadcaster->isRegistered (&f[0]))
            f.broadcaster->detach (&f[0]);
    };

    EXPECT_TRUE (f.broadcaster->pass());
    EXPECT_EQ (f.log, (Log{ "A", "A", "B", "C", "inner done", "B", "C" }));
    EXPECT_EQ (f.broadcaster->getNumRunningPasses(), 0);
}

TEST (Broadcaster, ListenerAndBroadcastersUnregisterFromEachOther)
{
    Log log;
    auto first = std::make_unique<PingBroadcaster>();
    auto second = std::make_unique<PingBroadcaster>();
    auto listener = std::make_unique<Recorder> ("L", log);

    first->attach (listener.get());
    second->attach (listener.get());
    EXPECT_EQ (listener->getBroadcasters().size(), 2u);

    second.reset();
    EXPECT_EQ (listener->getBroadcasters(), (std::vector<AbstractBroadcaster<PingListener>*>{ first.get() }));

    listener.reset();
    EXPECT_EQ (first->getNumListeners(), 0);
    first->pass();
    EXPECT_TRUE (log.empty());
}

TEST (Broadcaster, SingleListenerUnregistersOnDestruction)
{
    struct Single : AbstractBroadcaster<PingListener>::SingleListener
    {
        void ping() override { ++calls; }
        int calls = 0;
    };

    PingBroadcaster broadcaster;
    auto single = std::make_unique<Single>();
    broadcaster.attach (single.get());
    broadcaster.pass();
    EXPECT_EQ (single->calls, 1);
    EXPECT_EQ (single->getBroadcasters().size(), 1u);

    single.reset();
    EXPECT_EQ (broadcaster.getNumListeners(), 0);
}

TEST (Broadcaster, EmptyPassCallsNothingAndLeavesNoRunningIndex)
{
    PingBroadcaster broadcaster;
    EXPECT_TRUE (broadcaster.pass());
    EXPECT_EQ (broadcaster.getNumRunningPasses(), 0);
}
