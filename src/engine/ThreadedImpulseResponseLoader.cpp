#include "engine/ThreadedImpulseResponseLoader.h"

#include "core/AudioBufferReading.h"
#include "core/BoundedInput.h"
#include "core/MessageThreadHold.h"
#include "dsp/FastConvolution.h"
#include "dsp/RingBuffer.h"
#include "engine/AudioMath.h"
#include "engine/NoiseDefinitionLoader.h"
#include "engine/RecentInput.h"
#include "state/MultiStateListener.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
constexpr double impulseResponseLoaderPi = 3.14159265358979323846;
constexpr float quietLevel = SegmentedImpulseResponse::silenceThreshold; // 2^-20

int roundToInt (double value) noexcept
{
    return (int) std::lround (value);
}

/** One past the last sample whose magnitude reaches `threshold` in any channel; at least 1. */
int significantLength (const juce::AudioBuffer<float>& buffer, int length, float threshold, bool inclusive)
{
    for (int i = length; --i >= 0;)
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            const auto magnitude = std::abs (buffer.getSample (c, i));
            if (inclusive ? magnitude >= threshold : magnitude > threshold)
                return i + 1;
        }
    return 1;
}

void scale (juce::AudioBuffer<float>& buffer, float factor)
{
    if (factor == 0.0f)
        buffer.clear();
    else
        buffer.applyGain (factor);
}

std::unique_ptr<juce::InputStream> openStream (const ImpulseResponseSource& source)
{
    std::unique_ptr<juce::InputStream> stream (source.file.createInputStream());
    if (stream != nullptr && source.transform)
        stream = source.transform (std::move (stream));
    return stream;
}
} // namespace

std::shared_ptr<const ImpulseResponsePreparations::Decoded>
ImpulseResponsePreparations::findDecoded (const juce::String& key)
{
    const std::lock_guard<std::mutex> lock (m_lock);
    const auto found = m_decoded.find (key);
    return found != m_decoded.end() ? found->second.lock() : nullptr;
}

void ImpulseResponsePreparations::keepDecoded (const juce::String& key, const std::shared_ptr<const Decoded>& decoded)
{
    const std::lock_guard<std::mutex> lock (m_lock);
    for (auto entry = m_decoded.begin(); entry != m_decoded.end();)
        entry = entry->second.expired() ? m_decoded.erase (entry) : std::next (entry);
    m_decoded[key] = decoded;
}

//==============================================================================
ThreadedImpulseResponseLoader::ThreadedImpulseResponseLoader (const ServiceProvider& services, Parameters parameters)
    : ServiceProviderCarrier (services)
    , m_parameters (std::move (parameters))
    , m_alive (std::make_shared<bool> (true))
{
    m_audioMath = services.findService<AudioMath> (ServiceDomain::shared);
}

ThreadedImpulseResponseLoader::~ThreadedImpulseResponseLoader()
{
    *m_alive = false;
    ++m_generation; // a preparation in flight gives up at its next check
    if (m_worker != nullptr)
        m_worker->removeContext (*this);
    m_settingsListener.reset();
    m_normaliseListener.reset();
}

void ThreadedImpulseResponseLoader::init()
{
    auto& p = m_parameters;
    m_settingsListener = makeMultiStateListener (
        [this] (StateUpdateContext context)
        {
            if (context.getKind() == StateUpdateContext::forced)
                return;
            // The editor's notice that the file lists were rebuilt: a file that gave nothing is read again, so that
            // one that is back plays as its menu shows it present.
            if (context.getPhase() == 7)
            {
                if (m_lastError.isEmpty())
                    return;
                ++m_rereads;
            }
            requestLoad (context.getKind());
        },
        *p.file,
        *p.stretch,
        *p.trimStart,
        *p.fadeIn,
        *p.decay,
        *p.gated);
    // The switch belongs to the module, not to the band: a whole-state replacement (a host's restore, a preset the
    // editor loads) assigns it after the bands, so the band's notice below took its snapshot with the switch as it
    // was. The switch's own notice of that kind starts the preparation over with the value the document holds, where
    // that differs: a document that keeps the switch as it was has its response on its way already (prepared again, a
    // host's restore on its own thread made every band's response and ringing twice before it returned).
    m_normaliseListener = makeMultiStateListener (
        [this] (StateUpdateContext context)
        {
            if (context.getKind() != StateUpdateContext::forced)
                requestLoad (context.getKind());
            else if (! isRequested (takeSnapshot (context.getKind())))
                startOver();
        },
        *p.normalise);

    if (p.band != nullptr)
        p.band->attach (this);

    if (m_audioMath != nullptr)
        m_audioMath->addSampleRateListener (*this); // tells the current rate at once
    else
        sampleRateChanged (44100.0);
}

