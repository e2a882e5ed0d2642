#include "dsp/ResonantOnePole.h"

#include "core/CpuFeatures.h"
#include "core/ServiceProvider.h"
#include "dsp/FilterAudioMath.h"
#include "dsp/LanePair.h"

#include <type_traits>

// The bands' lanes give each band's own bits in registers of four or eight floats: no product and sum is contracted
// into one rounding here, even where the processor could.
#if defined(__clang__)
    #pragma clang fp contract(off)
#elif defined(__GNUC__)
    #pragma GCC optimize("fp-contract=off")
#endif

ResonantOnePole::ResonantOnePole (const AudioNode* parent, const FilterLaws::FilterModelPorts& ports)
    : AudioNode (parent)
    , m_ports (ports)
    , m_filterAudioMath (getServiceProvider().getService<FilterAudioMath> (ServiceDomain::shared))
{
}

float ResonantOnePole::resonanceFactor (float r) noexcept
{
    return std::cbrt (FilterLaws::clampUnit (r)) * 1.995f;
}

float ResonantOnePole::subStep (float x, float g, float k, Channel& state) noexcept
{
    // The loop's saturation from the state difference d, sigma = (t + d / 2) / d with t the rational tanh of d / 2
    // limited to +-3 (1 at d = 0; towards 0.5 for large d), is kept as a fraction S / T so that the loop
    // u = (x + sigma k a) / (1 + m k sigma) is solved with one division: with v = d / 2 inside |v| <= 3,
    // S = 10 v^2 + 54 and T = 18 v^2 + 54; beyond, where t is +-1, S = |d| + 2 and T = 2 |d|.
    const float delta = state.s2 - state.s1;
    float numerator, denominator;
    if (std::abs (delta) <= 6.0f)
    {
        const float vv = (0.25f * delta) * delta;
        numerator = 10.0f * vv + 54.0f;
        denominator = 18.0f * vv + 54.0f;
    }
    else
    {
        const float magnitude = std::abs (delta);
        numerator = magnitude + 2.0f;
        denominator = magnitude + magnitude;
    }

    const float l = 1.0f / (g + 1.0f);
    const float a = (l - g * (l * l)) * state.s1 - state.s2 * l;
    const float m = (g * g) * (l * l) - g * l;
    const float u = (x * denominator + (k * a) * numerator) / (denominator + (m * k) * numerator);
    // The two stages, y1 = (g u + s1) l and y2 = (g y1 + s2) l, each update their state s to 2 g (in - y) + s; with
    // 1 - g l = l that is 2 g l in + (1 - g) l s, which leaves the next step fewer operations to wait for.
    const float gl = g * l;
    const float inputFactor = 2.0f * gl;
    const float stateFactor = (1.0f - g) * l;
    const float y1 = gl * u + l * state.s1;
    state.s1 = inputFactor * u + stateFactor * state.s1;
    state.s2 = inputFactor * y1 + stateFactor * state.s2;

    const float p = (g * x + state.s3) * l;
    state.s3 = (x - p) * (2.0f * g) + state.s3;
    return (y1 - p) * 0.6666667f + p;
}

void ResonantOnePole::tickLowPass (float gL, float gR, float k, float& left, float& right) noexcept
{
    subStep (left, gL, k, m_left);
    left = subStep (left, gL, k, m_left);
    subStep (right, gR, k, m_right);
    right = subStep (right, gR, k, m_right);
}

void ResonantOnePole::tickHighPass (float gL, float gR, float k, float& left, float& right) noexcept
{
    subStep (left, gL, k, m_left);
    left -= subStep (left, gL, k, m_left);
    subStep (right, gR, k, m_right);
    right -= subStep (right, gR, k, m_right);
}

void ResonantOnePole::runLowPass (int n) noexcept
{
    run<false, 1> (n);
}

void ResonantOnePole::runHighPass (int n) noexcept
{
    run<true, 1> (n);
}

