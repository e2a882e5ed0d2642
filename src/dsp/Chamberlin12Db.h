#pragma once

#include "dsp/AudioNode.h"
#include "dsp/FilterLaws.h"

class FilterAudioMath;

/** One stereo two-pole state-variable filter: two trapezoidal integrators solved without delay in the loop,
    advanced twice per sample on the held input, with a resonance feedback that saturates as the band-pass signal
    grows. Low-pass, high-pass, band-pass, notch and peak differ only in the signal they output.

    Built on the message thread with its owner; the run procedures run on the audio thread and allocate nothing. */
class Chamberlin12Db : public AudioNode
{
public:
    enum class Response
    {
        lowPass,
        highPass,
        bandPass,
        notch,
        peak
    };

    struct Channel
    {
        float hp = 0.0f;
        float bp = 0.0f;
        float lp = 0.0f;
        float s1 = 0.0f;
        float s2 = 0.0f;
    };

    /** Needs the "FilterAudioMath" service. */
    Chamberlin12Db (const AudioNode* parent, const FilterLaws::FilterModelPorts& ports);

    /** Filter the first n samples of both channels in place. Audio thread. */
    void runLowPass (int n) noexcept;
    void runHighPass (int n) noexcept;
    void runBandPass (int n) noexcept;
    void runNotch (int n) noexcept;
    void runPeak (int n) noexcept;

    /** Both channel records back to zero; the coefficients stay. */
    void reset() noexcept;

    /** Damping from a resonance value, limited to 0..1: (1 - cbrt r) x 0.9975 + 0.0025; the notch uses
        cbrt (1 - r), so its control runs the other way. */
    static float damping (float r, bool notch) noexcept;

    /** The feedback saturation K (b) = 2 - 2 t / b, 1 at b = 0. */
    static float saturation (float b) noexcept;

    float getLeftCoefficient() const noexcept { return m_gL; }
    float getRightCoefficient() const noexcept { return m_gR; }
    float getDamping() const noexcept { return m_damping; }
    const Channel& getChannel (int channel) const noexcept { return channel == 0 ? m_left : m_right; }

private:
    template <Response R>
    void run (int n) noexcept;

    template <Response R>
    static float tick (float x, float g, float damping, Channel& state) noexcept;

    FilterLaws::FilterModelPorts m_ports;
    const FilterAudioMath* m_filterAudioMath;
    float m_gL = 0.0f;
    float m_gR = 0.0f;
    float m_damping = 0.0f;
    Channel m_left;
    Channel m_right;
};
