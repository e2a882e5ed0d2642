#pragma once

#include "dsp/AudioNode.h"
#include "dsp/OscController.h"
#include "dsp/PitchAudioMath.h"

#include <algorithm>
#include <cmath>

/** LFO rate that follows the last triggering MIDI note, transposed by a number of
    semitones; the phase runs freely and is restarted by triggers. Audio thread. */
class OscControllerNote : public AudioNode, public OscController
{
public:
    /** transposition: the section's pitch offset in semitones, read at every block. */
    OscControllerNote (const AudioNode* parent, const float& transposition, const PitchAudioMath& pitch) noexcept
        : AudioNode (parent)
        , m_transposition (transposition)
        , m_pitch (pitch)
    {
    }

    /** Keeps the note of a trigger; notes outside 0 .. 127 are limited to that range. */
    void setNote (int note) noexcept { m_note = std::clamp (note, 0, PitchAudioMath::numNotes - 1); }
    int getNote() const noexcept { return m_note; }

    float getRate() const noexcept { return m_pitch.getNoteFrequency (m_note) * std::exp2 (m_transposition / 12.0f); }

    void setFrequency (OscCore& osc) noexcept override { osc.setFrequency (getRate()); }
    void sync (OscCore& osc, int, int) noexcept override { setFrequency (osc); }
    bool isTriggered() const noexcept override { return true; }

private:
    const float& m_transposition;
    const PitchAudioMath& m_pitch;
    int m_note = 0;
};