void ThreadedImpulseResponseLoader::detachedFrom (AbstractBroadcaster<StateModelListener>* broadcaster)
{
    StateModel::Broadcaster::Listener::detachedFrom (broadcaster);
    if (m_parameters.band != nullptr && broadcaster == static_cast<StateModel::Broadcaster*> (m_parameters.band))
    {
        m_stateGone = true;
        ++m_generation;
        m_settingsListener.reset();
        m_normaliseListener.reset();
    }
}

void ThreadedImpulseResponseLoader::sampleRateChanged (double)
{
    // The loader belongs to the message side; a host prepares from a thread of its own, which never waits for the
    // message thread: the new rate's load is requested there.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->isThisTheMessageThread()
        || messageManager->currentThreadHasLockedMessageManager())
    {
        requestLoad (StateUpdateContext::userEdit);
        return;
    }
    ++m_postedRequests;
    juce::MessageManager::callAsync (
        [this, alive = m_alive]
        {
            const MessageThreadHold::Job job;
            if (! *alive)
                return;
            if (! m_stateGone)
                requestLoad (StateUpdateContext::userEdit);
            --m_postedRequests;
        });
}

void ThreadedImpulseResponseLoader::stateChanged (StateUpdateContext context, StateModel&)
{
    if (context.getKind() == StateUpdateContext::forced)
        startOver();
}

void ThreadedImpulseResponseLoader::startOver()
{
    // The band plays on with the response it has until the new document's is prepared: a switch while the host
    // plays keeps the room sounding rather than dropping the wet signal for the preparation's time. On the message
    // side (a host's restore, a preset the editor loads) the new document's response is prepared here and now, so
    // that it reaches the audio side ahead of the document and the new room sounds from the switch on.
    ++m_generation;
    requestLoad (StateUpdateContext::forced, isOnMessageSide());
}

bool ThreadedImpulseResponseLoader::isRequested (const ThreadedImpulseResponseLoaderInput& snapshot)
{
    bool requested = false;
    const auto compare = [this, &snapshot, &requested]
    {
        if (m_pending.has_value())
        {
            auto settings = snapshot;
            settings.generation = m_pending->generation;
            settings.kind = m_pending->kind;
            requested = settings == *m_pending;
        }
        return false; // nothing to wake the worker for
    };
    if (m_worker != nullptr)
        m_worker->request (compare);
    else
        compare();
    return requested;
}

bool ThreadedImpulseResponseLoader::isOnMessageSide()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr
           && (messageManager->isThisTheMessageThread() || MessageThreadHold::isStandingInOnThisThread());
}

ThreadedImpulseResponseLoaderInput ThreadedImpulseResponseLoader::takeSnapshot (int kind) const
{
    const auto& p = m_parameters;
    ThreadedImpulseResponseLoaderInput input;
    input.generation = m_generation.load();
    input.kind = kind;
    input.path = p.file->getValue();
    input.sampleRateD = m_audioMath != nullptr ? m_audioMath->getSampleRate() : 44100.0;
    input.sampleRate = (float) input.sampleRateD;
    input.stretch = p.stretch->getValue();
    input.trimStart = p.trimStart->getValue();
    input.fadeIn = p.fadeIn->getValue();
    input.decay = p.decay->getValue();
    input.gated = p.gated->getValue();
    input.normalise = p.normalise->getValue();
    input.reread = m_rereads;
    return input;
}

