#pragma once

#include <array>

/** The equal-tempered frequency of every MIDI note, built once per plug-in instance.
    Read-only after construction; any thread. */
class PitchAudioMath
{
public:
    static constexpr int numNotes = 128;

    PitchAudioMath() noexcept;

    /** The frequency in Hz of a MIDI note; notes outside 0 .. 127 give the nearest one. */
    float getNoteFrequency (int note) const noexcept;

    const std::array<float, numNotes>& getNoteFrequencies() const noexcept { return m_noteFrequencies; }

private:
    std::array<float, numNotes> m_noteFrequencies{};
};
