#pragma once

#include "core/ServiceProviderCarrier.h"
#include "dsp/SamplerateListener.h"
#include "dsp/SegmentedImpulseResponse.h"
#include "engine/ImpulseResponseSource.h"
#include "engine/ThreadedValueProvider.h"
#include "model/TransferState.h"
#include "state/SimpleStateModel.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

class AudioMath;
class RecentInput;

/** What a preparation is made from: a snapshot of the band's settings and the sample rate. */
struct ThreadedImpulseResponseLoaderInput
{
    int generation = 0;
    /** The change kind of the request; it becomes the kind of the published result. */
    int kind = 0;
    juce::String path;
    float sampleRate = 44100.0f;
    double sampleRateD = 44100.0;
    float stretch = 0.5f;
    float trimStart = 0.0f;
    float fadeIn = 0.0f;
    float decay = 1.0f;
    bool gated = false;
    bool normalise = false;
    /** Counts the times the file is to be read again although its path stayed (it came back after it failed). */
    int reread = 0;

    bool operator== (const ThreadedImpulseResponseLoaderInput&) const = default;
};

/** What a preparation yields: the response (none when there is nothing to play) and, when the file could not be
    used, the reason. */
struct ThreadedImpulseResponseLoaderOutput
{
    int generation = 0;
    int kind = 0;
    /** The request the result answers (see `isLoading`). */
    int serial = 0;
    std::shared_ptr<const SegmentedImpulseResponseStereo> response;
    juce::String error;
};

/** What the loaders of one instance share on their worker: each file decoded once, held while a loader still uses it
    (each band prepares its own response from it: a convolution takes its response's partitions). Any thread. */
class ImpulseResponsePreparations
{
public:
    /** A file's first two channels (a mono file in both), as read. */
    struct Decoded
    {
        juce::AudioBuffer<float> samples;
        double sampleRate = 44100.0;
    };

    std::shared_ptr<const Decoded> findDecoded (const juce::String& key);
    void keepDecoded (const juce::String& key, const std::shared_ptr<const Decoded>& decoded);

private:
    std::mutex m_lock;
    std::map<juce::String, std::weak_ptr<const Decoded>> m_decoded;
};

