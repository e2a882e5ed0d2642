#include "modules/noise/NoiseFlexerModulation.h"

#include "modules/noise/NoiseBandGroup.h"

#include "dsp/InterpolationKernels.h"
#include "dsp/LanePair.h"
#include "engine/AudioMath.h"
#include "model/NoiseFlexerState.h"
#include "modules/noise/NoisePositionProvider.h"
#include "state/IntBasedState.h"
#include "tables/OversamplingTables.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include <emmintrin.h>

namespace NoiseFlexerModulationDetail
{
constexpr double pi = 3.14159265358979323846;
constexpr int sincTaps = 33;
constexpr double hostRateOfWhiteNoise = 44100.0;

/** Catmull-Rom between b and c at f, with a before b and d after c. */
inline float catmullRom (float a, float b, float c, float d, float f) noexcept
{
    return b
           + f * (0.5f * (c - a) + f * ((a - 2.5f * b + 2.0f * c - 0.5f * d) + f * (1.5f * (b - c) + 0.5f * (d - a))));
}

inline bool noiseSameBits (float a, float b) noexcept
{
    return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b);
}

inline int wrapIndex (std::int64_t index, int length) noexcept
{
    auto wrapped = index % length;
    return (int) (wrapped < 0 ? wrapped + length : wrapped);
}

/** The two-stage one-pole coefficient of a normalised cut-off at a sample rate. */
inline float coefficientFor (float x, float sampleRate) noexcept
{
    const float ratio = std::max (0.0f, NoiseFlexerModulation::cutoffFor (x) / sampleRate);
    const float w = std::max (0.0f, std::tan ((float) pi * std::min (0.4999f, ratio)));
    return w / (1.0f + w);
}

/** The share of the unfiltered noise at the top of the low-pass range. */
inline float lowPassBypass (float x) noexcept
{
    const float t = std::max (0.0f, 100.0f * x - 99.0f);
    return t * t;
}

/** The share of the unfiltered noise at the bottom of the high-pass range. */
inline float highPassBypass (float x) noexcept
{
    const float t = std::max (0.0f, 1.0f - 100.0f * x);
    return t * t;
}

inline float at (const MonoPort& port, int index) noexcept
{
    return port.isVarying() ? port[index] : port[0];
}

/** Runs a filter loop templated on the channel count (1 or 2) and on whether its cut-off varies. */
template <typename Run>
inline void runNoiseFilter (Run& run, int channels, bool varies) noexcept
{
    if (channels == 1)
        varies ? run.template operator()<1, true>() : run.template operator()<1, false>();
    else
        varies ? run.template operator()<2, true>() : run.template operator()<2, false>();
}
} // namespace NoiseFlexerModulationDetail

NoiseFlexerModulation::NoiseFlexerModulation (const AudioNode* parent,
                                              const BandPorts& ports,
                                              const NoiseFlexerBandState& state,
                                              const AudioMath& audioMath,
                                              const NoisePositionProvider& position)
    : AudioClient (parent, Ports{ ports.signal })
    , m_bandPorts (ports)
    , m_state (state)
    , m_audioMath (audioMath)
    , m_position (position)
{
    seed (GaussianNoiseGenerator::initialState);
    m_noise.setConstant (0.0f);
}

void NoiseFlexerModulation::seed (std::uint32_t seed) noexcept
{
    m_generator.fill (seed);
    m_spare = false;
    m_whitePhase = 0.0f;
    m_phase = 0.0;
    for (auto& history : m_history)
    {
        for (auto& value : history)
            value = m_generator.next();
        boundDraws (history.data(), (int) history.size());
    }
}

void NoiseFlexerModulation::boundDraws (float* values, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        values[i] = std::clamp (values[i], -whiteNoiseBound, whiteNoiseBound);
}

/** The band's low-pass and high-pass at constant settings, one value at a time, as `lowPass` and `highPass` run
    them; from silence. */
class NoiseFlexerModulation::FiltersAtRest
{
public:
    FiltersAtRest (float lp, float hp, double sampleRate) noexcept
    {
        using namespace NoiseFlexerModulationDetail;
        const auto rate = (float) sampleRate;
        const float x = std::max (lp, hp);
        m_lowPasses = lp < 1.0f;
        m_highPasses = hp > 0.0f;
        m_kl = coefficientFor (x, rate);
        m_tl = lowPassBypass (x);
        m_kh = coefficientFor (hp, rate);
        m_th = highPassBypass (hp);
    }

