#pragma once

#include "core/ClearableFifo.h"
#include "core/JuceHeaders.h"

/** A ClearableFifo that any number of producers may push into: pushes and clears serialise on the FIFO's
    lock, while the one consumer reads without it. Any thread may push.
*/
template <typename T>
class MultiInputFifo : public ClearableFifo<T>
{
public:
    using ClearableFifo<T>::ClearableFifo;

    bool push (const T& value) override
    {
        const juce::ScopedLock sl (m_lock);
        return ClearableFifo<T>::push (value);
    }

protected:
    void advanceActiveIndex() override
    {
        const juce::ScopedLock sl (m_lock);
        ClearableFifo<T>::advanceActiveIndex();
    }

    juce::CriticalSection m_lock;
};
