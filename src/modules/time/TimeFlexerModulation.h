#pragma once

#include "dsp/AudioClient.h"
#include "dsp/Delay.h"
#include "state/StateModel.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

class AudioMath;
class DelaySincWeights;
class FlexerLfoState;
class RecentInput;
class RingBuffer;
class TimeFlexerBandState;
class WaveOsc;
struct TransportInputs;
struct WaveData;

/** One band of the Time module: the band feeds its history ring and plays it back through a `Delay` whose time
    follows the band's "time" lane. A lane value of 1 plays the live signal, 0 the signal of the largest offset 2t
    ago (t from "delayTimeMax"). While the host transport stands the band passes unchanged; the first block that
    plays from a stop starts the history afresh. A ring filled with the chain's recent input for a module that joins
    while the transport plays (`RecentInput::fill`) is continued instead: the block that takes it appends what the
    chain played since the fill, so that its reads find the past they would have found had the module been playing.
    In "Smooth" step mode the vertical jumps of the drawn wave are cross-faded over 4 ms (smoothstep) instead of making
    the read position jump.

    The history ring arrives through the band's "ringBufferContainer" (made on the message thread by the product
    context); without one the band passes unchanged. Built on the message thread; process, reset and the queries run
    on the audio thread without allocation or lock. */
class TimeFlexerModulation final : public AudioClient
{
public:
    struct Ports
    {
        /** The band's stereo block buffer, processed in place. */
        StereoPort* band = nullptr;
        /** The band's "time" lane, 0..1. */
        const MonoPort* lane = nullptr;
        /** The delay-time buffer (seconds) that the three bands share; written right before each read. */
        MonoPort* delayTimes = nullptr;
        /** The plug-in's input for the chunk, for the silence test; may be null. */
        const StereoPort* pluginInput = nullptr;
        /** The delay-read kernels the three bands share (bands whose lanes move together read at the same positions);
            may be null. */
        DelaySincWeights* sincWeights = nullptr;
        /** The chain's recent input that a ring filled for a join continues from, and where the range being
            processed starts in the chunk it was written with; may be null (every ring then starts empty). */
        const RecentInput* recentInput = nullptr;
        const int* rangeStart = nullptr;
    };

    /** The band's oscillator and rendered "time" wave (both owned by the processor base). */
    struct Lfo
    {
        const WaveOsc* osc = nullptr;
        const WaveData* wave = nullptr;
        const FlexerLfoState* state = nullptr;
    };

    /** The most cross-fade segments a block holds. */
    static constexpr int maxSegments = 8;

    TimeFlexerModulation (const AudioNode* parent,
                          const Ports& ports,
                          TimeFlexerBandState& state,
                          const Lfo& lfo,
                          const AudioMath& audioMath,
                          const TransportInputs& transport);
    ~TimeFlexerModulation() override;

    void process (int numSamples) noexcept override;
    /** The next block that plays starts the history afresh (or continues a ring's fill); the hold buffer is
        zeroed. */
    void reset() noexcept override;
    /** While the transport plays: whether the ring may still hold sound within the largest offset. */
    bool hasTail() const noexcept override;

    /** The half-span t in seconds of a "delayTimeMax" value (the largest offset is 2t). Tempo in beats per minute,
        lfoRate the band oscillator's rate in hertz (used by "As LFO Length" only). A value out of range, a rate that
        is not a positive number or a span that is not finite gives 0: no offset. */
    static float halfSpanSeconds (int maxOffset, double tempo, double lfoRate) noexcept;
    /** How far behind the input the band's read may lie now, in seconds (twice the half-span). */
    float getReachSeconds() const noexcept { return 2.0f * currentHalfSpan(); }

    /** The cross-fade length: trunc(0.004 x rate) samples. */
    static int crossFadeLength (double sampleRate) noexcept;

    /** A cross-fade segment: the block samples [start, end) blend from the held read into the read along the
        changed times; value and slope give the wave after the step (value at `end`, change per sample). */
    struct Segment
    {
        int start = 0;
        int end = 0;
        float value = 0.0f;
        float slope = 0.0f;
    };

    bool isActive() const noexcept { return m_active; }
    Delay& getDelay() noexcept { return *m_delay; }
    /** The segments found in the last block. */
    int getNumSegments() const noexcept { return m_numSegments; }
    const Segment& getSegment (int index) const noexcept { return m_segments[(std::size_t) index]; }

private:
    float currentHalfSpan() const noexcept;
    /** Appends to a ring filled for a join what the chain played since the fill: true when its history goes on up
        to this range, false when it must start afresh (no fill, a new stretch since, or a gap too long). */
    bool continueFilledHistory (RingBuffer& ring) noexcept;
    bool playsOneShot() const noexcept;
    void findSegments (int numSamples) noexcept;
    void crossFadeSteps (int numSamples, float halfSpan) noexcept;

    Ports m_bandPorts;
    TimeFlexerBandState& m_state;
    Lfo m_lfo;
    const AudioMath& m_audioMath;
    const TransportInputs& m_transport;
    std::unique_ptr<Delay> m_delay;
    bool m_active = false;
    StereoPort m_hold;
    std::array<Segment, maxSegments> m_segments{};
    int m_numSegments = 0;
    /** The reader's last delays after the last cross-fade's read that ran to the end of its chunk. */
    std::pair<double, double> m_fadeRead{ 0.0, 0.0 };
    std::vector<std::unique_ptr<StateModel::Broadcaster::Listener>> m_listeners;
};
