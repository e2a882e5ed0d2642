#pragma once

#include "dsp/AudioNode.h"
#include "dsp/OscCore.h"
#include "dsp/Port.h"
#include "dsp/TransportInputs.h"

struct WaveData;

/** Plays a section's rendered wave as an LFO into the section's modulation lane
    (values -1 .. 1).

    It loops, or plays the wave once and then holds an end value reached through a
    short glide (one-shot). It can mark the moments the wave passes the bottom points
    of its table (the value lies 20 below the wave there). It renders every sample or
    one value per 32 samples, reading the table at the nearest sample (quality 0) or
    through the cubic segments (1, 2).

    Audio thread: no allocation, no lock.
*/
class WaveOsc : public AudioNode, public OscCore
{
public:
    struct Ports
    {
        /** The plug-in's LFO quality setting (0, 1 or 2). */
        const int* quality = nullptr;
        /** The section's modulation lane. */
        MonoPort* output = nullptr;
        /** The section's one-shot end phase (0 .. 1); may be absent. */
        const float* endPhase = nullptr;
    };

    /** Reading offset: a phase p is read at table position (p + 32) * 8192. */
    static constexpr double phaseOffset = 32.0;

    /** The lane value added where the wave passes a bottom point. */
    static constexpr float bottomMark = -20.0f;

    WaveOsc (const AudioNode* parent, const Ports& ports, const TransportInputs& transport) noexcept;

    /** The rendered wave to play (the section's audio-side wave data). */
    void setWave (const WaveData* wave) noexcept { m_wave = wave; }
    const WaveData* getWave() const noexcept { return m_wave; }

    /** Reads the one-shot end phase from another value (a module that fixes it). Message thread, before playing. */
    void setEndPhasePort (const float* endPhase) noexcept { m_ports.endPhase = endPhase; }

    void setFrequency (double hz) noexcept override { m_frequency = hz; }
    double getFrequency() const noexcept override { return m_frequency; }
    void setPhase (double cycles) noexcept override;
    double getPhase() const noexcept override { return m_phase; }
    double getBlockPhase() const noexcept override { return m_blockPhase; }
    int wrapPhase() noexcept override;
    float getDisplayPhase() const noexcept override;
    float getHeldPhase() const noexcept override;
    void setModulationEnabled (bool enabled) noexcept override { m_modulationEnabled = enabled; }
    void setOneShot (bool oneShot) noexcept override { m_oneShot = oneShot; }
    bool isOneShot() const noexcept override { return m_oneShot; }
    void start() noexcept override { m_oneShotState = running; }
    bool isFinished() const noexcept override { return m_oneShotState == finished; }
    float getLastOutput() const noexcept override { return m_lastOutput; }
    void process (int numSamples, int mode) noexcept override;
    void reset() noexcept override;

    /** Makes a finished one-shot hold `value` instead of the wave's own end value (the Time module holds +1, zero
        offset). Message thread, before playing. */
    void setEndValueOverride (float value) noexcept
    {
        m_endValueOverride = value;
        m_hasEndValueOverride = true;
    }

    /** The one-shot end phase (0 .. 1) as of the last process call. */
    double getEndPhase() const noexcept { return m_endPhase; }

    /** True when the one-shot run had finished at the start of the last process call. */
    bool wasFinishedAtBlockStart() const noexcept { return m_finishedAtBlockStart; }

    /** One-shot states. */
    static constexpr int running = 0;
    static constexpr int gliding = 1;
    static constexpr int finished = 2;

    int getOneShotState() const noexcept { return m_oneShotState; }

protected:
    /** Writes the end of a one-shot (glide or held end value) into `remaining` values
        from the write position, and moves the phase to the end. */
    virtual void writeEnd (int numSamples, int remaining) noexcept;

    /** Starts the end of a one-shot from the last value written. */
    virtual void beginEnd() noexcept;

private:
    void updateEndPhase() noexcept;
    void processTable (int numSamples, int mode) noexcept;
    void processConstant (float value, int numSamples) noexcept;
    double increment() const noexcept;
    float endValue() const noexcept;
    double lastEndPhase() const noexcept;

    Ports m_ports;
    const TransportInputs& m_transport;
    const WaveData* m_wave = nullptr;

    double m_frequency = 1.0;
    double m_phase = 0.0;
    double m_heldPhase = 0.0;
    double m_blockPhase = 0.0;
    double m_displayPhase = 0.0;
    int m_writePosition = 0;
    float m_lastOutput = 0.0f;
    bool m_modulationEnabled = true;
    bool m_oneShot = false;
    bool m_finishedAtBlockStart = false;
    int m_oneShotState = finished;
    double m_endPhase = 1.0;
    double m_endPosition = 270208.0;
    float m_glideStart = 0.0f;
    double m_glideProgress = 0.0;
    int m_lastTableIndex = 0;
    float m_endValueOverride = 0.0f;
    bool m_hasEndValueOverride = false;
};
