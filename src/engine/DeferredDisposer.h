#pragma once

#include "core/JuceHeaders.h"
#include "core/MessageTimer.h"
#include "state/ZoneContext.h"

#include <memory>
#include <vector>

/** A disposer for buffers that the audio thread lets go of: it parks each payload in a ring of slots made in advance
    and frees it later on the message thread (every 100 ms, on `collect` and when it is destroyed), so dropping a
    buffer neither frees nor allocates on the audio thread. Its owner keeps it alive longer than everything that
    disposes into it.

    disposeShared: one producer thread at a time (the audio thread while it runs). collect and the destructor: the
    message thread. */
class DeferredDisposer final : public Disposer, private MessageTimer
{
public:
    /** capacity: how many payloads may wait at once. */
    explicit DeferredDisposer (int capacity);
    ~DeferredDisposer() override;

    /** Parks a deleted object's payload; an object that is not shared is wrapped on the caller's thread. */
    void dispose (Deletable* object) override;
    /** Parks one reference. With every slot taken, the reference is released where it is (never expected: the
        capacity covers every buffer its owners hold). */
    void disposeShared (std::shared_ptr<void> payload) override;

    /** Releases everything parked so far. Message thread. */
    void collect();

    /** How many payloads wait to be released. */
    int getNumWaiting() const noexcept { return m_fifo.getNumReady(); }

private:
    void timerCallback() override { collect(); }

    juce::AbstractFifo m_fifo;
    std::vector<std::shared_ptr<void>> m_slots;

    JUCE_DECLARE_NON_COPYABLE (DeferredDisposer)
};
