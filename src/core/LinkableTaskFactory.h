#pragma once

#include "core/JuceHeaders.h"
#include "core/ListenerPassList.h"
#include "core/RecycableTaskFactory.h"
#include "core/TaskQueue.h"

#include <cstdint>

/** A task factory that is linked to one queue and to factories of other domains.

    Tasks it posts name it (or the factory it acts for, its identity) as their sender. After a task has
    run, every factory linked from the sender re-issues it through the pipe for the task's class, except
    the factory where the chain of copies began: with links both ways between A and B, a task posted at A
    runs once in A's domain and once in B's.

    link, addPipe and unlinkAll run during set-up and take-down, with no task of the factory in flight.
*/
class LinkableTaskFactory : public RecycableTaskFactory
{
public:
    /** A task made by a linkable factory; it knows where its chain began and who sent this copy. */
    class LinkableTask : public TaskQueue::Task
    {
    public:
        /** execute(), then tell the sender's listeners, then finished(). */
        void run() override;

        /** The task's own work. */
        virtual void execute() = 0;

        /** Hook after the listeners were told. */
        virtual void finished() {}

        LinkableTaskFactory* getOrigin() const noexcept { return m_origin; }
        LinkableTaskFactory* getSender() const noexcept { return m_sender; }

    private:
        friend class LinkableTaskFactory;
        LinkableTaskFactory* m_origin = nullptr;
        LinkableTaskFactory* m_sender = nullptr;
    };

    /** Told about every task of a factory that has run, on the thread that ran it. */
    class LinkableTaskFactoryListener
    {
    public:
        virtual ~LinkableTaskFactoryListener() = default;
        virtual void taskExecuted (LinkableTask* task, LinkableTaskFactory* origin) = 0;
    };

    /** A link from one factory to another: the receiving factory re-issues the watched factory's tasks. */
    class LinkableTaskFactoryLink : public LinkableTaskFactoryListener
    {
    public:
        LinkableTaskFactoryLink (LinkableTaskFactory* from, LinkableTaskFactory* to) noexcept;
        ~LinkableTaskFactoryLink() override;

        void taskExecuted (LinkableTask* task, LinkableTaskFactory* origin) override;

        LinkableTaskFactory* getFrom() const noexcept { return m_from; }
        LinkableTaskFactory* getTo() const noexcept { return m_to; }

    private:
        friend class LinkableTaskFactory;
        LinkableTaskFactory* m_from;
        LinkableTaskFactory* m_to;
        LinkableTaskFactory* m_attachedTo = nullptr;
    };

    /** Re-issues tasks of one or more classes in a receiving factory. */
    class AbstractPipe
    {
    public:
        virtual void forward (LinkableTask* task, LinkableTaskFactory* origin) = 0;
        virtual std::vector<std::uint64_t> getTypeKeys() const = 0;
        virtual ~AbstractPipe() = default;
    };

    /** A pipe that hands tasks of class Task to a member function of the receiving factory. */
    template <class Task, class Factory>
    class Pipe : public AbstractPipe
    {
    public:
        using Handler = void (Factory::*) (Task*, LinkableTaskFactory*);

        Pipe (Factory* factory, Handler handler) noexcept
            : m_factory (factory)
            , m_handler (handler)
        {
        }

        void forward (LinkableTask* task, LinkableTaskFactory* origin) override
        {
            (m_factory->*m_handler) (static_cast<Task*> (task), origin);
        }

        std::vector<std::uint64_t> getTypeKeys() const override { return { Task::getStaticTypeKey() }; }

    private:
        Factory* m_factory;
        Handler m_handler;
    };

    LinkableTaskFactory();
    ~LinkableTaskFactory() override;

    /** Posts a task that begins its chain here. */
    virtual void post (LinkableTask* task);

    /** A task for the linked queue's pre-task list, or none. */
    virtual std::unique_ptr<TaskQueue::Task> createPreTask() { return {}; }

    /** A task for the linked queue's post-task list, or none. */
    virtual std::unique_ptr<TaskQueue::Task> createPostTask() { return {}; }

    /** Called when a queue links the factory. */
    virtual void linked() {}

    /** Called by the destructor of the queue the factory is linked to. */
    virtual void unlinked() {}

    /** "<queue name>:<class>", followed by "(<identity's name>)" when acting for another factory.
        For diagnostics only.
    */
    virtual juce::String getName() const;

    /** Re-issues a task that ran elsewhere through the pipe for its class; nothing when there is none. */
    virtual void route (LinkableTask* task, LinkableTaskFactory* origin);

    /** Stamps the task with sender and origin and enqueues it. */
    virtual void postWithOrigin (LinkableTask* task, LinkableTaskFactory* origin);

    /** Posts the task to the linked queue; without a queue the task is dismissed unrun. */
    virtual void enqueue (LinkableTask* task);

    /** Adds a pipe; a later pipe for the same type key replaces the earlier one. */
    void addPipe (std::unique_ptr<AbstractPipe> pipe);

    /** Makes a link from one factory to another. Set-up only. */
    static void link (LinkableTaskFactory* from, LinkableTaskFactory* to);

    /** Removes every link of the factory, in both directions. Take-down only. */
    void unlinkAll();

    /** Registers a listener that is told about every task of this factory that has run. */
    void addListener (LinkableTaskFactoryListener* listener);
    void removeListener (LinkableTaskFactoryListener* listener);

    TaskQueue* getQueue() const noexcept { return m_queue; }
    void setQueue (TaskQueue* queue) noexcept { m_queue = queue; }

    /** The factory that this factory's tasks name as their sender (itself unless set otherwise). */
    LinkableTaskFactory* getIdentity() const noexcept { return m_identity; }
    void setIdentity (LinkableTaskFactory* identity) noexcept { m_identity = identity != nullptr ? identity : this; }

    const juce::Array<LinkableTaskFactoryLink*>& getOutgoingLinks() const noexcept { return m_outgoingLinks; }
    const juce::Array<LinkableTaskFactoryLink*>& getIncomingLinks() const noexcept { return m_incomingLinks; }

protected:
    /** Tells every listener that a task of this factory has run. Thread that ran the task. */
    void notifyTaskExecuted (LinkableTask* task, LinkableTaskFactory* origin);

    TaskQueue* m_queue = nullptr;
    LinkableTaskFactory* m_identity;

private:
    ListenerPassList<LinkableTaskFactoryListener> m_listeners;
    juce::Array<LinkableTaskFactoryLink*> m_outgoingLinks;
    juce::Array<LinkableTaskFactoryLink*> m_incomingLinks;
    juce::HashMap<juce::int64, AbstractPipe*> m_pipeTable{ 101 };
    juce::OwnedArray<AbstractPipe> m_pipes;

    JUCE_DECLARE_NON_COPYABLE (LinkableTaskFactory)
};
