#pragma once

#include "dsp/AudioNode.h"
#include "dsp/LfoLength.h"
#include "dsp/OscController.h"
#include "dsp/TransportInputs.h"

/** Tempo-synced LFO rate: one period per LFO length (a fraction of a bar), with the
    phase locked to the host's bar grid of the audio being heard. Audio thread. */
class OscControllerBeat : public AudioNode, public OscController
{
public:
    /** length: the section's LFO length value (0 .. 22), read at every block. */
    OscControllerBeat (const AudioNode* parent, const int& length, const TransportInputs& transport) noexcept
        : AudioNode (parent)
        , m_length (length)
        , m_transport (transport)
    {
    }

    /** The rate in Hz at the current tempo. */
    double getRate() const noexcept { return m_transport.tempo / (quarterNotes() * 60.0); }

    void setFrequency (OscCore& osc) noexcept override { osc.setFrequency (getRate()); }

    /** Sets the rate, then the phase from the host position `offset` samples back. */
    void sync (OscCore& osc, int, int offset) noexcept override
    {
        setFrequency (osc);
        osc.setPhase (m_transport.quarterNotesBefore (offset) / quarterNotes());
    }

    bool isTriggered() const noexcept override { return false; }

private:
    double quarterNotes() const noexcept { return getLfoLength (m_length).quarterNotes(); }

    const int& m_length;
    const TransportInputs& m_transport;
};