void ThreadedImpulseResponseLoader::requestLoad (int kind, bool now)
{
    if (m_stateGone)
        return;

    const auto snapshot = takeSnapshot (kind);
    // Without a worker nothing computes the request: nothing is counted as loading. With one, the request counts as
    // loading before the worker can see it, so that no other thread finds the loader idle in between.
    const bool counted = m_worker != nullptr;
    const auto store = [this, &snapshot, counted]
    {
        if (m_pending.has_value() && *m_pending == snapshot)
            return false;
        m_pending = snapshot;
        m_pendingSerial = m_requestedSerial.load() + 1;
        if (counted)
            m_requestedSerial = m_pendingSerial;
        return true;
    };

    // Worked here and now, the request never reaches the worker: one the worker took up first (woken by it, or by
    // another band's) would come later, off the message side, without the room's ringing of what was playing.
    if (counted && now)
        m_worker->workNow (*this, store);
    else if (counted)
        m_worker->request (store);
    else
        store();
}

void ThreadedImpulseResponseLoader::takeInput()
{
    if (m_pending.has_value() == m_current.has_value() && (! m_pending.has_value() || *m_pending == *m_current))
    {
        // The result already published (or on its way) answers this request too.
        if (m_pendingSerial != m_currentSerial)
            m_acknowledgeSerial = m_currentSerial = m_pendingSerial;
        return;
    }

    m_previous = m_current;
    m_current = m_pending;
    m_currentSerial = m_pendingSerial;
    m_workFlag = true;
}

void ThreadedImpulseResponseLoader::work()
{
    if (! m_workFlag || ! m_current.has_value())
    {
        m_workFlag = false;
        if (const int serial = std::exchange (m_acknowledgeSerial, 0); serial != 0)
            juce::MessageManager::callAsync (
                [this, alive = m_alive, serial]
                {
                    const MessageThreadHold::Job job;
                    if (*alive)
                        m_answeredSerial = std::max (m_answeredSerial.load(), serial);
                });
        return;
    }
    m_workFlag = false;
    m_acknowledgeSerial = 0;

    ThreadedImpulseResponseLoaderOutput output;
    try
    {
        compute (output, *m_current, m_previous);
    }
    catch (const std::bad_alloc&)
    {
        // Out of memory for this response: nothing plays, and the worker stays alive for the next request.
        output = { m_current->generation, m_current->kind, 0, nullptr, tooLongFileError };
        m_raw.setSize (0, 0);
        m_decoded.reset();
        m_resampled.setSize (0, 0);
        m_work.setSize (0, 0);
        m_cachedTargetRate = 0.0;
        m_previous.reset();
        m_current.reset();
    }

    if (m_worker != nullptr && m_worker->isStopping())
        return;

    output.serial = m_currentSerial;
    if (isOnMessageSide())
    {
        handleOutput (output);
        return;
    }

    juce::MessageManager::callAsync (
        [this, alive = m_alive, output = std::move (output)]
        {
            const MessageThreadHold::Job job;
            if (*alive)
                handleOutput (output);
        });
}

void ThreadedImpulseResponseLoader::handleOutput (const ThreadedImpulseResponseLoaderOutput& output)
{
    // Handed to the band, and with it on its way to the audio side, before the request counts as answered: an
    // offline block that finds nothing loading any more plays it.
    if (! m_stateGone && output.generation == m_generation.load())
    {
        m_lastError = output.error;
        m_parameters.target->set (output.response, StateUpdateContext::make ((std::uint8_t) output.kind));
    }
    m_answeredSerial = std::max (m_answeredSerial.load(), output.serial);
}

void ThreadedImpulseResponseLoader::compute (ThreadedImpulseResponseLoaderOutput& output,
                                             const ThreadedImpulseResponseLoaderInput& input,
                                             const std::optional<ThreadedImpulseResponseLoaderInput>& previous)
{
    if (previous.has_value() && previous->path == input.path && previous->reread == input.reread)
        prepare (output, input, previous->normalise != input.normalise || previous->stretch != input.stretch);
    else
        loadSource (output, input);
}

