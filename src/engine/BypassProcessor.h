#pragma once

#include "core/JuceHeaders.h"
#include "core/Service.h"
#include "dsp/AlignedBuffer.h"
#include "dsp/AudioNode.h"
#include "dsp/LatencyCompensationDelay.h"
#include "dsp/Port.h"
#include "dsp/SamplerateListener.h"
#include "state/AbstractBroadcaster.h"

#include <atomic>

class AudioMath;

/** Switches the plug-in between its processed output and its dry input without clicks and
    without a jump in time.

    Each chunk's dry input is copied before processing and delayed by the plug-in's
    latency, so that it lines up with the processed signal. A change of the bypass flag starts a
    2 ms cross-fade with the smootherstep gain t^3 (6t^2 - 15t + 10), whose progress is delayed by
    the same latency: its audible effect begins in step with the processed signal. The fade keeps
    running until its position has rested at its end for the largest possible latency.

    The block loop sets the flag once per host block and calls captureDry before and mixChunk
    after each chunk is processed. Registered as the audio-side service "BypassProcessor" and as a
    sample-rate listener of "AudioMath". Audio thread, except sampleRateChanged (the host's
    prepare).
*/
class BypassProcessor : public AudioNode, public AbstractBroadcaster<SamplerateListener>::Listener, public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (BypassProcessor)

    /** The cross-fade length in seconds. */
    static constexpr float fadeSeconds = 0.002f;

    BypassProcessor (const AudioNode* parent, AudioMath& audioMath);
    ~BypassProcessor() override;

    /** The plug-in's latency as its block applies it (the processor's, which the host hears of in the
        same block or, under some wrappers, a little later); the dry path and the fade follow it. `ahead`, when
        given and not negative, is the latency a restored document asks for, which the host was told before the
        audio side runs with it: the dry signal takes that one meanwhile, so that it lines up with what the host
        compensates on both sides of the document's take. Set once the processor exists; without one the latency
        counts as 0. */
    void setLatencySource (const std::atomic<int>* latency, const std::atomic<int>* ahead = nullptr) noexcept
    {
        m_latency = latency;
        m_latencyAhead = ahead;
    }

    /** Sizes the fade history and the dry delay for a sample rate and puts the fade at its end.
        Message thread or the host's prepare call; allocates. */
    void sampleRateChanged (double sampleRate) override;

    /** Puts the fade at its end for the current flag (the host's reset), clearing the dry delay
        and the fade history. Audio thread: no allocation, no lock. */
    void resetFade() noexcept;

    /** The wanted state; the block loop writes it once per host block. */
    void setBypassed (bool bypassed) noexcept { m_bypassed = bypassed; }
    bool isBypassed() const noexcept { return m_bypassed; }

    /** The weight of the processed signal at the last sample mixed, 0 to 1. Bypassed with a gain
        of exactly 0 is full bypass: the block loop may skip processing. */
    float getGain() const noexcept { return m_gain; }

    /** Copies the dry chunk from the buffer's first two channels (the first twice for a mono
        buffer) and delays it by the current latency. Audio thread: no allocation, no lock. */
    void captureDry (const juce::AudioBuffer<float>& buffer, int offset, int length) noexcept;

    /** The dry chunk the last `captureDry` delayed, channel 0 or 1, from its first sample on (a constant chunk is
        expanded first). Audio thread: no allocation, no lock. */
    const float* getDryChunk (int channel, int length) noexcept
    {
        m_dry.expand (juce::jlimit (0, StereoPort::size, length));
        return m_dry.getChannel (channel);
    }

    /** Mixes the delayed dry chunk into the processed chunk in the buffer, as the fade stands.
        Audio thread: no allocation, no lock. */
    void mixChunk (juce::AudioBuffer<float>& buffer, int offset, int length) noexcept;

    /** The fade's gain law: t^3 (6t^2 - 15t + 10), 0 at 0, 0.5 at 0.5 and 1 at 1. */
    static float smootherstep (float t) noexcept;

    /** The largest latency that can occur at the current rate: ceil(0.0694 x rate) + 16, or 0
        before any rate is known. */
    int getMaxDelay() const noexcept { return m_maxDelay; }

    /** The fade position: 1 fully processed, 0 fully dry. */
    float getFadePosition() const noexcept { return m_fadePosition; }

    int getFadeHistorySize() const noexcept { return m_fadeHistorySize; }

    /** The number of samples of a full fade at the current rate (2 ms, at least one). */
    int getFadeSteps() const noexcept;

private:
    int currentLatency() const noexcept;
    void copyDryToBuffer (juce::AudioBuffer<float>& buffer, int offset, int length) noexcept;

    AudioMath* m_audioMath = nullptr;
    const std::atomic<int>* m_latency = nullptr;
    const std::atomic<int>* m_latencyAhead = nullptr;
    bool m_bypassed = false;
    float m_fadePosition = 1.0f;
    float m_gain = 1.0f;
    int m_wetSampleCount = 0;
    int m_drySampleCount = 0;
    int m_maxDelay = 0;
    StereoPort m_dry;
    LatencyCompensationDelay m_dryDelay;
    AlignedBuffer<float, 16> m_fadeHistory;
    int m_fadeHistorySize = 0;
    int m_fadeHistoryMask = 0;
    int m_fadeHistoryWrite = 0;

    JUCE_DECLARE_NON_COPYABLE (BypassProcessor)
};
