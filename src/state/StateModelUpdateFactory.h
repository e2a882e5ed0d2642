#pragma once

#include "core/Recyclable.h"
#include "core/Recycler.h"
#include "core/Service.h"
#include "core/TargetedTaskFactory.h"
#include "state/SimpleModificationValue.h"
#include "state/StateModelModification.h"
#include "state/StateUpdateContext.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class StateModel;
class StateModelTreeTargetProvider;
class Disposer;

/** What the state update tasks of one domain act on: the domain's tree, its ids, the generation of the document it
    holds, the disposer of released payloads and the filter for stale simple changes. Written only by the thread that
    drains the domain's queue. */
class StateModelUpdateFactoryContext : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (StateModelUpdateFactoryContext)

    /** (context generation, task generation, model id) → true to drop a stale simple change. */
    using StaleFilter = std::function<bool (int, int, int)>;

    /** Takes whole-tree root updates over from the tasks that bring them, to assign them itself (the audio side
        spreads a switch over blocks). Called on the thread that drains the domain's queue. */
    class RootTakeOver
    {
    public:
        virtual ~RootTakeOver() = default;
        /** True when it took the assignment of `source` to `root` over; false leaves it to the task, at once. */
        virtual bool
        takeOver (StateUpdateContext context, std::shared_ptr<StateModel> source, StateModel& root) noexcept = 0;
    };

    StateModelUpdateFactoryContext (StateModel& stateRoot,
                                    StateModelTreeTargetProvider& targetProvider,
                                    Disposer* disposer = nullptr)
        : m_stateRoot (&stateRoot)
        , m_targetProvider (&targetProvider)
        , m_disposer (disposer)
    {
    }

    StateModel& getStateRoot() const noexcept { return *m_stateRoot; }
    StateModelTreeTargetProvider& getTargetProvider() const noexcept { return *m_targetProvider; }
    int getGeneration() const noexcept { return m_generation; }
    void setGeneration (int generation) noexcept { m_generation = generation; }
    Disposer* getDisposer() const noexcept { return m_disposer; }
    void setDisposer (Disposer* disposer) noexcept { m_disposer = disposer; }
    const StaleFilter& getStaleFilter() const noexcept { return m_staleFilter; }
    void setStaleFilter (StaleFilter filter) { m_staleFilter = std::move (filter); }

    /** Hands a payload released by a task to the disposer (released at once when there is none). */
    void disposeShared (std::shared_ptr<void> payload);

    /** Whether a root update (a document load) is on its way to this domain's tree: posted to its queue and not yet
        run or dismissed. Any thread; the posts and their ends are counted where they happen. */
    bool isRootUpdateWaiting() const noexcept
    {
        return m_rootUpdatesPosted.load (std::memory_order_acquire) != m_rootUpdatesEnded.load (std::memory_order_acquire);
    }
    void rootUpdatePosted() noexcept { m_rootUpdatesPosted.fetch_add (1, std::memory_order_acq_rel); }
    /** Whether the root updates this domain runs leave the leaves they do not change quiet (the audio side, whose
        listeners only follow values). Set by the thread that drains the domain's queue. */
    void setQuietWhenUnchanged (bool quiet) noexcept { m_quietWhenUnchanged = quiet; }
    bool isQuietWhenUnchanged() const noexcept { return m_quietWhenUnchanged; }
    void rootUpdateEnded() noexcept { m_rootUpdatesEnded.fetch_add (1, std::memory_order_acq_rel); }
    /** Whether a root update runs in a domain that hands it on to this one and has not been posted here yet: while it
        runs there, that tree's listeners may post changes of their own (a hand-over the load brings) that reach this
        queue ahead of it, and belong to it. Any thread. */
    bool isRootUpdateComing() const noexcept { return m_rootUpdatesComing.load (std::memory_order_acquire) != 0; }
    void rootUpdateComing (bool coming) noexcept
    {
        m_rootUpdatesComing.fetch_add (coming ? 1 : -1, std::memory_order_acq_rel);
    }
    /** Who takes whole-tree root updates over; null: they are assigned by their tasks. Set by the thread that drains
        the domain's queue. */
    void setRootTakeOver (RootTakeOver* takeOver) noexcept { m_rootTakeOver = takeOver; }
    RootTakeOver* getRootTakeOver() const noexcept { return m_rootTakeOver; }

private:
    StateModel* m_stateRoot;
    StateModelTreeTargetProvider* m_targetProvider;
    int m_generation = 0;
    Disposer* m_disposer;
    StaleFilter m_staleFilter;
    std::atomic<std::uint32_t> m_rootUpdatesPosted{ 0 };
    std::atomic<std::uint32_t> m_rootUpdatesEnded{ 0 };
    std::atomic<std::int32_t> m_rootUpdatesComing{ 0 };
    bool m_quietWhenUnchanged = false;
    RootTakeOver* m_rootTakeOver = nullptr;
};

/** Makes the pooled tasks that carry state changes to the other domain's tree and runs them there: informs, simple
    values, recorded modifications and root updates (document loads). Changes made for an older document than the
    receiving tree holds are dropped unless they carry bit 18. Tasks come from pools filled at construction, so the
    audio thread allocates nothing in the steady state. */
