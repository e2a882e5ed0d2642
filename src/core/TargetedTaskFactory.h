#pragma once

#include "core/LinkableTaskFactory.h"

/** A linkable factory whose tasks act on one target object, given at construction. */
template <class T>
class TargetedTaskFactory : public LinkableTaskFactory
{
public:
    /** A task that acts on the factory's target. */
    class TargetedTask : public LinkableTaskFactory::LinkableTask
    {
    public:
        T* getTarget() const noexcept { return m_target; }
        void setTarget (T* target) noexcept { m_target = target; }

    protected:
        T* m_target = nullptr;
    };

    explicit TargetedTaskFactory (T* target) noexcept
        : m_target (target)
    {
    }

    /** Stamps sender and origin, points the task at the target and enqueues it. Every task posted here
        must be a TargetedTask.
    */
    void postWithOrigin (LinkableTask* task, LinkableTaskFactory* origin) override
    {
        jassert (dynamic_cast<TargetedTask*> (task) != nullptr);
        static_cast<TargetedTask*> (task)->setTarget (m_target);
        LinkableTaskFactory::postWithOrigin (task, origin);
    }

    T* getTarget() const noexcept { return m_target; }

protected:
    T* m_target;
};