template <bool HighPass, int Factor>
void ResonantOnePole::run (int frames) noexcept
{
    const double phi = m_filterAudioMath->getW0();
    float gL = 0.0f, gR = 0.0f, k = 0.0f;
    float* left = m_ports.audio->getChannel (0);
    float* right = m_ports.audio->getChannel (1);

    // At the host rate with constant ports the chunk frame only sets the coefficients and the resonance, once,
    // before the first sample (a frame of no samples does just that); the samples then run in the loop below, on
    // copies of the channel states that the compiler can keep in registers.
    const bool constantPorts = Factor == 1 && frames <= maxBlockSize && ! m_ports.cutoff->isVarying()
                               && ! m_ports.stereoOffset->isVarying() && ! m_ports.resonance->isVarying();
    if (constantPorts)
        m_ports.audio->expand (frames);

    // Factor 1 is the host-rate block: two sub-steps on each held sample. A stream gives every sample one sub-step.
    FilterLaws::runStreamChunk (
        m_ports,
        constantPorts ? 0 : frames,
        constantPorts ? 0 : frames * Factor,
        false,
        FilterLaws::warpedCoefficients (phi, FilterLaws::streamWarp (Factor), gL, gR),
        [&] (float r) noexcept { k = resonanceFactor (r); },
        [&] (int i, auto) noexcept
        {
            if constexpr (Factor == 1)
            {
                if constexpr (HighPass)
                    tickHighPass (gL, gR, k, left[i], right[i]);
                else
                    tickLowPass (gL, gR, k, left[i], right[i]);
            }
            else
            {
                for (int s = i * Factor; s < (i + 1) * Factor; ++s)
                {
                    const float lowPass = subStep (left[s], gL, k, m_left);
                    left[s] = HighPass ? left[s] - lowPass : lowPass;
                }
                for (int s = i * Factor; s < (i + 1) * Factor; ++s)
                {
                    const float lowPass = subStep (right[s], gR, k, m_right);
                    right[s] = HighPass ? right[s] - lowPass : lowPass;
                }
            }
        });

    if (constantPorts)
    {
        // The ticks' steps, on the local states.
        auto leftState = m_left, rightState = m_right;
        for (int i = 0; i < frames; ++i)
        {
            const float l = left[i], r = right[i];
            subStep (l, gL, k, leftState);
            const float lowLeft = subStep (l, gL, k, leftState);
            subStep (r, gR, k, rightState);
            const float lowRight = subStep (r, gR, k, rightState);
            left[i] = HighPass ? l - lowLeft : lowLeft;
            right[i] = HighPass ? r - lowRight : lowRight;
        }
        m_left = leftState;
        m_right = rightState;
    }
}

void ResonantOnePole::runLowPassStream (int frames, int factor) noexcept
{
    factor == 4 ? run<false, 4> (frames) : run<false, 2> (frames);
}

void ResonantOnePole::runHighPassStream (int frames, int factor) noexcept
{
    factor == 4 ? run<true, 4> (frames) : run<true, 2> (frames);
}

void ResonantOnePole::reset() noexcept
{
    m_left = {};
    m_right = {};
}

bool ResonantOnePole::hasConstantPorts() const noexcept
{
    return ! m_ports.cutoff->isVarying() && ! m_ports.stereoOffset->isVarying() && ! m_ports.resonance->isVarying();
}

bool ResonantOnePole::stepsOnConstantPorts (int n) const noexcept
{
    return n >= 1 && n <= maxBlockSize && hasConstantPorts();
}

void ResonantOnePole::constantTerms (float& gL, float& gR, float& k) const noexcept
{
    // A chunk frame of no samples sets the terms as a whole chunk on these ports would, and touches no sample.
    FilterLaws::runStreamChunk (
        m_ports,
        0,
        0,
        false,
        FilterLaws::warpedCoefficients (m_filterAudioMath->getW0(), FilterLaws::streamWarp (1), gL, gR),
        [&] (float r) noexcept { k = resonanceFactor (r); },
        [] (int, auto) noexcept {});
}

