#include "dsp/Chamberlin12Db.h"

#include "core/CpuFeatures.h"
#include "core/ServiceProvider.h"
#include "dsp/FilterAudioMath.h"
#include "dsp/LanePair.h"

#include <algorithm>
#include <emmintrin.h>
#include <type_traits>

// The bands' lanes give each band's own bits in registers of four or eight floats: no product and sum is contracted
// into one rounding here, even where the processor could. The eight-lane loop passes its registers only to functions
// that are always inlined into it.
#if defined(__clang__)
    #pragma float_control(push)
    #pragma clang fp contract(off)
    #pragma clang diagnostic push
    #pragma clang diagnostic ignored "-Wpsabi"
#endif
#if defined(__x86_64__) && (defined(__clang__) || defined(__GNUC__))
    #define CHAMBERLIN_WIDE_REGISTERS 1
#endif

Chamberlin12Db::Chamberlin12Db (const AudioNode* parent, const FilterLaws::FilterModelPorts& ports)
    : AudioNode (parent)
    , m_ports (ports)
    , m_filterAudioMath (getServiceProvider().getService<FilterAudioMath> (ServiceDomain::shared))
{
}

float Chamberlin12Db::damping (float r, bool notch) noexcept
{
    const float clamped = FilterLaws::clampUnit (r);
    const float q = std::cbrt (notch ? 1.0f - clamped : clamped);
    return (1.0f - q) * 0.9975f + 0.0025f;
}

float Chamberlin12Db::saturation (float b) noexcept
{
    if (b == 0.0f)
        return 1.0f;
    const float y = std::clamp (b * 0.5f, -3.0f, 3.0f);
    const float t = std::clamp (((y * y + 27.0f) * y) / ((9.0f * y) * y + 27.0f), -1.0f, 1.0f);
    return ((b + b) + (-2.0f * t)) / b;
}

namespace Chamberlin12DbLanes
{
/** Whether every lane of a comparison holds (a bool for a single value). */
template <typename M>
[[gnu::always_inline]] inline bool allLanes (M mask) noexcept
{
    if constexpr (std::is_same_v<M, bool>)
        return mask;
    else if constexpr (sizeof (M) == 16)
        return _mm_movemask_ps ((__m128) mask) == 15;
    else
        return allLanes (__builtin_shufflevector (mask, mask, 0, 1, 2, 3)
                         & __builtin_shufflevector (mask, mask, 4, 5, 6, 7));
}

/** The terms of a step that follow from the coefficient g and the damping r, for one value (V float) or lane by
    lane (V a vector of floats): the same operations either way, so every lane gets the single value's bits. */
template <typename V>
struct Terms
{
    V g, fourG, e, outsideA;
    /** The quotients' operands inside the curve, as polynomials in the squared band-pass state (see `step`). */
    V numeratorSlope, numeratorBase, denominatorSlope, denominatorBase, bandSlope, bandBase;