    float step (float in) noexcept
    {
        float y = in;
        if (m_lowPasses)
        {
            const float l = m_stages[1].lowPass (m_stages[0].lowPass (y, m_kl), m_kl);
            y = l + m_tl * (y - l);
        }
        if (m_highPasses)
        {
            const float h1 = y - m_stages[2].lowPass (y, m_kh);
            const float h2 = h1 - m_stages[3].lowPass (h1, m_kh);
            y = h2 + m_th * (y - h2);
        }
        return y;
    }

    /** Whether the memories have all but emptied. */
    bool atRest() const noexcept
    {
        float left = 0.0f;
        for (const auto& stage : m_stages)
            left += std::abs (stage.z);
        return left < 1.0e-7f;
    }

private:
    std::array<OnePole, 4> m_stages{};
    bool m_lowPasses = false, m_highPasses = false;
    float m_kl = 0.0f, m_tl = 0.0f, m_kh = 0.0f, m_th = 0.0f;
};

double NoiseFlexerModulation::largestFilterGain (float lp, float hp, double sampleRate) noexcept
{
    // The impulse response until what is left of it can no longer add a ten-millionth.
    FiltersAtRest filters (lp, hp, sampleRate);
    double sum = 0.0;
    const int longest = (int) (sampleRate * 4.0);
    for (int i = 0; i < longest; ++i)
    {
        sum += std::abs ((double) filters.step (i == 0 ? 1.0f : 0.0f));
        if (i > 0 && filters.atRest())
            break;
    }
    return sum;
}

float NoiseFlexerModulation::peakThroughFilters (
    const float* values, int count, int loops, float lp, float hp, double sampleRate) noexcept
{
    FiltersAtRest filters (lp, hp, sampleRate);
    float peak = 0.0f;
    for (int loop = 0; loop < loops; ++loop)
        for (int i = 0; i < count; ++i)
            peak = std::max (peak, std::abs (filters.step (values[i])));
    return peak;
}

float NoiseFlexerModulation::gainFactor (float g) noexcept
{
    return 0.5f * std::exp2 ((60.0f * g - 48.0f) / 6.0f);
}

float NoiseFlexerModulation::cutoffFor (float x) noexcept
{
    return OversamplingTables::lowestScaleFrequencyFloat * std::exp2 (10.0f * x);
}

double NoiseFlexerModulation::ratioFor (float p) noexcept
{
    return std::exp2 (4.0 * (double) p - 2.0);
}

void NoiseFlexerModulation::reset() noexcept
{
    m_lowPass = {};
    m_highPass = {};
}

bool NoiseFlexerModulation::ducks() const noexcept
{
    const auto& follower = m_state.volume.envelopeFollower;
    return follower.active.getValue() && follower.mode.getValue() == EnvelopeFollowerKestrelonMode::Multiply;
}

bool NoiseFlexerModulation::isActive (const NoiseFlexerNoiseDefinition* definition) const noexcept
{
    if (definition == nullptr)
        return false;
    if (const auto* samples = definition->getSamples())
    {
        if (samples->channels.empty() || samples->channels.front().length <= 0
            || samples->channels.front().samples.data() == nullptr)
            return false;
    }
    else if (definition->getGeneratedKind() == NoiseFlexerNoiseDefinition::generatedOff)
    {
        return false;
    }
    return m_audioMath.isPlaying() || ducks();
}

bool NoiseFlexerModulation::hasTail() const noexcept
{
    // The same rule as the band's activity, so a band that ducks its noise keeps the module from being suspended
    // while it sounds without input or transport.
    return isActive (m_state.noiseDefinition.getValue().get());
}

void NoiseFlexerModulation::process (int numSamples) noexcept
{
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    // A band group may run this band with the others of its module (or already have).
    if (m_group != nullptr && m_group->processBand (m_groupBand, n))
        return;
    bool active = false;
    if (processBeforeHighPass (n, false, active))
        highPass (n);
    finish (*m_bandPorts.signal, active, n);
}