// The eight-lane loop passes its registers only to functions that are always inlined into it.
#if defined(__clang__)
    #pragma clang diagnostic push
    #pragma clang diagnostic ignored "-Wpsabi"
#elif defined(__GNUC__)
    #pragma GCC diagnostic push
    #pragma GCC diagnostic ignored "-Wpsabi"
#endif
#if defined(__x86_64__) && (defined(__clang__) || defined(__GNUC__))
    #define RESONANT_ONE_POLE_WIDE_REGISTERS 1
#endif

namespace ResonantOnePoleLanes
{
/** Four floats side by side in one SSE register: two bands' left and right channels. */
typedef float Quad __attribute__ ((vector_size (4 * sizeof (float))));

#if RESONANT_ONE_POLE_WIDE_REGISTERS
/** Eight floats in one AVX register: three bands' left and right channels (and the first band's again). */
typedef float Octet __attribute__ ((vector_size (8 * sizeof (float))));

/** Whether this processor and its system offer registers of eight floats; asked once. */
const bool registersOfEight = CpuFeatures::hasAvx2();
#endif

/** `ResonantOnePole::subStep` in every lane of V, with the terms that depend only on g and k worked out once (the
    same operations, so the same bits), and the channel states. */
template <typename V>
struct Lanes
{
    V g, l, gl, inputFactor, stateFactor, aFactor, mk, k, twoG;
    V s1, s2, s3;

    [[gnu::always_inline]] void setTerms (V gLanes, V kLanes) noexcept
    {
        g = gLanes;
        k = kLanes;
        l = 1.0f / (g + 1.0f);
        aFactor = l - g * (l * l);
        const V m = (g * g) * (l * l) - g * l;
        mk = m * k;
        gl = g * l;
        inputFactor = 2.0f * gl;
        stateFactor = (1.0f - g) * l;
        twoG = 2.0f * g;
    }

    [[gnu::always_inline]] V subStep (V x) noexcept
    {
        const V delta = s2 - s1;
        const V magnitude = LanePair::absolute (delta);
        const auto inside = magnitude <= 6.0f;
        const V vv = (0.25f * delta) * delta;
        const V numerator = LanePair::choose (inside, 10.0f * vv + 54.0f, magnitude + 2.0f);
        const V denominator = LanePair::choose (inside, 18.0f * vv + 54.0f, magnitude + magnitude);

        const V a = aFactor * s1 - s2 * l;
        const V u = (x * denominator + (k * a) * numerator) / (denominator + mk * numerator);
        const V y1 = gl * u + l * s1;
        s1 = inputFactor * u + stateFactor * s1;
        s2 = inputFactor * y1 + stateFactor * s2;

        const V p = (g * x + s3) * l;
        s3 = (x - p) * twoG + s3;
        return (y1 - p) * 0.6666667f + p;
    }
};
} // namespace ResonantOnePoleLanes