    [[gnu::always_inline]] static Terms of (V gValue, V r) noexcept
    {
        Terms t;
        const V g = gValue;
        const V a = (-g - 2.0f * r) + 2.0f;
        const V l = (g * g + (2.0f * r - 2.0f) * g) + 1.0f;
        t.g = g;
        t.fourG = 4.0f * g;
        t.e = 4.0f * g + l;
        t.outsideA = a - 4.0f;
        // A quarter of each factor on y^2 = b^2 / 4: the products with b^2 round as those with y^2 do.
        t.numeratorSlope = 0.25f * (9.0f * (a - 4.0f) + 2.0f);
        t.numeratorBase = 27.0f * (a - 4.0f) + 54.0f;
        t.denominatorSlope = 0.25f * (9.0f * t.e - 2.0f * g);
        t.denominatorBase = 27.0f * t.e - 54.0f * g;
        t.bandSlope = t.denominatorSlope + g * t.numeratorSlope;
        t.bandBase = t.denominatorBase + g * t.numeratorBase;
        return t;
    }
};

/** One update of a channel record (or of every lane's): the loop h = ((a - 2K) s1 + (x - s2)) / (2 g K + l) with the
    saturation K of the band-pass state b (see `Chamberlin12Db::saturation`), solved with one division. K = 2 - N / D:
    with y = b / 2 inside |y| <= 3, N = y^2 + 27 and D = 9 y^2 + 27 (K = 1 at b = 0); beyond, the curve is at its limit
    and N = 2, D = |b|. Multiplying through by D, h = (((a - 4) D + 2 N) s1 + (x - s2) D) / ((4 g + l) D - 2 g N).

    The band-pass output p = s1 + g h feeds the next update's curve: that chain is what limits the filter's speed.
    Inside the curve p is taken as its own quotient over the same denominator, (s1 (den + g S) + (x - s2) g D) / den
    with S = (a - 4) D + 2 N, and both quotients multiply by the denominator's reciprocal, which waits only on b^2:
    the reciprocal runs while the numerators are summed.

    The chain's operations (square, denominator, reciprocal, band-pass output) are written first: the processor
    starts the oldest of the operations that are ready, so the others, written after them, no longer hold them up.
    The order changes no operation. */
template <typename V>
[[gnu::always_inline]] inline void step (const Terms<V>& t, V x, V& hp, V& bp, V& lp, V& s1, V& s2) noexcept
{
    const V b = bp;
    const V square = b * b;
    const V denominator = t.denominatorSlope * square + t.denominatorBase;
    const V reciprocal = 1.0f / denominator;
    const V w = x - s2;
    const V d = 2.25f * square + 27.0f;
    const V bandNumerator = s1 * (t.bandSlope * square + t.bandBase) + w * (t.g * d);
    const V numerator = (t.numeratorSlope * square + t.numeratorBase) * s1 + w * d;
    V p = bandNumerator * reciprocal;
    V h = numerator * reciprocal;
    const V magnitude = LanePair::absolute (b);
    const auto inside = magnitude <= 6.0f;
    if (! allLanes (inside))
    {
        // The outer form, only while some lane needs it.
        const V outer = ((t.outsideA * magnitude + 4.0f) * s1 + w * magnitude) / (t.e * magnitude - t.fourG);
        const V outerBand = s1 + t.g * outer;
        h = LanePair::choose (inside, h, outer);
        p = LanePair::choose (inside, p, outerBand);
    }
    const V v = t.g * h;
    const V gp = t.g * p;
    lp = gp + s2;
    s1 = v + p;
    s2 = lp + gp;
    hp = h;
    bp = p;
}
} // namespace Chamberlin12DbLanes

void Chamberlin12Db::subStep (float x, float g, float r, Channel& state) noexcept
{
    Chamberlin12DbLanes::step (Chamberlin12DbLanes::Terms<float>::of (g, r),
                               x,
                               state.hp,
                               state.bp,
                               state.lp,
                               state.s1,
                               state.s2);
}

template <Chamberlin12Db::Response R>
float Chamberlin12Db::output (float x, const Channel& state) noexcept
{
    if constexpr (R == Response::lowPass)
        return state.lp;
    else if constexpr (R == Response::highPass)
        return state.hp;
    else if constexpr (R == Response::bandPass)
        return state.bp;
    else if constexpr (R == Response::notch)
        return state.hp + state.lp;
    else
        return x + state.bp;
}

template <Chamberlin12Db::Response R>
float Chamberlin12Db::tick (float x, float g, float r, Channel& state) noexcept
{
    const auto terms = Chamberlin12DbLanes::Terms<float>::of (g, r);
    float sum = 0.0f; // high-pass (or notch) output of the first sub-step
    for (int sub = 0; sub < 2; ++sub)
    {
        Chamberlin12DbLanes::step (terms, x, state.hp, state.bp, state.lp, state.s1, state.s2);
        const float h = state.hp;
        const float low = state.lp;

        if constexpr (R == Response::highPass)
            sum = sub == 0 ? h : (sum + h) * 0.5f;
        else if constexpr (R == Response::notch)
            sum = sub == 0 ? h + low : (sum + (h + low)) * 0.5f;
    }

    if constexpr (R == Response::lowPass)
        return state.lp;
    else if constexpr (R == Response::bandPass)
        return state.bp;
    else if constexpr (R == Response::peak)
        return x + state.bp;
    else
        return sum;
}