bool ThreadedImpulseResponseLoader::isAbandoned (const ThreadedImpulseResponseLoaderInput& input) const
{
    return (m_worker != nullptr && m_worker->isStopping()) || input.generation != m_generation.load();
}

void ThreadedImpulseResponseLoader::loadSource (ThreadedImpulseResponseLoaderOutput& output,
                                                const ThreadedImpulseResponseLoaderInput& input)
{
    auto source = m_parameters.source ? m_parameters.source (input.path) : Source();
    m_readError.clear();
    m_isUserFile = false;
    m_playsTheHallInstead = false;
    m_decoded.reset();

    switch (source.kind)
    {
        case Source::downloaded:
        case Source::user:
        {
            m_isUserFile = source.kind == Source::user;
            // The same file, unchanged since it was read, is the same decoded sound.
            const auto key = juce::String (source.kind) + ":" + source.file.getFullPathName() + ":"
                             + juce::String (source.file.getLastModificationTime().toMilliseconds()) + ":"
                             + juce::String (source.file.getSize());
            decodeOnce (key, [&] { return readFile (source, m_isUserFile, m_readError); });
            // A named file that gives nothing: the built-in hall plays until the file is there and reads, so that a
            // preset made for a room keeps a room (the hall at the library's level), and the reason stays for the
            // rescan and the editor.
            if (m_decoded == nullptr && input.path.isNotEmpty() && m_parameters.source)
            {
                const juce::String reason = ! source.file.existsAsFile()      ? missingFileStandIn
                                            : m_readError == tooLongFileError ? tooLongFileStandIn
                                                                              : unreadableFileStandIn;
                const auto fileError = m_readError;
                auto hall = m_parameters.source (ImpulseResponseSourceFunction::standardHallName);
                if (hall.kind == Source::ready && hall.reader != nullptr)
                    decodeOnce (juce::String (Source::ready) + ":" + ImpulseResponseSourceFunction::standardHallName,
                                [&] { return readReader (*hall.reader, false); });
                m_playsTheHallInstead = m_decoded != nullptr;
                m_isUserFile = false;
                m_standInReason = reason;
                m_readError = m_playsTheHallInstead ? reason : (fileError.isNotEmpty() ? fileError : reason);
            }
            break;
        }

        case Source::ready:
            decodeOnce (juce::String (source.kind) + ":" + input.path,
                        [&]
                        {
                            if (source.reader != nullptr && readReader (*source.reader, false))
                                return true;
                            m_readError = unreadableFileError;
                            return false;
                        });
            source.reader.reset();
            break;

        default:
            break;
    }

    prepare (output, input, true);
}

template <typename Read>
void ThreadedImpulseResponseLoader::decodeOnce (const juce::String& key, Read&& read)
{
    auto* preparations = m_parameters.preparations.get();
    if (preparations != nullptr)
        m_decoded = preparations->findDecoded (key);
    if (m_decoded == nullptr)
    {
        m_raw.setSize (0, 0);
        if (! read())
        {
            m_raw.setSize (0, 0);
            return;
        }
        auto decoded = std::make_shared<ImpulseResponsePreparations::Decoded>();
        decoded->sampleRate = m_fileSampleRate;
        // A mono file plays the same on both sides.
        if (m_raw.getNumChannels() == 1)
        {
            m_raw.setSize (2, m_raw.getNumSamples(), true);
            m_raw.copyFrom (1, 0, m_raw, 0, 0, m_raw.getNumSamples());
        }
        std::swap (decoded->samples, m_raw);
        m_raw.setSize (0, 0);
        m_decoded = std::move (decoded);
        if (preparations != nullptr)
            preparations->keepDecoded (key, m_decoded);
    }
    m_readError.clear();
    m_fileSampleRate = m_decoded->sampleRate;
    m_cachedTargetRate = 0.0; // another file: what was resampled is not its own
}

