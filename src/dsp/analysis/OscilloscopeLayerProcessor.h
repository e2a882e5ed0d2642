#pragma once

#include "dsp/analysis/OscilloscopeTrace.h"

#include <algorithm>

/** The writer of one oscilloscope trace: keeps a fractional column position that advances by columns per sample
    (from the sample rate and the sweep frequency) and folds every block of samples into columns. Audio thread:
    no allocation, no lock. */
class OscilloscopeLayerProcessor
{
public:
    explicit OscilloscopeLayerProcessor (OscilloscopeTrace& trace) noexcept
        : m_trace (trace)
    {
    }

    /** One block of a two-channel signal (the trace has a right array). */
    void writePair (
        const float* left, const float* right, int count, double sampleRate, bool freeRunning, bool oneShot) noexcept;
    /** One block of a one-channel signal. */
    void write (const float* samples, int count, double sampleRate, bool freeRunning, bool oneShot) noexcept;
    /** Re-maps the columns behind the write position when the sweep length changes by ratio (new / old). */
    void rescale (float ratio) noexcept;

    OscilloscopeTrace& getTrace() const noexcept { return m_trace; }

    /** How many samples the written signal lags the lane it is drawn against (a module's latency beyond its
        modulation's): anchoring to the lane's phase steps back by as many samples, so the drawing lines up. */
    void setDelay (int samples) noexcept { m_delay = std::max (0, samples); }
    int getDelay() const noexcept { return m_delay; }

    int m_numColumns = OscilloscopeTrace::maxColumns;
    float m_frequency = 0.0f;
    float m_phase = 0.0f;
    float m_position = 0.0f;
    int m_column = -1;
    bool m_resync = false;
    int m_delay = 0;
    float m_leftMin = 0.0f, m_leftMax = 0.0f, m_rightMin = 0.0f, m_rightMax = 0.0f;

private:
    void writeBlock (
        const float* left, const float* right, int count, double sampleRate, bool freeRunning, bool oneShot) noexcept;
    void setColumn (int index) noexcept;

    OscilloscopeTrace& m_trace;
};