bool NoiseFlexerModulation::processBeforeHighPass (int numSamples,
                                                   bool deferMonoHighPass,
                                                   bool& active,
                                                   const NoiseFlexerModulation* clockSource) noexcept
{
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    m_clock.valid = false;
    m_clockSource = clockSource != this ? clockSource : nullptr;
    const auto* definition = m_state.noiseDefinition.getValue().get();
    active = isActive (definition);

    if (! active)
    {
        m_noise.setConstant (0.0f);
        reset();
        return false;
    }
    m_noise.setVarying (true);
    if (definition->getSamples() != nullptr)
        playSamples (*definition, n);
    else
        playWhite (n);
    return shape (n, deferMonoHighPass);
}

bool NoiseFlexerModulation::hasUnblendedMonoHighPass() const noexcept
{
    const auto& hp = *m_bandPorts.hpCutoff;
    return m_channels == 1 && ! hp.isVarying() && hp[0] > 0.0f
           && NoiseFlexerModulationDetail::highPassBypass (hp[0]) == 0.0f;
}

void NoiseFlexerModulation::finish (StereoPort& band, bool active, int numSamples) noexcept
{
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    if (active && m_channels == 1)
    {
        // Mono noise is made and shaped once; the right channel and its filters follow the left.
        std::copy_n (m_noise.getChannel (0), n, m_noise.getChannel (1));
        m_lowPass[1] = m_lowPass[0];
        m_highPass[1] = m_highPass[0];
    }
    output (band, active, n);
}

void NoiseFlexerModulation::highPassTogether (NoiseFlexerModulation* const* bands, int count, int numSamples) noexcept
{
    using namespace NoiseFlexerModulationDetail;
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    if (count <= 0)
        return;
    if (count == 1)
    {
        bands[0]->highPass (n);
        return;
    }
    // Lane b is band b's mono high-pass, each taking exactly the steps of the mono path of `highPass`.
    count = std::min (count, 3);
    alignas (16) float k[4]{}, keep[4]{}, take[4]{}, first[4]{}, second[4]{};
    float* x[3]{};
    for (int b = 0; b < count; ++b)
    {
        auto& band = *bands[b];
        const float kb = coefficientFor ((*band.m_bandPorts.hpCutoff)[0], band.m_audioMath.getSampleRateFloat());
        k[b] = kb;
        keep[b] = 1.0f - 2.0f * kb;
        take[b] = 2.0f * kb;
        first[b] = band.m_highPass[0][0].z;
        second[b] = band.m_highPass[0][1].z;
        x[b] = band.m_noise.getChannel (0);
    }
    const __m128 kk = _mm_load_ps (k), kept = _mm_load_ps (keep), taken = _mm_load_ps (take);
    __m128 z1 = _mm_load_ps (first), z2 = _mm_load_ps (second);
    for (int i = 0; i < n; ++i)
    {
        const __m128 in = _mm_setr_ps (x[0][i], x[1][i], count > 2 ? x[2][i] : 0.0f, 0.0f);
        const __m128 h1 = _mm_sub_ps (in, _mm_add_ps (z1, _mm_mul_ps (_mm_sub_ps (in, z1), kk)));
        z1 = _mm_add_ps (_mm_mul_ps (z1, kept), _mm_mul_ps (taken, in));
        const __m128 y2 = _mm_add_ps (z2, _mm_mul_ps (_mm_sub_ps (h1, z2), kk));
        z2 = _mm_add_ps (_mm_mul_ps (z2, kept), _mm_mul_ps (taken, h1));
        alignas (16) float out[4];
        _mm_store_ps (out, _mm_sub_ps (h1, y2));
        for (int b = 0; b < count; ++b)
            x[b][i] = out[b];
    }
    _mm_store_ps (first, z1);
    _mm_store_ps (second, z2);
    for (int b = 0; b < count; ++b)
    {
        bands[b]->m_highPass[0][0].z = first[b];
        bands[b]->m_highPass[0][1].z = second[b];
    }
}