class StateModelUpdateFactory : public TargetedTaskFactory<StateModelUpdateFactoryContext>, public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (StateModelUpdateFactory)

    using Context = StateModelUpdateFactoryContext;
    using TargetedTask = TargetedTaskFactory<Context>::TargetedTask;

    /** A pooled task that releases its payload when it goes back to its pool. */
    template <class T>
    class PooledTask : public T, public Recyclable
    {
    public:
        void dismiss() override { this->recycle(); }
        void clearForReuse() override { T::releasePayload(); }
    };

    /** Tells a model that it changed, without touching its value. */
    class StateModelInform : public TargetedTask
    {
    public:
        KESTRELON_TASK_TYPE_KEY (StateModelInform)
        void setPayload (StateUpdateContext context, std::int32_t modelId, int generation);
        void execute() override;
        void releasePayload() {}

        StateUpdateContext context;
        std::int32_t modelId = -1;
        int generation = 0;
    };

    /** Sets a leaf's value. */
    class StateModelSimpleModificationUpdate : public TargetedTask
    {
    public:
        KESTRELON_TASK_TYPE_KEY (StateModelSimpleModificationUpdate)
        void setPayload (StateUpdateContext context,
                         const SimpleModificationValue& value,
                         std::int32_t modelId,
                         int generation);
        void execute() override;
        void releasePayload();

        StateUpdateContext context;
        SimpleModificationValue value;
        std::int32_t modelId = -1;
        int generation = 0;
    };

    /** Applies a recorded modification to its target model. */
    class StateModelModificationUpdate : public TargetedTask
    {
    public:
        KESTRELON_TASK_TYPE_KEY (StateModelModificationUpdate)
        void
        setPayload (StateUpdateContext context, std::shared_ptr<StateModelModification> modification, int generation);
        void execute() override;
        void releasePayload();

        StateUpdateContext context;
        std::shared_ptr<StateModelModification> modification;
        int generation = 0;
    };

    /** Replaces a tree's content (a document load) and raises the receiving side's generation. A whole-tree update
        assigns the source to the root through the root's direct modifier, unless the domain's take-over takes it. */
    class StateModelRootUpdate : public TargetedTask
    {
    public:
        KESTRELON_TASK_TYPE_KEY (StateModelRootUpdate)
        using ApplyFunction =
            std::function<void (StateUpdateContext, std::shared_ptr<StateModel> source, StateModel& root)>;

        void setPayload (ApplyFunction apply,
                         Context::StaleFilter staleFilter,
                         StateUpdateContext context,
                         std::shared_ptr<StateModel> source,
                         int generation,
                         bool wholeTree);
        void execute() override;
        /** Handed on to the linked domains by now: they no longer count it as coming. */
        void finished() override;
        void releasePayload();

        ApplyFunction apply;
        Context::StaleFilter staleFilter;
        StateUpdateContext context;
        std::shared_ptr<StateModel> source;
        int generation = 0;
        bool wholeTree = false;
        /** Counted as waiting in its target's context until it is released. */
        bool counted = false;

    private:
        /** Tells the domains the sender hands it on to (all but the one its chain began in) that it comes, or that
            it has been posted to them. */
        void tellReceivers (bool coming) noexcept;
        bool m_toldReceivers = false;
    };

    template <class T>
    using Pool = Recycler<PooledTask<T>>;

    /** Capacity: the number of host parameters; the pool of simple changes holds twice as many tasks. */
    StateModelUpdateFactory (Context& context, int capacity);
    ~StateModelUpdateFactory() override;

    /** Sends a change notice for a model. Any thread of the sending domain. */
    void obtainInform (StateUpdateContext context, std::int32_t modelId, StateModelUpdateFactory& origin);
    /** Sends a value for a leaf. */
    void obtainSimpleModificationUpdate (StateUpdateContext context,
                                         const SimpleModificationValue& value,
                                         std::int32_t modelId,
                                         StateModelUpdateFactory& origin);
    /** Sends a recorded modification (it knows its target id). */
    void obtainModificationUpdate (StateUpdateContext context,
                                   std::shared_ptr<StateModelModification> modification,
                                   StateModelUpdateFactory& origin);
    /** Posts a root update; it also runs in every linked factory's domain. */
    void postRootUpdate (StateModelRootUpdate::ApplyFunction apply,
                         Context::StaleFilter staleFilter,
                         StateUpdateContext context,
                         std::shared_ptr<StateModel> source,
                         int generation);
    /** Posts a root update that assigns the whole source tree to the receiving root (a document load); it also runs
        in every linked factory's domain. The source's member lists are built here, on the posting thread. */
    void postWholeTreeUpdate (StateUpdateContext context, std::shared_ptr<StateModel> source, int generation);

    Pool<StateModelSimpleModificationUpdate>& getSimplePool() noexcept { return m_simple; }

    /** Whether a task made at `generation` still applies to the context (same document, or bit 18). */
    static bool isCurrent (const Context& context, StateUpdateContext word, int generation) noexcept;

private:
    void reissueRootUpdate (StateModelRootUpdate* task, LinkableTaskFactory* origin);
    /** Counts a root update about to be posted as waiting in this factory's context. */
    void countRootUpdate (StateModelRootUpdate* task) noexcept;
    int originGeneration (StateModelUpdateFactory& origin) const noexcept;

    Pool<StateModelInform> m_informs;
    Pool<StateModelModificationUpdate> m_modifications;
    Pool<StateModelSimpleModificationUpdate> m_simple;
    Pool<StateModelRootUpdate> m_roots;
};
