#include "engine/AudioMath.h"

#include "core/Preferences.h"
#include "core/ServiceProvider.h"
#include "tables/PreferenceKeys.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace
{
constexpr double jumpThreshold = 0.001;       // quarter notes: a larger difference is a jump of the host
constexpr double correctionThreshold = 1e-10; // quarter notes: a smaller difference is adopted

int smallestPowerOfTwoAbove (double value) noexcept
{
    int size = 1;
    while (static_cast<double> (size) <= value && size < (1 << 30))
        size <<= 1;
    return size;
}

bool isUsable (const juce::Optional<double>& value) noexcept
{
    return value.hasValue() && std::isfinite (*value);
}
} // namespace

AudioMath::AudioMath (const ServiceProvider& serviceProvider)
    : ServiceProviderCarrier (serviceProvider)
{
    getMantissaTable();
    seedRandom (static_cast<std::uint32_t> (std::time (nullptr)));
}

const std::vector<std::uint32_t>& AudioMath::getMantissaTable()
{
    static const std::vector<std::uint32_t> table = []
    {
        constexpr int size = 1 << mantissaIndexBits;
        std::vector<std::uint32_t> values (static_cast<size_t> (size));
        for (int i = 0; i < size; ++i)
        {
            const double fraction = std::exp2 ((i + 0.5) / static_cast<double> (size)) - 1.0;
            const double scaled = std::floor (fraction * 8388608.0);
            values[static_cast<size_t> (i)] = static_cast<std::uint32_t> (std::min (scaled, 8388607.0));
        }
        return values;
    }();
    return table;
}

void AudioMath::setPolyphonyFromPreference (const juce::String& stored)
{
    m_polyphony = PreferenceKeys::readMasterPolyphony (stored, m_polyphony);
    m_storedPolyphony = m_polyphony;
}

void AudioMath::setPolyphony (int voices) noexcept
{
    if (voices >= 1)
        m_polyphony = voices;
}

void AudioMath::seedRandom (std::uint32_t seconds) noexcept
{
    std::srand (seconds);
    constexpr std::uint32_t modulus = 2147483647u;
    m_randomState = seconds % modulus;
    if (m_randomState == 0)
        m_randomState = 1;
    nextRandom();
}

std::uint32_t AudioMath::nextRandom() noexcept
{
    constexpr std::uint64_t modulus = 2147483647u;
    m_randomState = static_cast<std::uint32_t> ((static_cast<std::uint64_t> (m_randomState) * 48271u) % modulus);
    return m_randomState;
}

AudioMath::~AudioMath()
{
    // Every change is kept, a change back to 32 included; Preferences was registered before this service and
    // still resolves while it is destroyed.
    if (m_polyphony != m_storedPolyphony)
        if (auto* preferences = getServiceProvider().findService<Preferences> (ServiceDomain::shared))
            preferences->setValue (PreferenceKeys::masterPolyphony(), juce::String (m_polyphony));
}

int AudioMath::lookAheadSamples (double sampleRate) noexcept
{
    return static_cast<int> (std::ceil (sampleRate * lookAheadSeconds)) + 16;
}

int AudioMath::ringSizeFor (double sampleRate, int largestBlockSize) noexcept
{
    const double needed = std::ceil (lookAheadSeconds * sampleRate) + 3.0 * juce::jmax (4096, largestBlockSize) + 15.0;
    return smallestPowerOfTwoAbove (needed);
}