std::unique_ptr<juce::AudioFormatReader> ThreadedImpulseResponseLoader::openReader (const Source& source,
                                                                                    juce::String& error)
{
    error = unreadableFileError;
    // A named pipe would hold the worker (and the plug-in's take-down) until somebody writes to it.
    if (source.file == juce::File() || ! BoundedInput::isRegularFile (source.file))
        return nullptr;

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::AudioFormat* formats[] = { &wav, &aiff, &flac };

    for (auto* format : formats)
    {
        if (! format->canHandleFile (source.file))
            continue;

        auto stream = openStream (source);
        if (stream == nullptr)
            continue;

        std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (stream.get(), false));
        if (reader == nullptr)
            continue;
        stream.release(); // the reader owns it now

        if (reader->numChannels < 1 || reader->lengthInSamples < 1 || ! (reader->sampleRate > 0.0))
            return nullptr;
        if (reader->lengthInSamples > maxSamples)
        {
            error = tooLongFileError;
            return nullptr;
        }
        // A file cut short: its reader would give silence for the rest, a room cut to its first moments.
        if (! NoiseDefinitionLoader::holdsItsSamples (*reader))
            return nullptr;
        error.clear();
        return reader;
    }
    return nullptr;
}

bool ThreadedImpulseResponseLoader::readFile (const Source& source, bool isUserFile, juce::String& error)
{
    auto reader = openReader (source, error);
    if (reader == nullptr)
        return false;
    if (! readReader (*reader, isUserFile))
    {
        error = unreadableFileError;
        return false;
    }
    return true;
}