template <Chamberlin12Db::Response R, int Factor>
void Chamberlin12Db::run (int frames) noexcept
{
    const double phi = m_filterAudioMath->getW0();
    constexpr bool notch = R == Response::notch;
    float* left = m_ports.audio->getChannel (0);
    float* right = m_ports.audio->getChannel (1);

    // At the host rate with constant ports the chunk frame only sets the coefficients and the damping, once, before
    // the first sample (a frame of no samples does just that); the samples then run in the loop below, on copies of
    // the channel records that the compiler can keep in registers.
    const bool constantPorts = Factor == 1 && frames > 0 && frames <= maxBlockSize && hasConstantPorts();
    if (constantPorts)
        m_ports.audio->expand (frames);

    FilterLaws::runStreamChunk (
        m_ports,
        constantPorts ? 0 : frames,
        constantPorts ? 0 : frames * Factor,
        false,
        FilterLaws::warpedCoefficients (phi, FilterLaws::streamWarp (Factor), m_gL, m_gR),
        [&] (float r) noexcept { m_damping = damping (r, notch); },
        [&] (int i, auto) noexcept
        {
            // Factor 1 is the host-rate block: two sub-steps on each held sample. A stream gives every sample one.
            if constexpr (Factor == 1)
            {
                left[i] = tick<R> (left[i], m_gL, m_damping, m_left);
                right[i] = tick<R> (right[i], m_gR, m_damping, m_right);
            }
            else
            {
                for (int s = i * Factor; s < (i + 1) * Factor; ++s)
                {
                    subStep (left[s], m_gL, m_damping, m_left);
                    subStep (right[s], m_gR, m_damping, m_right);
                    left[s] = output<R> (left[s], m_left);
                    right[s] = output<R> (right[s], m_right);
                }
            }
        });

    if (constantPorts)
    {
        const float gL = m_gL, gR = m_gR, damping = m_damping;
        auto leftState = m_left, rightState = m_right;
        for (int i = 0; i < frames; ++i)
        {
            left[i] = tick<R> (left[i], gL, damping, leftState);
            right[i] = tick<R> (right[i], gR, damping, rightState);
        }
        m_left = leftState;
        m_right = rightState;
    }
}

template <int Factor>
void Chamberlin12Db::runStreamResponse (Response response, int frames) noexcept
{
    switch (response)
    {
        case Response::lowPass:
            run<Response::lowPass, Factor> (frames);
            break;
        case Response::highPass:
            run<Response::highPass, Factor> (frames);
            break;
        case Response::bandPass:
            run<Response::bandPass, Factor> (frames);
            break;
        case Response::notch:
            run<Response::notch, Factor> (frames);
            break;
        case Response::peak:
            run<Response::peak, Factor> (frames);
            break;
    }
}

void Chamberlin12Db::runStream (Response response, int frames, int factor) noexcept
{
    factor == 4 ? runStreamResponse<4> (response, frames) : runStreamResponse<2> (response, frames);
}

bool Chamberlin12Db::hasConstantPorts() const noexcept
{
    return ! m_ports.cutoff->isVarying() && ! m_ports.stereoOffset->isVarying() && ! m_ports.resonance->isVarying();
}

bool Chamberlin12Db::cascadesOnConstantPorts (const Chamberlin12Db& second, int n) const noexcept
{
    return n >= 1 && n <= maxBlockSize && hasConstantPorts() && second.hasConstantPorts()
           && m_ports.audio == second.m_ports.audio;
}

namespace Chamberlin12DbLanes
{
/** Four floats side by side in one SSE register: two bands' left and right channels. */
typedef float Quad __attribute__ ((vector_size (4 * sizeof (float))));

#if CHAMBERLIN_WIDE_REGISTERS
/** Eight floats in one AVX register: three bands' left and right channels (and the first band's again). */
typedef float Octet __attribute__ ((vector_size (8 * sizeof (float))));

/** Whether this processor and its system offer registers of eight floats and the integer operations on them; asked
    once. */
const bool registersOfEight = CpuFeatures::hasAvx2();
#endif

/** One stage's terms in every lane and its channel records. */
template <typename V>
struct Stage
{
    Terms<V> terms;
    V hp, bp, lp, s1, s2;

    [[gnu::always_inline]] void setTerms (V gLanes, V r) noexcept { terms = Terms<V>::of (gLanes, r); }

    [[gnu::always_inline]] void subStep (V x) noexcept { step (terms, x, hp, bp, lp, s1, s2); }