void NoiseFlexerModulation::playSamples (const NoiseFlexerNoiseDefinition& definition, int n) noexcept
{
    using namespace NoiseFlexerModulationDetail;

    const auto& samples = *definition.getSamples();
    const int length = samples.channels.front().length;
    // A second channel shorter than the first (never made by the loader) is not read.
    const bool twoChannels = ! m_state.isMono.getValue() && samples.channels.size() > 1
                             && samples.channels[1].length >= length && samples.channels[1].samples.data() != nullptr;
    const std::int16_t* left = samples.channels.front().samples.data();
    const std::int16_t* right = twoChannels ? samples.channels[1].samples.data() : left;
    m_channels = 2; // one channel's copy costs no more than reading it twice
    const float scale = samples.gain * (1.0f / 32768.0f);
    const double e = samples.sampleRate / m_audioMath.getSampleRate();
    const auto& pitch = *m_bandPorts.pitch;
    const bool pitchAtRest = ! pitch.isVarying() && pitch[0] == 0.5f;
    const bool locked = definition.basic;
    float* outLeft = m_noise.getChannel (0);
    float* outRight = m_noise.getChannel (1);

    if (m_phase >= (double) length)
        m_phase = std::fmod (m_phase, (double) length);

    if (std::abs (e - 1.0) < 1e-12 && (locked || pitchAtRest))
    {
        auto index = (int) (std::max<std::int64_t> (0, m_position.getPlaybackPosition()) % length);
        for (int i = 0; i < n; ++i)
        {
            if (index == length)
                index = 0;
            outLeft[i] = (float) left[index] * scale;
            outRight[i] = (float) right[index] * scale;
            ++index;
        }
        m_phase = (double) index;
        return;
    }

    if (pitchAtRest)
        m_phase =
            std::fmod ((double) std::max<std::int64_t> (0, m_position.getPlaybackPosition()) * e, (double) length);

    const bool pitchVaries = ! locked && pitch.isVarying();
    double step = ratioFor (locked ? 0.5f : pitch[0]) * e;
    std::array<float, sincTaps> weights{};
    // sin (x) / x below 18 pi: the shared narrow kernel table.
    const auto& sinc = InterpolationKernels::narrow();
    for (int i = 0; i < n; ++i)
    {
        if (pitchVaries)
            step = ratioFor (pitch[i]) * e;
        while (m_phase >= (double) length)
            m_phase -= (double) length;
        const auto k = (std::int64_t) m_phase;
        const float f = (float) (m_phase - (double) k);

        if (step > 1.0)
        {
            // Read faster than the noise's own rate: a windowed sinc low-passes it.
            double b = 0.9 / step;
            if (b < 1.0 / 32.0)
                b = 1.0;
            for (int j = 0; j < sincTaps; ++j)
            {
                const double t = (double) (j - 16) - (double) f;
                weights[(std::size_t) j] = (float) b * sinc.at ((float) (pi * b * t))
                                           * std::max (0.0f, sinc.at ((float) (2.0 * pi * (t + 1.0) / sincTaps)));
            }
            float sumLeft = 0.0f, sumRight = 0.0f;
            const auto first = k - 16;
            if (first >= 0 && first + sincTaps <= length)
            {
                for (int j = 0; j < sincTaps; ++j)
                {
                    sumLeft += (float) left[first + j] * weights[(std::size_t) j];
                    sumRight += (float) right[first + j] * weights[(std::size_t) j];
                }
            }
            else
            {
                for (int j = 0; j < sincTaps; ++j)
                {
                    const int index = wrapIndex (first + j, length);
                    sumLeft += (float) left[index] * weights[(std::size_t) j];
                    sumRight += (float) right[index] * weights[(std::size_t) j];
                }
            }
            outLeft[i] = sumLeft * scale;
            outRight[i] = sumRight * scale;
        }
        else
        {
            const int i0 = wrapIndex (k - 1, length), i1 = (int) k, i2 = wrapIndex (k + 1, length),
                      i3 = wrapIndex (k + 2, length);
            outLeft[i] = catmullRom ((float) left[i0], (float) left[i1], (float) left[i2], (float) left[i3], f) * scale;
            outRight[i] =
                catmullRom ((float) right[i0], (float) right[i1], (float) right[i2], (float) right[i3], f) * scale;
        }
        m_phase += step;
    }
}