void AudioMath::setSampleRate (int largestBlockSize, double sampleRate)
{
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
    {
        jassertfalse;
        return;
    }

    if (sampleRate == m_sampleRate)
    {
        // Same rate: a larger block must still fit the rings three times over, or the forecast
        // of one block would overwrite the past that another reads.
        if (largestBlockSize <= m_maxBlockSize)
            return;

        m_maxBlockSize = largestBlockSize;
        const int size = ringSizeFor (m_sampleRate, m_maxBlockSize);
        if (size > m_ppqHistory.size())
        {
            resizeRings (size);
            refillPast (m_ppqPosition, m_timeSeconds);
        }
        return;
    }

    m_sampleRate = sampleRate;
    m_sampleRateFloat = static_cast<float> (sampleRate);
    m_inverseSampleRate = 1.0 / sampleRate;
    m_inverseSampleRateFloat = static_cast<float> (1.0 / sampleRate);
    m_maxBlockSize = largestBlockSize;

    resizeRings (ringSizeFor (sampleRate, largestBlockSize));
    broadcast ([sampleRate] (SamplerateListener& listener) { listener.sampleRateChanged (sampleRate); });
}

void AudioMath::addSampleRateListener (SampleRateBroadcaster::AbstractListener& listener)
{
    if (isRegistered (&listener))
        return;

    attach (&listener);
    listener.sampleRateChanged (m_sampleRate);
}

void AudioMath::followSampleRate (SamplerateListener& listener)
{
    for (const auto& follower : m_followers)
        if (follower->getTarget() == &listener)
            return;
    m_followers.push_back (std::make_unique<Follower> (listener));
    addSampleRateListener (*m_followers.back());
}

void AudioMath::stopFollowing (SamplerateListener& listener) noexcept
{
    // Destroying a follower unregisters it from the broadcaster.
    m_followers.erase (std::remove_if (m_followers.begin(),
                                       m_followers.end(),
                                       [&listener] (const auto& follower)
                                       { return follower->getTarget() == &listener; }),
                       m_followers.end());
}

void AudioMath::resizeRings (int size)
{
    for (auto* ring : { &m_ppqHistory, &m_timeHistory })
    {
        ring->values.assign (static_cast<std::size_t> (size), 0.0);
        ring->values.shrink_to_fit();
        ring->mask = size - 1;
        ring->writeIndex = 0;
        ring->readIndex = 0;
    }
}

void AudioMath::refillPast (double position, double seconds) noexcept
{
    if (m_ppqHistory.values.empty())
        return;

    const double beatsPerSample = (m_tempo / 60.0) / m_sampleRate;
    const double secondsPerSample = 1.0 / m_sampleRate;
    const int length = lookAheadSamples (m_sampleRate);

    for (auto* ring : { &m_ppqHistory, &m_timeHistory })
        ring->writeIndex = ring->readIndex = 0;

    // The span before the current sample looks as if the clock had run at the current tempo.
    const double ppqStart = position - length * beatsPerSample;
    const double secondsStart = seconds - length * secondsPerSample;

    for (int k = 0; k <= length; ++k)
    {
        const double fraction = static_cast<double> (k) / static_cast<double> (length);
        m_ppqHistory.entry (-k) = position + fraction * (ppqStart - position);
        m_timeHistory.entry (-k) = seconds + fraction * (secondsStart - seconds);
    }
}