    template <Chamberlin12Db::Response R>
    [[gnu::always_inline]] V tick (V x) noexcept
    {
        V sum{};
        for (int sub = 0; sub < 2; ++sub)
        {
            subStep (x);
            if constexpr (R == Chamberlin12Db::Response::highPass)
                sum = sub == 0 ? hp : (sum + hp) * 0.5f;
            else if constexpr (R == Chamberlin12Db::Response::notch)
                sum = sub == 0 ? hp + lp : (sum + (hp + lp)) * 0.5f;
        }
        if constexpr (R == Chamberlin12Db::Response::lowPass)
            return lp;
        else if constexpr (R == Chamberlin12Db::Response::bandPass)
            return bp;
        else if constexpr (R == Chamberlin12Db::Response::peak)
            return x + bp;
        else
            return sum;
    }
};
/** Calls run's template operator with the response as its argument. */
template <typename Run>
void forResponse (Chamberlin12Db::Response response, Run& run) noexcept
{
    using Response = Chamberlin12Db::Response;
    switch (response)
    {
        case Response::lowPass:
            run.template operator()<Response::lowPass>();
            break;
        case Response::highPass:
            run.template operator()<Response::highPass>();
            break;
        case Response::bandPass:
            run.template operator()<Response::bandPass>();
            break;
        case Response::notch:
            run.template operator()<Response::notch>();
            break;
        case Response::peak:
            run.template operator()<Response::peak>();
            break;
    }
}
} // namespace Chamberlin12DbLanes

template <Chamberlin12Db::Response R>
void Chamberlin12Db::runCascadeResponse (Chamberlin12Db& second, int n) noexcept
{
    if (n > maxBlockSize || ! hasConstantPorts() || ! second.hasConstantPorts()
        || m_ports.audio != second.m_ports.audio)
    {
        run<R, 1> (n);
        second.run<R, 1> (n);
        return;
    }

    // Constant ports: each stage's chunk frame sets its coefficients and damping once, before its first sample, so
    // a frame of no samples leaves them as a whole chunk would.
    m_ports.audio->expand (n);
    run<R, 1> (0);
    second.run<R, 1> (0);
    if (n < 1)
        return;

    // The samples then run in one register of four lanes: this stage's left and right channel, and the second
    // stage's, two samples behind (while this stage's lanes step sample i, the second stage's step sample i - 2 on
    // this stage's output of it), so that the four chains of a lone band take one step together per sample. Two samples
    // rather than one: the output of this stage's tick (its sum of the sub-steps' responses) then has a whole sample to
    // settle before a lane reads it, and stays off the chain of dependent sub-steps that sets the loop's speed. Each
    // lane does its own tick's operations, so the result is that of the stages' own runs to the bit. This stage's first
    // two samples and the second stage's last two run alone.
    constexpr int lag = 2;
    using V = Chamberlin12DbLanes::Quad;
    float* left = m_ports.audio->getChannel (0);
    float* right = m_ports.audio->getChannel (1);
    // This stage's outputs that wait for the second stage: those of samples i - 2 and i - 1 at sample i.
    float pendingLeft[lag]{}, pendingRight[lag]{};
    const int lead = std::min (n, lag);
    for (int i = 0; i < lead; ++i)
    {
        pendingLeft[i] = tick<R> (left[i], m_gL, m_damping, m_left);
        pendingRight[i] = tick<R> (right[i], m_gR, m_damping, m_right);
    }

    if (n > lag)
    {
        Chamberlin12DbLanes::Stage<V> lanes;
        lanes.setTerms (V{ m_gL, m_gR, second.m_gL, second.m_gR },
                        V{ m_damping, m_damping, second.m_damping, second.m_damping });
        const Channel* records[4] = { &m_left, &m_right, &second.m_left, &second.m_right };
        for (int l = 0; l < 4; ++l)
        {
            lanes.hp[l] = records[l]->hp;
            lanes.bp[l] = records[l]->bp;
            lanes.lp[l] = records[l]->lp;
            lanes.s1[l] = records[l]->s1;
            lanes.s2[l] = records[l]->s2;
        }
        auto local = lanes;
        // This stage's outputs in the first two lanes of the registers they came in (the others unused).
        V older{ pendingLeft[0], pendingRight[0] }, newer{ pendingLeft[1], pendingRight[1] };
        for (int i = lag; i < n; ++i)
        {
            const V y = local.template tick<R> (__builtin_shufflevector (V{ left[i], right[i] }, older, 0, 1, 4, 5));
            left[i - lag] = y[2];
            right[i - lag] = y[3];
            older = newer;
            newer = y;
        }
        pendingLeft[0] = older[0];
        pendingRight[0] = older[1];
        pendingLeft[1] = newer[0];
        pendingRight[1] = newer[1];
        Channel* targets[4] = { &m_left, &m_right, &second.m_left, &second.m_right };
        for (int l = 0; l < 4; ++l)
            *targets[l] = { local.hp[l], local.bp[l], local.lp[l], local.s1[l], local.s2[l] };
    }

    // The second stage's last samples: this stage's outputs of samples n - lead .. n - 1.
    for (int k = 0; k < lead; ++k)
    {
        const int i = n - lead + k;
        left[i] = tick<R> (pendingLeft[k], second.m_gL, second.m_damping, second.m_left);
        right[i] = tick<R> (pendingRight[k], second.m_gR, second.m_damping, second.m_right);
    }
}

