#pragma once

#include "dsp/SamplerateListener.h"

/** Wave-table samples per second of audio for a table of 8,192 samples (8192 / sample
    rate). Updated on the host's prepare call; read on the audio thread. */
class WaveAudioMath : public SamplerateListener
{
public:
    explicit WaveAudioMath (double sampleRate) noexcept { sampleRateChanged (sampleRate); }

    void sampleRateChanged (double sampleRate) override { m_tableStep = 8192.0 / sampleRate; }

    double getTableStep() const noexcept { return m_tableStep; }

private:
    double m_tableStep = 0.0;
};
