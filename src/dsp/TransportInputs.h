#pragma once

#include <span>

/** The sample rate, tempo and host position that the LFOs and smoothers read.

    The block loop owns one per plug-in instance and keeps it current: the rate at
    prepare time; tempo, position and the chunk index before each range. Nodes keep
    a reference and read it when they process. The quarter-note history maps a
    running sample index (masked by its power-of-two size) to the host position at
    that sample, so a node that runs behind the transport (latency) can ask where
    the bar grid stood a number of samples back.

    Audio thread reads; written between ranges by the audio thread or at prepare.
*/
struct TransportInputs
{
    double sampleRate = 44100.0;

    /** Quarter notes per minute; never below 1. */
    double tempo = 120.0;

    /** Position in quarter notes of the first sample of the range being processed. */
    double quarterNotes = 0.0;

    /** Ring of past (and forecast) positions in quarter notes; its size is a power of two. */
    std::span<const double> quarterNoteHistory;

    /** Index in the history of the first sample of the range being processed. */
    int chunkIndex = 0;

    /** Position in quarter notes of the sample `offset` samples before the range's first
        sample. Without a history the position is extrapolated back at the current tempo. */
    double quarterNotesBefore (int offset) const noexcept
    {
        const auto size = static_cast<int> (quarterNoteHistory.size());
        if (size > 0 && (size & (size - 1)) == 0)
            return quarterNoteHistory[static_cast<std::size_t> ((chunkIndex - offset) & (size - 1))];

        return quarterNotes - offset * tempo / (60.0 * sampleRate);
    }
};
