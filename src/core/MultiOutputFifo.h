#pragma once

#include "core/ClearableFifo.h"
#include "core/JuceHeaders.h"

/** A ClearableFifo with many consumers: pop and isEmpty serialise on the FIFO's lock; push takes no lock
    and must come from one thread at a time. The task and event pools are built on it.
*/
template <typename T>
class MultiOutputFifo : public ClearableFifo<T>
{
public:
    using ClearableFifo<T>::ClearableFifo;

    bool pop (T& out) override
    {
        const juce::ScopedLock sl (m_lock);
        return ClearableFifo<T>::pop (out);
    }

    bool isEmpty() override
    {
        const juce::ScopedLock sl (m_lock);
        return ClearableFifo<T>::isEmpty();
    }

    /** The consumers' lock, for callers that take front() and advance() as one step. */
    juce::CriticalSection& getLock() noexcept { return m_lock; }

private:
    juce::CriticalSection m_lock;
};