void NoiseFlexerModulation::playWhite (int n) noexcept
{
    using namespace NoiseFlexerModulationDetail;

    const bool mono = m_state.isMono.getValue();
    m_channels = mono ? 1 : 2;
    const double rate = m_audioMath.getSampleRate();
    float* outLeft = m_noise.getChannel (0);
    float* outRight = m_noise.getChannel (1);
    auto& scratch = m_whiteScratch;

    if (! mono && m_spare)
    {
        // A stereo step takes a whole new pair.
        m_generator.next();
        m_spare = false;
    }

    if (rate <= hostRateOfWhiteNoise)
    {
        // One value per sample: mono takes them one by one (the first of a pair, then its spare), stereo a pair each.
        if (mono)
        {
            m_generator.take (outLeft, n);
            boundDraws (outLeft, n);
            m_spare = (n % 2 == 1) != m_spare;
            return;
        }
        m_generator.take (scratch.pairs.data(), 2 * n);
        boundDraws (scratch.pairs.data(), 2 * n);
        for (int i = 0; i < n; ++i)
        {
            outLeft[i] = scratch.pairs[(std::size_t) (2 * i)];
            outRight[i] = scratch.pairs[(std::size_t) (2 * i + 1)];
        }
        return;
    }

    // Made at 44.1 kHz and interpolated, so the noise sounds the same at every rate. The clock runs first: each sample
    // notes how many new values the histories have taken by then and its phase between the second and third.
    const auto d = (float) (hostRateOfWhiteNoise / rate);
    const int* indices = scratch.index.data();
    const float* phases = scratch.phase.data();
    int taken = 0;
    const auto* source = m_clockSource != nullptr && m_clockSource->m_clock.valid ? &m_clockSource->m_clock : nullptr;
    if (source != nullptr && source->length == n && source->step == d && noiseSameBits (source->start, m_whitePhase))
    {
        // Another band's clock this range, from the same phase at the same step: the same counts and phases.
        indices = m_clockSource->m_whiteScratch.index.data();
        phases = m_clockSource->m_whiteScratch.phase.data();
        taken = source->taken;
        m_whitePhase = source->end;
    }
    else
    {
        float phase = m_whitePhase;
        m_clock.start = phase;
        for (int i = 0; i < n; ++i)
        {
            // Without a branch: the step over a whole value comes at an uneven rhythm a predictor would miss.
            const bool next = phase >= 1.0f;
            taken += next ? 1 : 0;
            phase -= next ? 1.0f : 0.0f;
            scratch.index[(std::size_t) i] = taken;
            scratch.phase[(std::size_t) i] = phase;
            phase += d;
        }
        m_whitePhase = phase;
        m_clock = { true, n, d, m_clock.start, phase, taken };
    }

    // Each channel's values in order, the history first; the window of a sample starts at its count of new values.
    const auto interpolate = [&scratch, n, taken, indices, phases] (std::array<float, 4>& history, float* out) noexcept
    {
        float* values = scratch.values.data();
        std::copy (history.begin(), history.end(), values);
        // The Catmull-Rom polynomial of every window, the same sums as catmullRom () forms, four windows at a time
        // (the last group reads past the new values into stale ones, whose windows no sample uses).
        const __m128 half = _mm_set1_ps (0.5f), oneAndHalf = _mm_set1_ps (1.5f), twoAndHalf = _mm_set1_ps (2.5f);
        for (int j = 0; j <= taken; j += 4)
        {
            const __m128 a = _mm_loadu_ps (values + j), b = _mm_loadu_ps (values + j + 1),
                         c = _mm_loadu_ps (values + j + 2), e = _mm_loadu_ps (values + j + 3);
            _mm_store_ps (scratch.c1.data() + j, _mm_mul_ps (half, _mm_sub_ps (c, a)));
            _mm_store_ps (scratch.c2.data() + j,
                          _mm_sub_ps (_mm_add_ps (_mm_sub_ps (a, _mm_mul_ps (twoAndHalf, b)), _mm_add_ps (c, c)),
                                      _mm_mul_ps (half, e)));
            _mm_store_ps (
                scratch.c3.data() + j,
                _mm_add_ps (_mm_mul_ps (oneAndHalf, _mm_sub_ps (b, c)), _mm_mul_ps (half, _mm_sub_ps (e, a))));
        }
        for (int i = 0; i < n; ++i)
        {
            const auto j = (std::size_t) indices[i];
            const float f = phases[i];
            out[i] = values[j + 1] + f * (scratch.c1[j] + f * (scratch.c2[j] + f * scratch.c3[j]));
        }
        std::copy_n (values + taken, 4, history.begin());
    };

    if (mono)
    {
        m_generator.take (scratch.values.data() + 4, taken);
        boundDraws (scratch.values.data() + 4, taken);
        m_spare = (taken % 2 == 1) != m_spare;
        interpolate (m_history[0], outLeft);
        return;
    }
    // Stereo: a new pair per step, the first value to the left history, the second to the right. Both channels stay
    // side by side after their histories, so that each step below serves both: the same sums per lane as the mono
    // form, two windows of both channels at a time.
    float* pairs = scratch.pairs.data();
    for (int j = 0; j < 4; ++j)
    {
        pairs[2 * j] = m_history[0][(std::size_t) j];
        pairs[2 * j + 1] = m_history[1][(std::size_t) j];
    }
    m_generator.take (pairs + 8, 2 * taken);
    boundDraws (pairs + 8, 2 * taken);
    const __m128 half = _mm_set1_ps (0.5f), oneAndHalf = _mm_set1_ps (1.5f), twoAndHalf = _mm_set1_ps (2.5f);
    for (int j = 0; j <= taken; j += 2)
    {
        const __m128 a = _mm_load_ps (pairs + 2 * j), b = _mm_loadu_ps (pairs + 2 * j + 2),
                     c = _mm_load_ps (pairs + 2 * j + 4), e = _mm_loadu_ps (pairs + 2 * j + 6);
        _mm_store_ps (scratch.c1.data() + 2 * j, _mm_mul_ps (half, _mm_sub_ps (c, a)));
        _mm_store_ps (scratch.c2.data() + 2 * j,
                      _mm_sub_ps (_mm_add_ps (_mm_sub_ps (a, _mm_mul_ps (twoAndHalf, b)), _mm_add_ps (c, c)),
                                  _mm_mul_ps (half, e)));
        _mm_store_ps (scratch.c3.data() + 2 * j,
                      _mm_add_ps (_mm_mul_ps (oneAndHalf, _mm_sub_ps (b, c)), _mm_mul_ps (half, _mm_sub_ps (e, a))));
    }
    const auto pairAt = [] (const float* at) noexcept
    { return _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (at))); };
    for (int i = 0; i < n; ++i)
    {
        const auto j = (std::size_t) indices[i];
        const __m128 f = _mm_set1_ps (phases[i]);
        const __m128 inner =
            _mm_add_ps (pairAt (scratch.c2.data() + 2 * j), _mm_mul_ps (f, pairAt (scratch.c3.data() + 2 * j)));
        const __m128 value =
            _mm_add_ps (pairAt (pairs + 2 * j + 2),
                        _mm_mul_ps (f, _mm_add_ps (pairAt (scratch.c1.data() + 2 * j), _mm_mul_ps (f, inner))));
        _mm_store_ss (outLeft + i, value);
        _mm_store_ss (outRight + i, _mm_shuffle_ps (value, value, _MM_SHUFFLE (1, 1, 1, 1)));
    }
    for (int j = 0; j < 4; ++j)
    {
        m_history[0][(std::size_t) j] = pairs[2 * (taken + j)];
        m_history[1][(std::size_t) j] = pairs[2 * (taken + j) + 1];
    }
}