/** Prepares a Reverb band's impulse response away from the message and audio threads.

    It follows the band's file and shaping settings and the sample rate on the message thread, hands a snapshot to
    its worker (a ThreadedValueProvider), which reads, resamples, shapes and segments the response, and publishes
    the result on the message thread into the band's "impulseResponse" transfer state, from where the state
    framework carries it to the audio side. Every response follows one energy rule: the library's and the built-in ones
    always, a user's own file unless its switch ("normalizeUserImpulseResponses") is off, are only ever attenuated, to
    unit energy in their louder channel and a peak of at most 1, so that a response plays at one level whatever file
    it came from. A whole-state replacement of the band or of the module's switch (change kind 5: a host's restore, a
    preset loaded) abandons a preparation in flight and prepares anew with the replaced values, on the replacing thread
    when that is the message side, so that the new response travels to the audio side ahead of the document and the
    new room plays from the switch on; the band keeps the response it has until then. A file that cannot be
   read gives no response of its own; nothing escapes to the worker's thread. A band whose named file gives no response
   (a library file not downloaded yet or unknown, a user's file not on this computer, a file that cannot be read or is
   too long) plays the built-in hall in its place, so that a preset made for a room keeps a room, and getLastError
   says which and that the hall plays; the file is read again once it comes (the file menus' rescan announces it
   again). Only when the hall itself cannot be read does the band play no response, with the file's own reason.
*/
class ThreadedImpulseResponseLoader : public ServiceProviderCarrier,
                                      public ThreadedValueProvider::AbstractContext,
                                      public AbstractBroadcaster<SamplerateListener>::Listener,
                                      public StateModel::Broadcaster::Listener
{
public:
    using Source = ImpulseResponseSource;
    using SourceFunction = std::function<Source (const juce::String&)>;
    using Target = TransferState<const SegmentedImpulseResponseStereo>;

    /** The band's states the loader reads and the transfer state it writes. */
    struct Parameters
    {
        StateModel* band = nullptr;
        SimpleStateModel<juce::String>* file = nullptr;
        SimpleStateModel<float>* stretch = nullptr;
        SimpleStateModel<float>* trimStart = nullptr;
        SimpleStateModel<float>* fadeIn = nullptr;
        SimpleStateModel<float>* decay = nullptr;
        SimpleStateModel<bool>* gated = nullptr;
        SimpleStateModel<bool>* normalise = nullptr;
        Target* target = nullptr;
        SourceFunction source;
        /** Shared with the instance's other loaders; null: this loader decodes and prepares for itself. */
        std::shared_ptr<ImpulseResponsePreparations> preparations;
        /** The instance's recent input: a response prepared on the message side while it plays carries the room's
            ringing over it (`ConvolutionWarmTail`), for a band that joins. Null: none. */
        const RecentInput* recentInput = nullptr;
        /** Whether the band is heard under its module's split (the ringing is made only for a band that is); empty:
            always. Message thread. */
        std::function<bool()> heard;
    };

    /** Texts of the reasons a file gives no response. */
    static constexpr const char* unreadableFileError = "The impulse response file cannot be read.";
    static constexpr const char* tooLongFileError = "The impulse response file is too long.";
    /** Texts of a named file that gives no response while the built-in hall plays in its place. */
    static constexpr const char* missingFileStandIn =
        "The impulse response file is not on this computer: the built-in hall plays in its place.";
    static constexpr const char* unreadableFileStandIn =
        "The impulse response file cannot be read: the built-in hall plays in its place.";
    static constexpr const char* tooLongFileStandIn =
        "The impulse response file is too long: the built-in hall plays in its place.";
    /** True for the reason of a band that plays the built-in hall in the place of its file. */
    static bool isStandIn (const juce::String& reason)
    {
        return reason == missingFileStandIn || reason == unreadableFileStandIn || reason == tooLongFileStandIn;
    }

    /** The longest response read, in samples per channel (about 12 minutes at 44.1 kHz). */
    static constexpr juce::int64 maxSamples = 1 << 25;
    /** A resampled copy longer than this (about 22 s at 48 kHz) is not kept once its response is made. */
    static constexpr int longResampledSamples = 1 << 20;

    /** Stores the parameters and finds "AudioMath" (shared domain). Message thread. */
    ThreadedImpulseResponseLoader (const ServiceProvider& services, Parameters parameters);
    ~ThreadedImpulseResponseLoader() override;

    /** Attaches the listeners and requests the first load. Called by the worker that adopts the loader. */
    void init() override;

    /** Asks the worker for a preparation with the current settings, or (`now`) prepares it on the calling thread at
        once, after a preparation under way. Message thread. */
    void requestLoad (int kind, bool now = false);

    /** Why the last published result has no response, or plays the built-in hall in the place of its named file
        (one of the stand-in texts); empty when it plays its file or nothing was to be loaded. Message thread. */
    const juce::String& getLastError() const noexcept { return m_lastError; }

    /** True from a request the worker takes up until its result (or the finding that the result already published
        answers it) is back on the message thread, and while a new rate's request is on its way to the message thread.
        Any thread. */
    bool isLoading() const noexcept
    {
        return ! m_stateGone.load()
               && (m_answeredSerial.load() != m_requestedSerial.load() || m_postedRequests.load() > 0);
    }

    void sampleRateChanged (double sampleRate) override;
    void stateChanged (StateUpdateContext context, StateModel& model) override;

    /** When the band state goes away first (its tree is torn down), the loader stops: it requests nothing more
        and drops every result still in flight. */
    void detachedFrom (AbstractBroadcaster<StateModelListener>* broadcaster) override;
    using AbstractBroadcaster<SamplerateListener>::Listener::detachedFrom;

    void takeInput() override;
    void work() override;

    /** Prepares a response; public so the stages can be run without a worker. Worker thread. */
    void compute (ThreadedImpulseResponseLoaderOutput& output,
                  const ThreadedImpulseResponseLoaderInput& input,
                  const std::optional<ThreadedImpulseResponseLoaderInput>& previous);

    /** Publishes a result of the current generation. Message thread. */
    void handleOutput (const ThreadedImpulseResponseLoaderOutput& output);

    /** The partition size for a response of `rawLength` samples: the smallest power of two at or above
        rawLength / 128, at most 8192 and at least 512. */
    static int blockSizeFor (int rawLength) noexcept;
    /** The partition size for a response read as `rawLength` samples and prepared as `preparedLength` samples: the
        size for the file's length, doubled (up to 8192) while the prepared response would need more partitions
        than a convolution holds, so that a strongly resampled response is not cut short. */
    static int blockSizeFor (int rawLength, int preparedLength) noexcept;

    /** A reader over a file source as the loader reads it: a WAV, AIFF or FLAC file with at least one channel and one
        sample, a sample rate, at most `maxSamples` long and, uncompressed, not cut short; none otherwise, with the
        reason in `error` (empty when it gives one). Any thread. */
    static std::unique_ptr<juce::AudioFormatReader> openReader (const Source& source, juce::String& error);

    /** Resamples one channel at speed ratio `ratio` (input rate / output rate) with five-point Lagrange
        interpolation into `numOut` samples; the output lags the input by two input samples. */
    static void resampleLagrange (const float* in, int numIn, float* out, int numOut, double ratio) noexcept;

private:
    ThreadedImpulseResponseLoaderInput takeSnapshot (int kind) const;
    /** After a whole-state replacement: abandons what is in flight and prepares anew; the band keeps the response it
        has until then. */
    void startOver();
    /** Whether the last request asked for the settings of `snapshot`, whatever its generation and kind. Message
        thread. */
    bool isRequested (const ThreadedImpulseResponseLoaderInput& snapshot);
    bool isAbandoned (const ThreadedImpulseResponseLoaderInput& input) const;
    /** Whether the calling thread is the message thread or holds it (a host's restore from a thread of its own). */
    static bool isOnMessageSide();
    void loadSource (ThreadedImpulseResponseLoaderOutput& output, const ThreadedImpulseResponseLoaderInput& input);
    bool readFile (const Source& source, bool isUserFile, juce::String& error);
    /** Reads the whole file into the raw buffer (its first two channels); false when the reader cannot be read. */
    bool readReader (juce::AudioFormatReader& reader, bool isUserFile);
    /** The decoded file kept under `key` by the shared preparations, or the one read by `read` (then kept there). */
    template <typename Read>
    void decodeOnce (const juce::String& key, Read&& read);
    void
    prepare (ThreadedImpulseResponseLoaderOutput& output, const ThreadedImpulseResponseLoaderInput& input, bool force);
    void applyStretchTone (float sampleRate, float stretch);
    void trimStart (float sampleRate, float amount);
    void shapeEnvelope (const ThreadedImpulseResponseLoaderInput& input);
    /** The room's ringing over the recent input, for a response prepared on the message side while the transport
        plays; null otherwise. */
    std::shared_ptr<const ConvolutionWarmTail> ringOverRecentInput (const juce::AudioBuffer<float>& response,
                                                                    int length) const;

    Parameters m_parameters;
    AudioMath* m_audioMath = nullptr;
    std::atomic<int> m_generation{ 0 };
    std::shared_ptr<bool> m_alive;

    // Guarded by the worker's mutex.
    std::optional<ThreadedImpulseResponseLoaderInput> m_pending;
    int m_pendingSerial = 0;
    // Worker thread only.
    bool m_workFlag = false;
    int m_currentSerial = 0;
    int m_acknowledgeSerial = 0;
    std::optional<ThreadedImpulseResponseLoaderInput> m_current;
    std::optional<ThreadedImpulseResponseLoaderInput> m_previous;
    bool m_isUserFile = false;
    double m_fileSampleRate = 44100.0;
    /** The file the response is prepared from; m_raw is the buffer it is read into. */
    std::shared_ptr<const ImpulseResponsePreparations::Decoded> m_decoded;
    double m_cachedTargetRate = 0.0;
    juce::String m_readError;
    /** The decoded sound is the built-in hall, in the place of the named file; why, as a stand-in text. */
    bool m_playsTheHallInstead = false;
    juce::String m_standInReason;
    juce::AudioBuffer<float> m_raw, m_resampled, m_work;
    int m_workLength = 0;

    // Written on the message thread only; read by isLoading from any thread.
    std::atomic<int> m_requestedSerial{ 0 };
    std::atomic<int> m_answeredSerial{ 0 };
    std::atomic<int> m_postedRequests{ 0 };
    std::atomic<bool> m_stateGone{ false };
    // Message thread only.
    int m_rereads = 0;
    juce::String m_lastError;
    std::unique_ptr<StateModel::Broadcaster::Listener> m_settingsListener;
    std::unique_ptr<StateModel::Broadcaster::Listener> m_normaliseListener;
};
