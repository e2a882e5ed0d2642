#pragma once

#include "core/Service.h"
#include "dsp/SamplerateListener.h"
#include "tables/SharedConstants.h"

/** Per-rate constants of the filter laws: w0 = pi * 20.6017 Hz / sample rate, the angular
    frequency of the program-wide lowest frequency (MIDI note 16), and half of it.
    Service "FilterAudioMath" (shared domain). Updated on the host's prepare call; read on the audio thread. */
class FilterAudioMath : public Service, public SamplerateListener
{
public:
    KESTRELON_SERVICE_IDENTIFIER (FilterAudioMath)

    /** The frequency of MIDI note 16, the lowest frequency of the filter and smoothing laws. */
    static constexpr double lowestFrequency = SharedConstants::lowestScaleFrequency;

    explicit FilterAudioMath (double sampleRate) noexcept { sampleRateChanged (sampleRate); }

    void sampleRateChanged (double sampleRate) override
    {
        m_w0 = lowestFrequency * 3.141592653589793 / sampleRate;
        m_halfW0 = m_w0 * 0.5;
    }

    double getW0() const noexcept { return m_w0; }
    double getHalfW0() const noexcept { return m_halfW0; }

private:
    double m_w0 = 0.0;
    double m_halfW0 = 0.0;
};