bool NoiseFlexerModulation::shape (int n, bool deferMonoHighPass) noexcept
{
    using namespace NoiseFlexerModulationDetail;

    const auto& volume = *m_bandPorts.volume;
    const auto& gain = *m_bandPorts.gain;
    const float duck = ducks() ? 4.0f : 1.0f;
    float* left = m_noise.getChannel (0);
    float* right = m_noise.getChannel (1);

    const bool stereo = m_channels == 2;
    if (! volume.isVarying() && ! gain.isVarying())
    {
        const float factor = duck * volume[0] * gainFactor (gain[0]);
        for (int i = 0; i < n; ++i)
            left[i] *= factor;
        if (stereo)
            for (int i = 0; i < n; ++i)
                right[i] *= factor;
    }
    else
    {
        const float constantGain = gain.isVarying() ? 0.0f : gainFactor (gain[0]);
        for (int i = 0; i < n; ++i)
        {
            const float factor = duck * at (volume, i) * (gain.isVarying() ? gainFactor (gain[i]) : constantGain);
            left[i] *= factor;
            right[i] *= factor;
        }
    }

    const auto& lp = *m_bandPorts.lpCutoff;
    const auto& hp = *m_bandPorts.hpCutoff;
    if (lp.isVarying() || lp[0] < 1.0f)
        lowPass (n);
    if (! (hp.isVarying() || hp[0] > 0.0f))
        return false;
    if (deferMonoHighPass && hasUnblendedMonoHighPass())
        return true;
    highPass (n);
    return false;
}