void AudioMath::syncToHost (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position, int numSamples) noexcept
{
    // Without a position the clock keeps its tempo (120 until a host reports one) and stops.
    double tempo = m_tempo;
    double ppq = 0.0;
    double seconds = 0.0;
    bool playing = false;
    double denominator = 4.0;
    bool fromHost = false;

    if (position.hasValue())
    {
        const auto bpm = position->getBpm();
        const auto hostPpq = position->getPpqPosition();
        const auto hostSeconds = position->getTimeInSeconds();
        const auto signature = position->getTimeSignature();

        tempo = isUsable (bpm) ? *bpm : defaultTempo;
        ppq = isUsable (hostPpq) ? *hostPpq : 0.0;
        seconds = isUsable (hostSeconds) ? *hostSeconds : 0.0;
        playing = position->getIsPlaying();
        if (signature.hasValue() && signature->denominator != 0)
            denominator = signature->denominator;
        fromHost = true;
    }

    const bool wasPlaying = m_isPlaying;
    m_isPlaying = playing;

    m_tempo = juce::jmax (1.0, tempo);
    if (fromHost && m_tempoScaledByDenominator)
        m_tempo = juce::jmax (1.0, m_tempo * std::abs (denominator / 4.0));

    m_ppqJump = 0.0;
    m_ppqCorrection = 0.0;

    if (playing)
    {
        const double diff = ppq - m_ppqPosition;

        if (std::abs (diff) > jumpThreshold)
        {
            m_ppqPosition = ppq;
            m_ppqJump = diff;
        }
        else if (std::abs (diff) < correctionThreshold)
        {
            m_ppqPosition = ppq;
            m_ppqCorrection = diff;
        }

        m_timeSeconds = seconds;
    }

    if (m_ppqHistory.values.empty())
        return;

    if (playing && ! wasPlaying)
        refillPast (m_ppqPosition, m_timeSeconds);

    const double beatsPerSample = (m_tempo / 60.0) / m_sampleRate;
    const double secondsPerSample = 1.0 / m_sampleRate;

    if (numSamples <= 0)
    {
        m_ppqHistory.entry (m_ppqHistory.writeIndex) = m_ppqPosition;
        m_timeHistory.entry (m_timeHistory.writeIndex) = m_timeSeconds;
        return;
    }

    // The block and, as a forecast that the next block overwrites, one more block of the same
    // length. A host block beyond the announced maximum cannot write more than the ring holds.
    const int count = juce::jmin (2 * numSamples, m_ppqHistory.size());

    for (auto* ring : { &m_ppqHistory, &m_timeHistory })
        ring->readIndex = ring->writeIndex;

    // Each ring is written in at most two contiguous runs (before and after its wrap), so that the loops are plain
    // strided arithmetic the compiler vectorises; every entry is still start + k x step.
    const auto fill = [count] (HistoryRing& ring, double start, double step) noexcept
    {
        double* values = ring.values.data();
        const int size = ring.size();
        int index = ring.writeIndex & ring.mask;
        for (int k = 0; k < count;)
        {
            const int run = juce::jmin (count - k, size - index);
            double* out = values + index;
            for (int j = 0; j < run; ++j)
                out[j] = start + static_cast<double> (k + j) * step;
            k += run;
            index = 0;
        }
    };
    fill (m_ppqHistory, m_ppqPosition, beatsPerSample);
    fill (m_timeHistory, m_timeSeconds, secondsPerSample);

    for (auto* ring : { &m_ppqHistory, &m_timeHistory })
        ring->writeIndex = (ring->writeIndex + numSamples) & ring->mask;
}

void AudioMath::advance (int numSamples) noexcept
{
    m_ppqPosition += (m_tempo / 60.0) * numSamples / m_sampleRate;
    m_timeSeconds += numSamples / m_sampleRate;

    for (auto* ring : { &m_ppqHistory, &m_timeHistory })
        ring->readIndex = (ring->readIndex + numSamples) & ring->mask;
}

void AudioMath::advanceChunk (int numSamples) noexcept
{
    advance (numSamples);
    m_sampleCounter += numSamples;
}

void AudioMath::rewind (int numSamples) noexcept
{
    advance (-numSamples);
}

void AudioMath::fillTransportInputs (TransportInputs& inputs) const noexcept
{
    inputs.sampleRate = m_sampleRate;
    inputs.tempo = m_tempo;
    inputs.quarterNotes = m_ppqPosition;
    inputs.quarterNoteHistory = std::span<const double> (m_ppqHistory.values);
    inputs.chunkIndex = m_ppqHistory.readIndex;
}

void AudioMath::resetTransport() noexcept
{
    m_ppqJump = 0.0;
    m_ppqCorrection = 0.0;
    m_ppqPosition = 0.0;
    m_timeSeconds = 0.0;
    m_modulesStartSeconds = 0.0;
    refillPast (0.0, 0.0);
    m_isPlaying = false;
}
