#pragma once

#include "core/CircularFifoStream.h"

/** A run of audio samples of the audio trigger's graph: level is the largest input magnitude in the run, value the
    strongest scheduled trigger value (positive: fired; negative: an onset at or below the threshold; 0: none). */
struct AudioTriggerGraphElement
{
    float level = 0.0f;
    float value = 0.0f;
};

/** One stream of the audio trigger's graph elements: written by the audio thread, read by the editor's timer; 1,024
    elements, one slot kept free, so at most 1,023 wait; what does not fit is dropped. */
class AudioTriggerGraphData : public CircularFifoStream<AudioTriggerGraphElement, 1024>
{
public:
    using Element = AudioTriggerGraphElement;
    static constexpr int capacity = 1024;
};

/** Folds every N input elements into one (the largest level; the larger value when it is positive, else the smaller,
    so a fired trigger wins, else the strongest sub-threshold onset) and writes it to a stream. Audio thread. */
class AudioTriggerGraphAggregator
{
public:
    explicit AudioTriggerGraphAggregator (AudioTriggerGraphData& stream, int count = 1) noexcept
        : m_stream (stream)
        , m_count (count < 1 ? 1 : count)
    {
    }

    /** A new run length. The run in progress keeps what it folded, so a run that already holds at least the new
        length is written with its next element. */
    void setCount (int count) noexcept { m_count = count < 1 ? 1 : count; }

    int getCount() const noexcept { return m_count; }

    void push (AudioTriggerGraphData::Element element) noexcept
    {
        m_accumulated = accumulate (m_accumulated, element);
        if (++m_collected >= m_count)
        {
            m_stream.write (&m_accumulated, 1);
            m_accumulated = {};
            m_collected = 0;
        }
    }

    static AudioTriggerGraphData::Element accumulate (AudioTriggerGraphData::Element a,
                                                      AudioTriggerGraphData::Element b) noexcept
    {
        const auto larger = a.value > b.value ? a.value : b.value;
        const auto smaller = a.value < b.value ? a.value : b.value;
        return { a.level > b.level ? a.level : b.level, larger > 0.0f ? larger : smaller };
    }

private:
    AudioTriggerGraphData& m_stream;
    int m_count;
    AudioTriggerGraphData::Element m_accumulated;
    int m_collected = 0;
};