void NoiseFlexerModulation::lowPass (int n) noexcept
{
    using namespace NoiseFlexerModulationDetail;

    const auto& lp = *m_bandPorts.lpCutoff;
    const auto& hp = *m_bandPorts.hpCutoff;
    const float rate = m_audioMath.getSampleRateFloat();
    const bool varies = lp.isVarying() || hp.isVarying();
    const float x = std::max (lp[0], hp[0]);
    const float k = coefficientFor (x, rate);
    const float t = lowPassBypass (x);

    const auto run = [&]<int Channels, bool Varies>() noexcept
    {
        // Register copies of the stages; with two channels both recursions step together and overlap.
        auto stages = m_lowPass;
        float* samples[2] = { m_noise.getChannel (0), m_noise.getChannel (1) };
        for (int i = 0; i < n; ++i)
        {
            float ki = k, ti = t;
            if constexpr (Varies)
            {
                const float xi = std::max (at (lp, i), at (hp, i));
                ki = coefficientFor (xi, rate);
                ti = lowPassBypass (xi);
            }
            for (int c = 0; c < Channels; ++c)
            {
                const float in = samples[c][i];
                const float y = stages[(std::size_t) c][1].lowPass (stages[(std::size_t) c][0].lowPass (in, ki), ki);
                samples[c][i] = y + ti * (in - y);
            }
        }
        m_lowPass = stages;
    };
    runNoiseFilter (run, m_channels, varies);
}

