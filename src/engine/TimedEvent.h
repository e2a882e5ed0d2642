#pragma once

#include <cstdint>
#include <vector>

/** A trigger inside a host block: a MIDI note, an audio transient or a MIDI-selected wave.

    Seven 32-bit fields, kept in lists sorted by `offset` so that a consumer can cut its
    processing at each event and apply the events in time order.
*/
struct TimedEvent
{
    /** What happened. */
    enum Kind : std::int32_t
    {
        noteTrigger = 0, ///< a note-on from MIDI, or from the audio trigger with `delayed` 1
        noteOff = 1,
        preTrigger = 4,  ///< made by a module for its look-ahead glide
        fireUserWave = 5 ///< `index` names the user wave, 0 to 8
    };

    std::int32_t offset = 0; ///< sample position of the event, the sort key
    std::int32_t kind = noteTrigger;
    std::int32_t note = 0;     ///< MIDI note number, 0 when the kind has none
    std::int32_t velocity = 0; ///< 0 to 127, 0 when the kind has none
    float value = 0.0f;        ///< 0.5 for audio-trigger events, 0 otherwise
    std::int32_t delayed = 0;  ///< 1 when `offset` already includes the trigger look-ahead delay
    std::int32_t index = -1;   ///< -1 for none; the wave index of a wave-selection event

    friend bool operator== (const TimedEvent&, const TimedEvent&) = default;
};

static_assert (sizeof (TimedEvent) == 28, "seven 32-bit fields");

/** A list of timed events in time order. Its owner reserves room for a block's events when it
    is prepared, so that inserting on the audio thread does not allocate in the common case. */
using TimedEventList = std::vector<TimedEvent>;

/** Inserts a copy of `event` so that the list stays sorted by offset, after every event that has
    the same offset (events at one offset keep the order in which they were inserted).

    Events that arrive in time order are appended; otherwise the place is found by binary search.
    The list grows only when its reserved capacity is used up.
    Audio thread. */
void insertSortedEvent (TimedEventList& list, const TimedEvent& event);