template <bool HighPass, typename V, int Quads>
[[gnu::always_inline]] inline void ResonantOnePole::runLanes (BandRun* bands, int count, int n) noexcept
{
    constexpr int per = (int) (sizeof (V) / sizeof (float));
    constexpr int lanes = per * Quads;
    jassert (count == (lanes / 2 < 3 ? lanes / 2 : 3));

    // Lane l of register q is band (per q + l) / 2, its left channel in even lanes; lanes past the bands repeat the
    // first band and are dropped.
    const float* input[lanes];
    ResonantOnePole* filters[lanes];
    for (int lane = 0; lane < lanes; ++lane)
    {
        const int band = lane / 2 < count ? lane / 2 : 0;
        input[lane] = bands[band].input[lane % 2];
        filters[lane] = bands[band].filter;
    }
    float g[3][2]{}, k[3]{};
    for (int band = 0; band < count; ++band)
    {
        bands[band].filter->m_ports.audio->expand (n);
        bands[band].filter->constantTerms (g[band][0], g[band][1], k[band]);
    }

    ResonantOnePoleLanes::Lanes<V> quads[Quads];
    for (int q = 0; q < Quads; ++q)
    {
        V gLanes{}, kLanes{};
        for (int l = 0; l < per; ++l)
        {
            const int lane = per * q + l;
            const int band = lane / 2 < count ? lane / 2 : 0;
            const auto& channel = lane % 2 == 0 ? filters[lane]->m_left : filters[lane]->m_right;
            gLanes[l] = g[band][lane % 2];
            kLanes[l] = k[band];
            quads[q].s1[l] = channel.s1;
            quads[q].s2[l] = channel.s2;
            quads[q].s3[l] = channel.s3;
        }
        quads[q].setTerms (gLanes, kLanes);
    }

    // Two sub-steps on each held sample, as a tick; the registers are independent chains that overlap.
    auto running = quads;
    for (int i = 0; i < n; ++i)
    {
        V y[Quads];
        for (int q = 0; q < Quads; ++q)
        {
            V x{};
            for (int l = 0; l < per; ++l)
                x[l] = input[per * q + l][i];
            running[q].subStep (x);
            const V lowPass = running[q].subStep (x);
            y[q] = HighPass ? x - lowPass : lowPass;
        }
        // The count the registers are for (two bands in four lanes, three in eight or in two registers of four),
        // known here so that the outputs are written without a loop.
        constexpr int bandsOfLanes = lanes / 2 < 3 ? lanes / 2 : 3;
        for (int band = 0; band < bandsOfLanes; ++band)
        {
            bands[band].output[0][i] = y[2 * band / per][(2 * band) % per];
            bands[band].output[1][i] = y[2 * band / per][(2 * band) % per + 1];
        }
    }

    for (int lane = 0; lane < 2 * count; ++lane)
    {
        auto& channel = lane % 2 == 0 ? filters[lane]->m_left : filters[lane]->m_right;
        const auto& from = running[lane / per];
        const int l = lane % per;
        channel = { from.s1[l], from.s2[l], from.s3[l] };
    }
}

template <bool HighPass>
#if RESONANT_ONE_POLE_WIDE_REGISTERS
__attribute__ ((target ("avx2")))
#endif
void ResonantOnePole::runEight (BandRun* bands, int n) noexcept
{
#if RESONANT_ONE_POLE_WIDE_REGISTERS
    runLanes<HighPass, ResonantOnePoleLanes::Octet, 1> (bands, 3, n);
#else
    runLanes<HighPass, ResonantOnePoleLanes::Quad, 2> (bands, 3, n);
#endif
}

bool ResonantOnePole::runTogether (bool highPass, BandRun* bands, int count, int n) noexcept
{
    if (bands == nullptr || (count != 2 && count != 3))
        return false;
    for (int band = 0; band < count; ++band)
        if (bands[band].filter == nullptr || ! bands[band].filter->stepsOnConstantPorts (n))
            return false;

    using Quad = ResonantOnePoleLanes::Quad;
    const auto run = [&] (auto highPassFlag) noexcept
    {
        constexpr bool h = decltype (highPassFlag)::value;
        if (count == 2)
            runLanes<h, Quad, 1> (bands, count, n);
#if RESONANT_ONE_POLE_WIDE_REGISTERS
        else if (ResonantOnePoleLanes::registersOfEight)
            runEight<h> (bands, n);
#endif
        else
            runLanes<h, Quad, 2> (bands, count, n);
    };
    if (highPass)
        run (std::true_type{});
    else
        run (std::false_type{});
    return true;
}

#if defined(__clang__)
    #pragma clang diagnostic pop
#elif defined(__GNUC__)
    #pragma GCC diagnostic pop
#endif
