#pragma once

#include "core/Recyclable.h"
#include "core/TaskQueue.h"

/** A task factory whose tasks come from pools and return to them when dismissed. */
class RecycableTaskFactory : public TaskQueue::TaskFactory
{
public:
    /** A task of class T that goes back to its pool when the queue dismisses it. */
    template <class T>
    class RecyclableTask : public T, public Recyclable
    {
    public:
        using T::T;

        void dismiss() override { this->recycle(); }
    };
};
