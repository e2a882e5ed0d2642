#pragma once

#include "core/JuceHeaders.h"
#include "core/Service.h"
#include "core/ServiceProviderCarrier.h"
#include "dsp/SamplerateListener.h"
#include "dsp/TransportInputs.h"
#include "state/AbstractBroadcaster.h"

/** The plug-in's sample rate and musical clock, shared by every node of one plug-in instance.

    The clock holds the tempo, the position in quarter notes and in seconds of the next sample to
    process, whether the host plays, and two history rings that give the position and the time of
    every sample of the current chunk, of the recent past (the trigger look-ahead span) and, as a
    forecast, of the next block. The clock always runs at its tempo, also while the host is
    stopped; while the host plays it follows the host's position, ignoring differences too small
    to be jumps.

    It is also the broadcaster that tells every sample-rate listener about a new rate. One per
    plug-in instance, registered as the shared service "AudioMath".

    Audio thread: the block loop keeps the clock (prepare and reset included, which the host never
    overlaps with block calls); nodes read it inside the chunk loop. No allocation after
    setSampleRate.
*/
class AudioMath : public AbstractBroadcaster<SamplerateListener>,
                  public Service,
                  public ServiceProviderCarrier,
                  public SampleRateSource
{
public:
    KESTRELON_SERVICE_IDENTIFIER (AudioMath)

    using SampleRateBroadcaster = AbstractBroadcaster<SamplerateListener>;

    /** A power-of-two ring of doubles: one value per sample. The entry at the read index is the
        value of the current chunk's first sample; later entries are the next samples (up to the
        end of the written forecast), earlier ones the past. */
    struct HistoryRing
    {
        std::vector<double> values;
        int mask = 0;
        int writeIndex = 0;
        int readIndex = 0;

        int size() const noexcept { return static_cast<int> (values.size()); }

        /** The value `offset` samples after (negative: before) the current chunk's first sample. */
        double at (int offset) const noexcept
        {
            return values.empty() ? 0.0 : values[static_cast<std::size_t> ((readIndex + offset) & mask)];
        }

        double& entry (int index) noexcept { return values[static_cast<std::size_t> (index & mask)]; }
    };

    /** The trigger look-ahead span in seconds: the longest latency the plug-in can have, beyond
        16 samples; the history keeps at least this much behind the current sample. */
    static constexpr double lookAheadSeconds = 0.0694;

    /** The look-ahead span in samples at a rate, with its margin: ceil(0.0694 x rate) + 16. It is
        the largest latency that can occur and the past a (re)started clock fills. */
    static int lookAheadSamples (double sampleRate) noexcept;

    /** The tempo until a host reports one, in beats per minute. */
    static constexpr double defaultTempo = 120.0;

    /** A clock at sample rate 1, tempo 120, stopped, with empty rings: call setSampleRate before
        any other operation. */
    explicit AudioMath (const ServiceProvider& serviceProvider);
    ~AudioMath() override;

    /** Registers a sample-rate listener (once) and tells it the current rate at once, so that it
        starts with valid per-rate values. Message thread. */
    void addSampleRateListener (SampleRateBroadcaster::AbstractListener& listener);

    //==============================================================================
    /** Width, in bits, of the index of the power-of-two mantissa table. */
    static constexpr int mantissaIndexBits = 16;

    /** 65,536 mantissas of powers of two: entry i is min(floor((2^((i + 0.5) / 65,536) - 1) * 2^23), 8,388,607),
        the 23-bit mantissa of 2 raised to the fraction i / 65,536 (rounded to the middle of its step). Built once
        per process; any thread. */
    static const std::vector<std::uint32_t>& getMantissaTable();

    /** The number of voices the instance may play at most: 32 unless the preference "MasterPolyphony" holds a
        number (read at start-up). */
    int getPolyphony() const noexcept { return m_polyphony; }
    /** Takes the preference's stored text: empty keeps 32, anything else is read as a decimal integer; a number
        below 1 is ignored. */
    void setPolyphonyFromPreference (const juce::String& stored);
    /** Changes the polyphony; a number below 1 is ignored. When the service is destroyed, a polyphony that differs
        from the one the preference gave (or 32 when it gave none) is written back to "MasterPolyphony". */
    void setPolyphony (int voices) noexcept;

    /** The instance's own random generator: x = x * 48,271 mod (2^31 - 1), started from the time of start-up and
        advanced once. Returns the next value, 1 .. 2^31 - 2. Audio thread: no lock. */
    std::uint32_t nextRandom() noexcept;
    std::uint32_t getRandomState() const noexcept { return m_randomState; }

    /** Seeds both generators from a time in seconds: the C library's with it, the own one with it modulo
        2^31 - 1 (0 counts as 1), then advances the own one once. Called at construction with the current time. */
    void seedRandom (std::uint32_t seconds) noexcept;

    void followSampleRate (SamplerateListener& listener) override;
    void stopFollowing (SamplerateListener& listener) noexcept override;

    //==============================================================================
    /** Takes the host's sample rate and largest block size (the host's prepare call).

        A new rate resizes and zeroes both rings and is told to every sample-rate listener. With
        the rate unchanged only a larger block size counts: the rings grow when it needs them to,
        their past refilled from the current position, and no listener is told. A non-positive or
        non-finite rate is ignored. */
    void setSampleRate (int largestBlockSize, double sampleRate);

    /** The arguments are (block size, rate): the swapped order is refused at compile time. */
    void setSampleRate (double, int) = delete;

    /** Follows the host's position for one host block of `numSamples` samples; `position` is empty
        when the processor has no play head or the play head gives no position.

        Without a position the clock keeps the tempo it has (120 until a host reports one) and
        counts as stopped. While the host plays, a position more than 0.001 quarter notes away
        from the clock's own is a jump that the clock takes (and reports in getPpqJump); one
        closer than 1e-10 is adopted (getPpqCorrection); anything between is jitter and ignored.
        When playback starts the rings' past is refilled as if the clock had run at the current
        tempo. Then the block and a forecast of one more block are written to the rings.
        Audio thread: no allocation, no lock. */
    void syncToHost (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position, int numSamples) noexcept;

    /** Moves the clock and the rings' read positions forward by `numSamples` samples.
        Audio thread: no allocation, no lock. */
    void advance (int numSamples) noexcept;

    /** advance for one chunk of the block loop: also counts the samples processed. */
    void advanceChunk (int numSamples) noexcept;

    /** Takes an advance back (the sample count is left alone). */
    void rewind (int numSamples) noexcept;

    /** Back to position and time 0, stopped, with the rings' past refilled at the current tempo
        (the host's reset call). Audio thread: no allocation, no lock. */
    void resetTransport() noexcept;

    /** Whether the host is FL Studio, whose tempo is scaled by the time signature's denominator
        (a 6/8 bar at 120 runs at 240). Set from the host description at start-up. */
    void setTempoScaledByDenominator (bool scaled) noexcept { m_tempoScaledByDenominator = scaled; }

    //==============================================================================
    float getSampleRateFloat() const noexcept { return m_sampleRateFloat; }
    double getSampleRate() const noexcept { return m_sampleRate; }
    float getInverseSampleRateFloat() const noexcept { return m_inverseSampleRateFloat; }
    double getInverseSampleRate() const noexcept { return m_inverseSampleRate; }

    /** The largest host block announced by the host. */
    int getMaxBlockSize() const noexcept { return m_maxBlockSize; }

    bool isPlaying() const noexcept { return m_isPlaying; }

    /** Beats (quarter notes) per minute, at least 1. */
    double getTempo() const noexcept { return m_tempo; }

    /** Position in quarter notes of the next sample to process. */
    double getPpqPosition() const noexcept { return m_ppqPosition; }

    /** Time in seconds of the next sample to process. */
    double getTimeSeconds() const noexcept { return m_timeSeconds; }

    /** How far the host's position jumped in the current block, in quarter notes (0: no jump). */
    double getPpqJump() const noexcept { return m_ppqJump; }

    /** The tiny difference adopted from the host in the current block (0: none). */
    double getPpqCorrection() const noexcept { return m_ppqCorrection; }

    /** Where the transport stood (in seconds) at the first chunk the modules played after they last started
        afresh together (0 until they have, and after a transport reset). */
    double getModulesStartSeconds() const noexcept { return m_modulesStartSeconds; }
    /** Marks the current chunk as the first the modules play after starting afresh together. Audio thread. */
    void markModulesStarted() noexcept { m_modulesStartSeconds = m_timeSeconds; }

    /** Samples processed in chunks since creation. */
    juce::int64 getSampleCounter() const noexcept { return m_sampleCounter; }

    const HistoryRing& getPpqHistory() const noexcept { return m_ppqHistory; }
    const HistoryRing& getTimeHistory() const noexcept { return m_timeHistory; }

    /** Copies the rate, tempo, position and quarter-note history as they stand into the inputs
        that the LFO rate controllers read. Call before each range is processed.
        Audio thread: no allocation, no lock. */
    void fillTransportInputs (TransportInputs& inputs) const noexcept;

    /** The ring size that a rate and a block size need: the smallest power of two greater than
        ceil(0.0694 x rate) + 3 x max(4,096, block size) + 15 (the look-ahead span, three maximum
        blocks and the forecast). */
    static int ringSizeFor (double sampleRate, int largestBlockSize) noexcept;

private:
    /** Tells a plain sample-rate listener what the broadcaster announces. */
    class Follower final : public SampleRateBroadcaster::Listener
    {
    public:
        explicit Follower (SamplerateListener& target) noexcept
            : m_target (&target)
        {
        }
        void sampleRateChanged (double sampleRate) override { m_target->sampleRateChanged (sampleRate); }
        SamplerateListener* getTarget() const noexcept { return m_target; }

    private:
        SamplerateListener* m_target;
    };

    void resizeRings (int size);
    void refillPast (double position, double seconds) noexcept;

    float m_sampleRateFloat = 1.0f;
    double m_sampleRate = 1.0;
    float m_inverseSampleRateFloat = 1.0f;
    double m_inverseSampleRate = 1.0;
    int m_maxBlockSize = 0;
    bool m_isPlaying = false;
    double m_tempo = defaultTempo;
    double m_ppqPosition = 0.0;
    double m_timeSeconds = 0.0;
    double m_modulesStartSeconds = 0.0;
    double m_ppqJump = 0.0;
    double m_ppqCorrection = 0.0;
    juce::int64 m_sampleCounter = 0;
    HistoryRing m_ppqHistory;
    HistoryRing m_timeHistory;
    bool m_tempoScaledByDenominator = false;
    std::vector<std::unique_ptr<Follower>> m_followers;
    int m_polyphony = 32;
    int m_storedPolyphony = 32;
    std::uint32_t m_randomState = 1;

    JUCE_DECLARE_NON_COPYABLE (AudioMath)
};
