#include "dsp/OscControllerKestrelonLfo.h"

OscControllerKestrelonLfo::OscControllerKestrelonLfo (const AudioNode* parent,
                                                      const Ports& ports,
                                                      const TransportInputs& transport,
                                                      const PitchAudioMath& pitch) noexcept
    : AudioNode (parent)
    , m_ports (ports)
    , m_beat (this, *ports.length, transport)
    , m_hz (this, *ports.speed)
    , m_note (this, *ports.transposition, pitch)
{
}

OscController* OscControllerKestrelonLfo::childFor (int timingMode) noexcept
{
    switch (timingMode)
    {
        case timingBeat:
            return &m_beat;
        case timingHz:
            return &m_hz;
        case timingNote:
            return &m_note;
        default:
            return nullptr;
    }
}

void OscControllerKestrelonLfo::setFrequency (OscCore& osc) noexcept
{
    if (auto* child = childFor (*m_ports.timingMode))
        child->setFrequency (osc);
}

void OscControllerKestrelonLfo::sync (OscCore& osc, int unused, int offset) noexcept
{
    const int timing = *m_ports.timingMode;
    if (timing == timingNote)
    {
        m_note.sync (osc, unused, offset);
        return;
    }

    auto* child = childFor (timing);
    if (child == nullptr)
        return;

    // A retriggered LFO keeps its own phase; one that follows the transport takes it.
    if (*m_ports.triggerMode != triggerFollowTransport)
        child->setFrequency (osc);
    else
        child->sync (osc, unused, offset);
}

void OscControllerKestrelonLfo::retrigger (OscCore& osc, int, int offset) noexcept
{
    sync (osc, 0, offset);
}

bool OscControllerKestrelonLfo::isTriggered() const noexcept
{
    return *m_ports.triggerMode != triggerFollowTransport || *m_ports.timingMode == timingNote;
}

void OscControllerKestrelonLfo::process (OscCore& osc, int numSamples, int offset, int mode) noexcept
{
    const bool oneShot = *m_ports.triggerMode == triggerOneShot && *m_ports.timingMode != timingNote;
    osc.setOneShot (oneShot);

    if (! oneShot && osc.isFinished())
        osc.start();

    if (osc.isFinished())
        setFrequency (osc);
    else
    {
        sync (osc, 0, offset);
        osc.wrapPhase();
    }

    osc.process (numSamples, mode);
}

float OscControllerKestrelonLfo::getFrequency() const noexcept
{
    switch (*m_ports.timingMode)
    {
        case timingBeat:
            return static_cast<float> (m_beat.getRate());
        case timingHz:
            return m_hz.getRate();
        case timingNote:
            return m_note.getRate();
        default:
            return 1.0f;
    }
}
