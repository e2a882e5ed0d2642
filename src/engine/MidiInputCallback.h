#pragma once

#include "core/JuceHeaders.h"

#include <atomic>

/** Receives a MIDI input device's messages on the system's MIDI thread and hands them to the audio thread.

    The MIDI thread appends to one of two buffers; at the start of a block the audio thread swaps them and
    reads the other. Both sides hold a spin lock only for a pointer swap or a single append (the buffers keep
    their memory), so every message is delivered exactly once, in the first block that starts after it arrived.
*/
class MidiInputCallback : public juce::MidiInputCallback
{
public:
    /** Bytes each buffer reserves up front, so appends rarely allocate. */
    static constexpr int reservedBytes = 8192;

    MidiInputCallback();

    /** 0 accepts every channel, 1 to 16 only that channel; any other value accepts nothing. Any thread. */
    void setChannel (int channel) noexcept { m_channel.store (channel, std::memory_order_relaxed); }
    int getChannel() const noexcept { return m_channel.load (std::memory_order_relaxed); }

    /** MIDI thread: drops a message of another channel, appends the rest at sample position 0. */
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    /** Audio thread: makes everything appended so far readable and starts a fresh write buffer; the result
        stays valid until the next call. No allocation. */
    const juce::MidiBuffer& swapBuffers() noexcept;

private:
    juce::MidiBuffer m_a;
    juce::MidiBuffer m_b;
    juce::MidiBuffer* m_writeBuffer = &m_a;
    juce::SpinLock m_lock;
    std::atomic<int> m_channel{ 1 };
};
