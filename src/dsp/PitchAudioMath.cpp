#include "dsp/PitchAudioMath.h"

#include <algorithm>

PitchAudioMath::PitchAudioMath() noexcept
{
    // A running product in double precision from note 0 (8.1758 Hz) up by semitones.
    double frequency = 8.175798915643707;
    for (auto& entry : m_noteFrequencies)
    {
        entry = static_cast<float> (frequency);
        frequency *= 1.0594630943592953;
    }
}

float PitchAudioMath::getNoteFrequency (int note) const noexcept
{
    return m_noteFrequencies[static_cast<std::size_t> (std::clamp (note, 0, numNotes - 1))];
}