void NoiseFlexerModulation::highPass (int n) noexcept
{
    using namespace NoiseFlexerModulationDetail;

    const auto& hp = *m_bandPorts.hpCutoff;
    const float rate = m_audioMath.getSampleRateFloat();
    const bool varies = hp.isVarying();
    const float k = coefficientFor (hp[0], rate);
    const float t = highPassBypass (hp[0]);

    const auto run = [&]<int Channels, bool Varies>() noexcept
    {
        auto stages = m_highPass;
        float* samples[2] = { m_noise.getChannel (0), m_noise.getChannel (1) };
        if (! Varies && t == 0.0f)
        {
            // Above the bottom of the range no unfiltered noise is blended in: the filters' output stands alone.
            // Each memory moves to z + 2 (in - z) k, taken as z (1 - 2k) + 2k in so that its chain from sample to
            // sample is one product and one sum; the stages keep registers of their own (in one register the second
            // stage's memory would wait for the first stage's output).
            const __m128 kk = _mm_set1_ps (k), keep = _mm_set1_ps (1.0f - 2.0f * k), take = _mm_set1_ps (2.0f * k);
            for (int c = 0; c < Channels; ++c)
            {
                auto& stage = stages[(std::size_t) c];
                float* x = samples[c];
                __m128 z1 = _mm_set_ss (stage[0].z), z2 = _mm_set_ss (stage[1].z);
                for (int i = 0; i < n; ++i)
                {
                    const __m128 in = _mm_load_ss (x + i);
                    const __m128 h1 = _mm_sub_ps (in, _mm_add_ps (z1, _mm_mul_ps (_mm_sub_ps (in, z1), kk)));
                    z1 = _mm_add_ps (_mm_mul_ps (z1, keep), _mm_mul_ps (take, in));
                    const __m128 y2 = _mm_add_ps (z2, _mm_mul_ps (_mm_sub_ps (h1, z2), kk));
                    z2 = _mm_add_ps (_mm_mul_ps (z2, keep), _mm_mul_ps (take, h1));
                    _mm_store_ss (x + i, _mm_sub_ps (h1, y2));
                }
                stage[0].z = _mm_cvtss_f32 (z1);
                stage[1].z = _mm_cvtss_f32 (z2);
            }
            m_highPass = stages;
            return;
        }
        for (int i = 0; i < n; ++i)
        {
            float ki = k, ti = t;
            if constexpr (Varies)
            {
                ki = coefficientFor (hp[i], rate);
                ti = highPassBypass (hp[i]);
            }
            for (int c = 0; c < Channels; ++c)
            {
                auto& stage = stages[(std::size_t) c];
                const float in = samples[c][i];
                const float h1 = in - stage[0].lowPass (in, ki);
                const float h2 = h1 - stage[1].lowPass (h1, ki);
                samples[c][i] = h2 + ti * (in - h2);
            }
        }
        m_highPass = stages;
    };
    // Both channels step side by side in the lanes of one vector, each lane exactly its channel's steps.
    const auto runPair = [&]<int Channels, bool Varies>() noexcept
    {
        if constexpr (Channels == 1)
            run.template operator()<1, Varies>();
        else if (! Varies && t == 0.0f)
        {
            // The unblended form of the mono path above, both channels in the lanes of one register: each lane takes
            // exactly the mono steps, and the two recursions cost the time of one.
            const __m128 kk = _mm_set1_ps (k), keep = _mm_set1_ps (1.0f - 2.0f * k), take = _mm_set1_ps (2.0f * k);
            float* left = m_noise.getChannel (0);
            float* right = m_noise.getChannel (1);
            __m128 z1 = _mm_setr_ps (m_highPass[0][0].z, m_highPass[1][0].z, 0.0f, 0.0f);
            __m128 z2 = _mm_setr_ps (m_highPass[0][1].z, m_highPass[1][1].z, 0.0f, 0.0f);
            for (int i = 0; i < n; ++i)
            {
                const __m128 in = _mm_unpacklo_ps (_mm_load_ss (left + i), _mm_load_ss (right + i));
                const __m128 h1 = _mm_sub_ps (in, _mm_add_ps (z1, _mm_mul_ps (_mm_sub_ps (in, z1), kk)));
                z1 = _mm_add_ps (_mm_mul_ps (z1, keep), _mm_mul_ps (take, in));
                const __m128 y2 = _mm_add_ps (z2, _mm_mul_ps (_mm_sub_ps (h1, z2), kk));
                z2 = _mm_add_ps (_mm_mul_ps (z2, keep), _mm_mul_ps (take, h1));
                const __m128 out = _mm_sub_ps (h1, y2);
                _mm_store_ss (left + i, out);
                _mm_store_ss (right + i, _mm_shuffle_ps (out, out, _MM_SHUFFLE (1, 1, 1, 1)));
            }
            alignas (16) float first[4], second[4];
            _mm_store_ps (first, z1);
            _mm_store_ps (second, z2);
            for (int c = 0; c < 2; ++c)
            {
                m_highPass[(std::size_t) c][0].z = first[c];
                m_highPass[(std::size_t) c][1].z = second[c];
            }
        }
        else
        {
            using Pair = LanePair::Of<float>;
            Pair first{ m_highPass[0][0].z, m_highPass[1][0].z };
            Pair second{ m_highPass[0][1].z, m_highPass[1][1].z };
            float* left = m_noise.getChannel (0);
            float* right = m_noise.getChannel (1);
            Pair kk = LanePair::splat<Pair> (k), tt = LanePair::splat<Pair> (t);
            for (int i = 0; i < n; ++i)
            {
                if constexpr (Varies)
                {
                    kk = LanePair::splat<Pair> (coefficientFor (hp[i], rate));
                    tt = LanePair::splat<Pair> (highPassBypass (hp[i]));
                }
                const Pair in{ left[i], right[i] };
                const Pair v1 = (in - first) * kk;
                const Pair y1 = first + v1;
                first = y1 + v1;
                const Pair h1 = in - y1;
                const Pair v2 = (h1 - second) * kk;
                const Pair y2 = second + v2;
                second = y2 + v2;
                const Pair h2 = h1 - y2;
                const Pair out = h2 + tt * (in - h2);
                left[i] = out[0];
                right[i] = out[1];
            }
            for (int c = 0; c < 2; ++c)
            {
                m_highPass[(std::size_t) c][0].z = first[c];
                m_highPass[(std::size_t) c][1].z = second[c];
            }
        }
    };
    runNoiseFilter (runPair, m_channels, varies);
}

void NoiseFlexerModulation::output (StereoPort& band, bool active, int n) noexcept
{
    if (m_state.solo.getValue())
    {
        if (m_noise.isVarying())
        {
            std::copy_n (m_noise.getChannel (0), n, band.getChannel (0));
            std::copy_n (m_noise.getChannel (1), n, band.getChannel (1));
            band.setVarying (true);
        }
        else
        {
            band.setConstant (m_noise.getChannel (0)[0]);
        }
        return;
    }
    if (! active)
        return;
    band.expand (n);
    for (int c = 0; c < 2; ++c)
    {
        float* out = band.getChannel (c);
        const float* noise = m_noise.getChannel (c);
        for (int i = 0; i < n; ++i)
            out[i] += noise[i];
    }
}