template <Chamberlin12Db::Response R, typename V, int Quads, int Stages>
[[gnu::always_inline]] inline void Chamberlin12Db::runCascadeLanes (CascadeRun* bands, int count, int n) noexcept
{
    using Stage = Chamberlin12DbLanes::Stage<V>;
    constexpr int per = (int) (sizeof (V) / sizeof (float));
    constexpr int lanes = per * Quads;
    jassert (count == (lanes / 2 < 3 ? lanes / 2 : 3));

    // Each band's chunk frames set its stages' coefficients and damping, as its own cascade does. Lane l of register
    // q is band (per q + l) / 2; lanes past the bands repeat the first band and are dropped.
    const float* input[lanes];
    Chamberlin12Db* stages[Stages][lanes];
    for (int lane = 0; lane < lanes; ++lane)
    {
        const int band = lane / 2 < count ? lane / 2 : 0;
        input[lane] = bands[band].input[lane % 2];
        stages[0][lane] = bands[band].first;
        if constexpr (Stages == 2)
            stages[1][lane] = bands[band].second;
    }
    for (int band = 0; band < count; ++band)
    {
        bands[band].first->m_ports.audio->expand (n);
        bands[band].first->run<R, 1> (0);
        if constexpr (Stages == 2)
            bands[band].second->run<R, 1> (0);
    }

    Stage stage[Stages][Quads];
    for (int s = 0; s < Stages; ++s)
        for (int q = 0; q < Quads; ++q)
        {
            V g{}, r{};
            for (int l = 0; l < per; ++l)
            {
                const int lane = per * q + l;
                const auto& filter = *stages[s][lane];
                const auto& record = lane % 2 == 0 ? filter.m_left : filter.m_right;
                g[l] = lane % 2 == 0 ? filter.m_gL : filter.m_gR;
                r[l] = filter.m_damping;
                stage[s][q].hp[l] = record.hp;
                stage[s][q].bp[l] = record.bp;
                stage[s][q].lp[l] = record.lp;
                stage[s][q].s1[l] = record.s1;
                stage[s][q].s2[l] = record.s2;
            }
            stage[s][q].setTerms (g, r);
        }

    // The registers are independent chains: stepping them in one loop lets their steps overlap.
    Stage first[Quads], second[Quads];
    for (int q = 0; q < Quads; ++q)
    {
        first[q] = stage[0][q];
        second[q] = stage[Stages - 1][q];
    }
    for (int i = 0; i < n; ++i)
    {
        V y[Quads];
        for (int q = 0; q < Quads; ++q)
        {
            V x{};
            for (int l = 0; l < per; ++l)
                x[l] = input[per * q + l][i];
            if constexpr (Stages == 2)
                y[q] = second[q].template tick<R> (first[q].template tick<R> (x));
            else
                y[q] = first[q].template tick<R> (x);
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
    for (int q = 0; q < Quads; ++q)
    {
        stage[0][q] = first[q];
        if constexpr (Stages == 2)
            stage[1][q] = second[q];
    }

    for (int s = 0; s < Stages; ++s)
        for (int lane = 0; lane < 2 * count; ++lane)
        {
            auto& filter = *stages[s][lane];
            auto& record = lane % 2 == 0 ? filter.m_left : filter.m_right;
            const auto& from = stage[s][lane / per];
            const int l = lane % per;
            record = { from.hp[l], from.bp[l], from.lp[l], from.s1[l], from.s2[l] };
        }
}

#if CHAMBERLIN_WIDE_REGISTERS
template <Chamberlin12Db::Response R, int Stages>
__attribute__ ((target ("avx2"))) void Chamberlin12Db::runCascadeEight (CascadeRun* bands, int count, int n) noexcept
{
    runCascadeLanes<R, Chamberlin12DbLanes::Octet, 1, Stages> (bands, count, n);
}
#endif

/** The cascades or stages of `count` bands: three bands' six channels in one register of eight lanes where the
    processor has one, else in two registers of four (two in one register of four). */
template <Chamberlin12Db::Response R, int Stages>
void Chamberlin12Db::runBandLanes (CascadeRun* bands, int count, int n) noexcept
{
    using Quad = Chamberlin12DbLanes::Quad;
    if (count == 2)
        runCascadeLanes<R, Quad, 1, Stages> (bands, count, n);
#if CHAMBERLIN_WIDE_REGISTERS
    else if (Chamberlin12DbLanes::registersOfEight)
        runCascadeEight<R, Stages> (bands, count, n);
#endif
    else
        runCascadeLanes<R, Quad, 2, Stages> (bands, count, n);
}

bool Chamberlin12Db::runCascadesTogether (Response response, CascadeRun* bands, int count, int n) noexcept
{
    if (bands == nullptr || (count != 2 && count != 3) || response == Response::peak)
        return false;
    for (int band = 0; band < count; ++band)
        if (bands[band].first == nullptr || bands[band].second == nullptr
            || ! bands[band].first->cascadesOnConstantPorts (*bands[band].second, n))
            return false;

    const auto run = [&]<Response R>() noexcept
    {
        if constexpr (R != Response::peak) // refused above
            runBandLanes<R, 2> (bands, count, n);
    };
    Chamberlin12DbLanes::forResponse (response, run);
    return true;
}

bool Chamberlin12Db::stepsOnConstantPorts (int n) const noexcept
{
    return n >= 1 && n <= maxBlockSize && hasConstantPorts();
}

bool Chamberlin12Db::runStagesTogether (Response response, CascadeRun* bands, int count, int n) noexcept
{
    if (bands == nullptr || (count != 2 && count != 3))
        return false;
    for (int band = 0; band < count; ++band)
        if (bands[band].first == nullptr || ! bands[band].first->stepsOnConstantPorts (n))
            return false;

    const auto run = [&]<Response R>() noexcept { runBandLanes<R, 1> (bands, count, n); };
    Chamberlin12DbLanes::forResponse (response, run);
    return true;
}

void Chamberlin12Db::runCascade (Response response, Chamberlin12Db& second, int n) noexcept
{
    switch (response)
    {
        case Response::lowPass:
            runCascadeResponse<Response::lowPass> (second, n);
            break;
        case Response::highPass:
            runCascadeResponse<Response::highPass> (second, n);
            break;
        case Response::bandPass:
            runCascadeResponse<Response::bandPass> (second, n);
            break;
        case Response::notch:
            runCascadeResponse<Response::notch> (second, n);
            break;
        case Response::peak:
            runCascadeResponse<Response::peak> (second, n);
            break;
    }
}

void Chamberlin12Db::runLowPass (int n) noexcept
{
    run<Response::lowPass, 1> (n);
}

void Chamberlin12Db::runHighPass (int n) noexcept
{
    run<Response::highPass, 1> (n);
}

void Chamberlin12Db::runBandPass (int n) noexcept
{
    run<Response::bandPass, 1> (n);
}

void Chamberlin12Db::runNotch (int n) noexcept
{
    run<Response::notch, 1> (n);
}

void Chamberlin12Db::runPeak (int n) noexcept
{
    run<Response::peak, 1> (n);
}

void Chamberlin12Db::reset() noexcept
{
    m_left = {};
    m_right = {};
}

#if defined(__clang__)
    #pragma clang diagnostic pop
    #pragma float_control(pop)
#endif
