#pragma once

#include "dsp/OscControllerBeat.h"
#include "dsp/OscControllerHz.h"
#include "dsp/OscControllerNote.h"

/** The rate controller of a section's LFO: the timing mode picks the tempo-synced,
    free (Hz) or MIDI-note rate; the trigger mode picks following the transport,
    retriggered looping, or retriggered one-shot.

    The ports are the section's LFO settings on the audio side, read at every block,
    so a change of mode takes effect at the next block. Audio thread.
*/
class OscControllerKestrelonLfo : public AudioNode, public OscController
{
public:
    /** Timing modes. */
    static constexpr int timingBeat = 0;
    static constexpr int timingHz = 1;
    static constexpr int timingNote = 2;

    /** Trigger modes. */
    static constexpr int triggerFollowTransport = 0;
    static constexpr int triggerLoop = 1;
    static constexpr int triggerOneShot = 2;

    struct Ports
    {
        const int* timingMode = nullptr;
        const int* triggerMode = nullptr;
        const int* length = nullptr;
        const float* speed = nullptr;
        const float* transposition = nullptr;
    };

    /** All five ports must be given. */
    OscControllerKestrelonLfo (const AudioNode* parent,
                               const Ports& ports,
                               const TransportInputs& transport,
                               const PitchAudioMath& pitch) noexcept;

    void setFrequency (OscCore& osc) noexcept override;
    void sync (OscCore& osc, int unused, int offset) noexcept override;
    void process (OscCore& osc, int numSamples, int offset, int mode) noexcept override;
    bool isTriggered() const noexcept override;

    /** Brings the rate (and, for an LFO that follows the transport, the phase) up to date after a trigger, a
        transport start or a change of mode, `offset` samples behind the transport. In Note timing, or with a
        trigger mode other than 0, only the rate is set (the trigger owns the phase); otherwise the child's
        sync takes the phase from the transport. The mode (1 note trigger, 2 transport start, 3 mode change)
        does not change what happens. */
    void retrigger (OscCore& osc, int mode, int offset) noexcept;

    /** The rate in Hz the current settings give (for time axes): the same laws as the
        audio path, 1.0 for a timing mode outside 0 .. 2. */
    float getFrequency() const noexcept;

    OscControllerNote& getNoteController() noexcept { return m_note; }

private:
    OscController* childFor (int timingMode) noexcept;

    Ports m_ports;
    OscControllerBeat m_beat;
    OscControllerHz m_hz;
    OscControllerNote m_note;
};
