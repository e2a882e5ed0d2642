#include "engine/MidiInputCallback.h"

MidiInputCallback::MidiInputCallback()
{
    m_a.ensureSize (reservedBytes);
    m_b.ensureSize (reservedBytes);
}

void MidiInputCallback::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    const auto wanted = getChannel();
    if (wanted != 0)
    {
        const auto* data = message.getRawData();
        const auto status = message.getRawDataSize() > 0 ? (int) data[0] : 0;
        const auto channel = status < 0xf0 ? (status & 0x0f) + 1 : 0;
        if (channel != wanted)
            return;
    }

    const juce::SpinLock::ScopedLockType lock (m_lock);
    m_writeBuffer->addEvent (message, 0);
}

const juce::MidiBuffer& MidiInputCallback::swapBuffers() noexcept
{
    juce::MidiBuffer* readBuffer = nullptr;
    {
        const juce::SpinLock::ScopedLockType lock (m_lock);
        readBuffer = m_writeBuffer;
        m_writeBuffer = (readBuffer == &m_a) ? &m_b : &m_a;
        // The new write buffer was read in the previous block; clearing keeps its memory.
        m_writeBuffer->clear();
    }
    return *readBuffer;
}