bool ThreadedImpulseResponseLoader::readReader (juce::AudioFormatReader& reader, bool isUserFile)
{
    m_fileSampleRate = reader.sampleRate > 0.0 ? reader.sampleRate : 44100.0;
    if (! readAudioToBuffer (&reader, m_raw, false, nullptr))
    {
        m_raw.setSize (0, 0);
        return false;
    }
    // The convolution plays the first two channels.
    const auto channels = juce::jmin (m_raw.getNumChannels(), 2);
    const auto length = m_raw.getNumSamples();
    m_raw.setSize (channels, length, true);

    // Damaged files may decode to non-finite values: those play as silence.
    for (int c = 0; c < channels; ++c)
    {
        auto* samples = m_raw.getWritePointer (c);
        for (int i = 0; i < length; ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }

    if (isUserFile && length > 0)
        m_raw.setSize (channels, significantLength (m_raw, length, quietLevel, false), true);
    return true;
}

int ThreadedImpulseResponseLoader::blockSizeFor (int rawLength) noexcept
{
    const int wanted = rawLength / 128;
    int size = 1;
    while (size < wanted && size < 8192)
        size <<= 1;
    size = juce::jmin (size, 8192);
    return size < 513 ? 512 : size;
}

int ThreadedImpulseResponseLoader::blockSizeFor (int rawLength, int preparedLength) noexcept
{
    int size = blockSizeFor (rawLength);
    const auto partitions = [&size, preparedLength] { return ((juce::int64) preparedLength + size - 1) / size; };
    while (size < 8192 && partitions() > FastConvolution::maxPartitions)
        size <<= 1;
    return size;
}

void ThreadedImpulseResponseLoader::resampleLagrange (
    const float* in, int numIn, float* out, int numOut, double ratio) noexcept
{
    float history[5] = {};
    double position = 1.0;
    int next = 0;

    for (int i = 0; i < numOut; ++i)
    {
        while (position >= 1.0)
        {
            for (int k = 0; k < 4; ++k)
                history[k] = history[k + 1];
            history[4] = next < numIn ? in[next] : 0.0f;
            ++next;
            position -= 1.0;
        }

        const double x = 2.0 + position;
        double sum = 0.0;
        for (int k = 0; k < 5; ++k)
        {
            double weight = 1.0;
            for (int j = 0; j < 5; ++j)
                if (j != k)
                    weight *= (x - j) / (double) (k - j);
            sum += history[k] * weight;
        }
        out[i] = (float) sum;
        position += ratio;
    }
}

void ThreadedImpulseResponseLoader::prepare (ThreadedImpulseResponseLoaderOutput& output,
                                             const ThreadedImpulseResponseLoaderInput& input,
                                             bool force)
{
    output = { input.generation, input.kind, 0, nullptr, m_readError };

    static const juce::AudioBuffer<float> nothing;
    const auto& raw = m_decoded != nullptr ? m_decoded->samples : nothing;
    m_workLength = raw.getNumSamples();
    const bool empty = raw.getNumSamples() == 0 || raw.getNumChannels() == 0;

    if (! empty)
    {
        // 2. Two channels (the decoded file has them).
        if (isAbandoned (input))
            return;

        // 3. The rate the response is resampled to: stretching plays it faster or slower.
        if (isAbandoned (input))
            return;
        const double stretchFactor = input.stretch == 0.5f ? 1.0 : std::pow (2.0, 2.0 * input.stretch - 1.0);
        const double target = stretchFactor * input.sampleRateD;

        // 4. Resampling, level and normalisation, reused while the rate and settings stay.
        if (force || target != m_cachedTargetRate)
        {
            m_cachedTargetRate = target;
            double gain = 44100.0 / m_fileSampleRate;
            const int rawLength = raw.getNumSamples();

            if (m_fileSampleRate != target)
            {
                const double ratio = m_fileSampleRate / target;
                const int outLength = (int) std::ceil (rawLength / ratio);
                m_resampled.setSize (2, outLength);
                for (int c = 0; c < 2; ++c)
                    resampleLagrange (raw.getReadPointer (c),
                                      rawLength,
                                      m_resampled.getWritePointer (c),
                                      outLength,
                                      ratio);
                gain *= m_fileSampleRate / target;
            }
            else
            {
                m_resampled.makeCopyOf (raw);
            }

            if (std::abs (1.0 - gain) > 1e-4)
                scale (m_resampled, (float) gain);

            // One energy rule for every response: the library's and the built-in ones always, a user's own file
            // unless its user turned the rule off. A response is only ever attenuated, to unit energy in its louder
            // channel and a peak of at most 1, so that every response plays at the level a user's file plays. The
            // energy is taken as at 44.1 kHz, the rate the level above refers to: at twice the host rate a response
            // has twice the samples, each at its level, and held to unit energy there it would play 3 dB louder.
            if (! m_isUserFile || input.normalise)
            {
                float peak = 0.0f;
                double energy[2] = {};
                for (int c = 0; c < 2; ++c)
                {
                    const auto* samples = m_resampled.getReadPointer (c);
                    for (int i = 0; i < m_resampled.getNumSamples(); ++i)
                    {
                        peak = juce::jmax (peak, std::abs (samples[i]));
                        energy[c] += (double) samples[i] * samples[i];
                    }
                }
                const double e = juce::jmax (energy[0], energy[1]) * input.sampleRateD / 44100.0;
                const double n = juce::jmin (1.0 / juce::jmax (1e-12, (double) peak),
                                             0.125 / juce::jmax (1e-8, 0.125 * std::sqrt (e)));
                if (n < 1.0)
                    scale (m_resampled, (float) n);
            }
        }

        // 5. The shaping stages work on a copy.
        m_work.makeCopyOf (m_resampled);
        m_workLength = m_work.getNumSamples();

        if (isAbandoned (input))
            return;
        applyStretchTone (input.sampleRate, input.stretch);
        if (isAbandoned (input))
            return;
        trimStart (input.sampleRate, input.trimStart);
        if (isAbandoned (input))
            return;
        shapeEnvelope (input);
    }
    else
    {
        m_work.setSize (0, 0);
    }

    // 9. Segmenting.
    if (isAbandoned (input))
        return;
    if (m_work.getNumChannels() == 0 || m_work.getNumSamples() == 0)
        return;

    const int blockSize = blockSizeFor (raw.getNumSamples(), m_work.getNumSamples());
    const float peak = m_resampled.getMagnitude (0, m_resampled.getNumSamples());
    const float displayGain = peak > 0.0f ? 1.0f / peak : 1.0f;

    auto fft = std::make_unique<FftPffft> (2 * blockSize);
    const int length = juce::jmin (m_workLength, m_work.getNumSamples());
    auto response = std::make_shared<SegmentedImpulseResponseStereo> (std::move (fft), m_work, displayGain, length);
    if (isAbandoned (input))
        return;
    response->setWarmTail (ringOverRecentInput (m_work, length));
    output.response = std::move (response);
    output.error = m_playsTheHallInstead ? m_standInReason : juce::String();
    // The response holds its own copy: the shaping copy goes, and so does a long file's resampled copy (made again
    // from the decoded file when the settings change).
    m_work.setSize (0, 0);
    m_workLength = 0;
    if (m_resampled.getNumSamples() > longResampledSamples)
    {
        m_resampled.setSize (0, 0);
        m_cachedTargetRate = 0.0;
    }
}

std::shared_ptr<const ConvolutionWarmTail>
ThreadedImpulseResponseLoader::ringOverRecentInput (const juce::AudioBuffer<float>& response, int length) const
{
    // Only a preparation on the message side (a host's restore, a preset loaded) is soon enough for the band that
    // joins with it: one from the worker comes after the band has begun to play.
    const auto* recent = m_parameters.recentInput;
    if (recent == nullptr || length <= 0 || ! isOnMessageSide()
        || (m_parameters.heard != nullptr && ! m_parameters.heard()))
        return nullptr;
    RingBuffer history (ConvolutionWarmTail::lead + length);
    if (recent->fill (history) <= 0)
        return nullptr;
    // The ring holds its frames from position 0 (the newest last), the whole ones from `filledFrom`.
    const int count = history.writePosition == 0 ? history.getSize() : history.writePosition;
    const auto first = history.filledUpTo - count;
    const int skip = (int) (history.filledFrom - first);
    return ConvolutionWarmTail::make (response,
                                      length,
                                      history.getLeft() + skip,
                                      history.getRight() != nullptr ? history.getRight() + skip : nullptr,
                                      (int) (history.filledUpTo - history.filledFrom),
                                      history.filledUpTo,
                                      recent);
}

void ThreadedImpulseResponseLoader::applyStretchTone (float sampleRate, float stretch)
{
    if (stretch == 0.5f)
        return;
    const double c = std::pow (2.0, 2.0 * stretch - 1.0);
    if (std::abs (c - 1.0) <= 1e-4)
        return;

    const int length = m_work.getNumSamples();
    if (c < 1.0)
    {
        // Low shelf at 160 Hz: a shortened response loses low end.
        const double a = juce::jmax (0.0, 2.0 * (1.0 - c));
        const double e = std::pow (2.0, 3.0 * a / 6.0);
        const double t = std::tan (impulseResponseLoaderPi * juce::jlimit (0.0, 0.4999, 160.0 / sampleRate));
        const double g = t / (1.0 + t);
        double z = 0.0;
        for (int ch = 0; ch < m_work.getNumChannels(); ++ch)
        {
            auto* samples = m_work.getWritePointer (ch);
            for (int i = 0; i < length; ++i)
            {
                const double x = samples[i];
                const double v = (x - z) * g;
                const double lp = z + v;
                z = lp + v;
                samples[i] = (float) (e * lp + (x - lp));
            }
        }
    }
    else if (m_fileSampleRate >= 44100.0 && m_fileSampleRate <= 48000.0)
    {
        // High shelf at 15,435 Hz: a lengthened response loses its top.
        const double amount = std::pow (2.0, 15.72 * (c - 1.0) / 6.0);
        const double k = std::sqrt (2.0);
        const double g =
            std::sqrt (amount) * std::tan (impulseResponseLoaderPi * juce::jmin (0.499, 15435.0 / sampleRate));
        const double a1 = 1.0 / (1.0 + g * (g + k));
        const double a2 = g * a1;
        const double a3 = g * a2;
        double s1 = 0.0, s2 = 0.0;
        for (int ch = 0; ch < m_work.getNumChannels(); ++ch)
        {
            auto* samples = m_work.getWritePointer (ch);
            for (int i = 0; i < length; ++i)
            {
                const double x = samples[i];
                const double u = x - s2;
                const double band = a1 * s1 + a2 * u;
                const double low = s2 + a2 * s1 + a3 * u;
                s1 = 2.0 * band - s1;
                s2 = 2.0 * low - s2;
                samples[i] = (float) (low + amount * k * band + amount * amount * (x - k * band - low));
            }
        }
    }
}

void ThreadedImpulseResponseLoader::trimStart (float sampleRate, float amount)
{
    const int length = m_work.getNumSamples();
    if (amount == 0.0f || length == 0)
        return;

    const int cut = juce::jmin (length, roundToInt (4.0 * amount * amount * amount * sampleRate));
    if (cut <= 0)
        return;
    for (int c = 0; c < m_work.getNumChannels(); ++c)
    {
        auto* samples = m_work.getWritePointer (c);
        std::copy (samples + cut, samples + length, samples);
    }
    m_work.setSize (m_work.getNumChannels(), length - cut, true);
    m_workLength = m_work.getNumSamples();
}

void ThreadedImpulseResponseLoader::shapeEnvelope (const ThreadedImpulseResponseLoaderInput& input)
{
    const int length = m_work.getNumSamples();
    const double fs = input.sampleRate;
    const int sig = length <= 0 ? length : significantLength (m_work, length, quietLevel, true);

    if ((input.fadeIn == 0.0f && input.decay == 1.0f && ! (input.gated && length > 0)) || length == 0)
    {
        m_workLength = sig;
        return;
    }

    const int channels = m_work.getNumChannels();

    // Fade-in.
    int faded = 0;
    if (input.fadeIn > 0.0f)
    {
        const int fadeLength = roundToInt (4.0 * input.fadeIn * input.fadeIn * input.fadeIn * fs);
        faded = fadeLength <= 0 ? 0 : juce::jmin (length, fadeLength);
        for (int c = 0; c < channels; ++c)
        {
            auto* samples = m_work.getWritePointer (c);
            for (int k = 0; k < faded; ++k)
                samples[k] *= (float) k / (float) fadeLength;
        }
    }

    if (input.gated)
    {
        // Open for 1.8 x decay seconds after the fade-in, closing over 0.2 s; always 2 s long.
        const int open = roundToInt ((1.8 * input.decay + 0.2) * fs);
        const int fade = roundToInt (0.2 * fs);
        const int total = roundToInt (2.0 * fs);
        const int end = juce::jmin (length, total);
        const int start = faded + juce::jmax (0, open - fade);

        for (int c = 0; c < channels; ++c)
        {
            auto* samples = m_work.getWritePointer (c);
            for (int pos = start, j = 0; pos < end; ++pos, ++j)
            {
                if (j < fade)
                {
                    const double e = 1.0 - (double) j / fade;
                    samples[pos] *= (float) ((3.0 - 2.0 * e) * e * e);
                }
                else
                {
                    samples[pos] = 0.0f;
                }
            }
        }

        m_work.setSize (channels, total, true, true);
        m_workLength = total;
        return;
    }

    if (input.decay >= 1.0f)
        return;

    const double intensity = juce::jmax ((double) input.decay, juce::jlimit (0.0, 1.0, 0.1 * fs / sig));
    const double q = intensity * intensity;
    const int hold = (int) juce::jmax (0.012 * fs, 0.2 * q * length);
    const int span = juce::jmax (1, length - hold);
    const int remaining = sig - faded;
    if (remaining <= 0)
        return;

    const int held = hold <= 0 ? 0 : juce::jmin (hold, remaining);
    if (held >= remaining)
    {
        m_workLength = sig;
        return;
    }

    const double power = 2.0 * q + 1.0;
    const double exponentScale = 1.0 - 1.0 / juce::jmax (1e-12, q);
    for (int j = 0; j < remaining - held; ++j)
    {
        const int pos = faded + held + j;
        const double x = juce::jmax (0, held - hold + j) * impulseResponseLoaderPi / (power * span);
        const double gain = std::pow (2.0, std::pow (std::tan (juce::jmin (1.5, x)), power) * exponentScale);
        if (gain < quietLevel)
        {
            for (int c = 0; c < channels; ++c)
                juce::FloatVectorOperations::clear (m_work.getWritePointer (c, pos), sig - pos);
            m_workLength = pos;
            return;
        }
        for (int c = 0; c < channels; ++c)
            m_work.getWritePointer (c)[pos] *= (float) gain;
    }
    m_workLength = sig;
}
