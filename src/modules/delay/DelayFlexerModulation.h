#pragma once

#include "dsp/AudioClient.h"
#include "dsp/Delay.h"
#include "model/NormalisedFloatState.h"

#include <memory>

class DelayFlexerBandState;
class RingBuffer;
struct TransportInputs;

/** One band of the Delay module: a tempo-synced stereo echo. The "Send" lane scales what enters the band's delay
    line, the "Time" lane swings the delay time around the note length of "delayTimeCenter" by up to
    "modulationIntensity", "stereoOffset" lengthens one side's delay up to twice, the feedback path runs a one-pole
    low-pass and high-pass (`FeedbackClient`) before it re-enters the line (crossed with "pingPong"), and the
    "Volume" lane scales the echoes. The band's dry signal is mixed back by the band chain.

    Each band owns a ring of 2^21 frames per channel, made with the client. Built on the message thread; process and
    reset run on the audio thread without allocation or lock. */
class DelayFlexerModulation final : public AudioClient
{
public:
    struct Ports
    {
        StereoPort* band = nullptr;
        const MonoPort* send = nullptr;
        const MonoPort* volume = nullptr;
        const MonoPort* time = nullptr;
        /** The smoothed "feedbackLp" and "feedbackHp" values, 0..1. */
        const MonoPort* feedbackLp = nullptr;
        const MonoPort* feedbackHp = nullptr;
        /** Scratch buffers shared by the three bands: the delay times (seconds), a copy of the dry block and the
            ping-pong input. */
        MonoPort* delayTimes = nullptr;
        StereoPort* dryScratch = nullptr;
        StereoPort* pingPongScratch = nullptr;
    };

    /** The filters of the feedback path, in place on the band's block: a trapezoidal one-pole low-pass and then a
        high-pass per channel, cut-offs 20.6 Hz x 2^(10 x port value). */
    class FeedbackClient final : public AudioClient
    {
    public:
        FeedbackClient (const AudioNode* parent,
                        const DelayFlexerModulation::Ports& ports,
                        const TransportInputs& transport) noexcept;

        void process (int numSamples) noexcept override;
        /** Zeroes the filter memories. */
        void reset() noexcept override;

        /** The one-pole gain G = g / (1 + g), g = tan(pi x clamp(fc / rate, 0, 0.4999)), of a port value 0..1. */
        static float gainFor (float portValue, double sampleRate) noexcept;

    private:
        const MonoPort* m_lowPass;
        const MonoPort* m_highPass;
        const TransportInputs& m_transport;
        float m_lowState[2]{};
        float m_highState[2]{};
    };

    /** The ring size per channel. */
    static constexpr int ringFrames = 1 << 21;

    DelayFlexerModulation (const AudioNode* parent,
                           const Ports& ports,
                           DelayFlexerBandState& state,
                           const TransportInputs& transport);
    ~DelayFlexerModulation() override;

    void process (int numSamples) noexcept override;
    /** Starts the line afresh (silent, no tail) and forgets the remembered delays; the feedback filters keep their
        memory. */
    void reset() noexcept override;

    /** A "delayTimeCenter" value's length as a fraction of a whole note; a value out of 0..19 counts as 1. */
    static float centreLength (int value) noexcept;

    Delay& getDelay() noexcept { return *m_delay; }
    const NormalisedFloatState& getLeftOffset() const noexcept { return m_leftOffset; }
    const NormalisedFloatState& getRightOffset() const noexcept { return m_rightOffset; }

private:
    Ports m_bandPorts;
    DelayFlexerBandState& m_state;
    const TransportInputs& m_transport;
    FeedbackClient m_feedback;
    NormalisedFloatState m_leftOffset{ 0.5f };
    NormalisedFloatState m_rightOffset{ 0.5f };
    std::unique_ptr<Delay> m_delay;
};
