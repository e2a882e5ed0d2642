// Two or three bands' warm stages stepped side by side: the six channels of three bands in the lanes of one register
// of eight doubles (two registers of four, or four pairs, where the processor has no wider ones). Each lane does the
// operations its band's own run does on that channel, in the same order, so every band comes out to the bit as its
// own run leaves it; no product and sum may be contracted into one rounding here (the model's kernels included),
// even where the processor could.
#if defined(__clang__)
    #pragma clang fp contract(off)
#elif defined(__GNUC__)
    #pragma GCC optimize("fp-contract=off")
#endif

// The wide loops pass registers of eight lanes to the model's step functions, which are compiled without a target
// of their own; every one of them is inlined into the loop (the step functions are always inlined, the lane helpers
// are a few instructions each), so no call crosses from one register convention to another.
#if defined(__clang__)
    #pragma clang diagnostic ignored "-Wpsabi"
#elif defined(__GNUC__)
    #pragma GCC diagnostic ignored "-Wpsabi"
#endif

#include "modules/filter/KorgKernels.h"

#include "core/CpuFeatures.h"
#include "dsp/FilterAudioMath.h"
#include "engine/AudioMath.h"

namespace
{
#if defined(__x86_64__) && (defined(__clang__) || defined(__GNUC__))
    #define KORG_WIDE_REGISTERS 1
/** Whether this processor and its system offer registers of eight (four) doubles; asked once. */
const bool registersOfEight = CpuFeatures::hasAvx512f();
const bool registersOfFour = CpuFeatures::hasAvx2();
#endif

/** Eight channel lanes: band 0 left and right, band 1, band 2, then band 0 again (dropped). */
typedef double Lanes __attribute__ ((vector_size (8 * sizeof (double))));
typedef float FloatLanes __attribute__ ((vector_size (8 * sizeof (float))));
typedef std::uint32_t SeedLanes __attribute__ ((vector_size (8 * sizeof (std::uint32_t))));
typedef std::int32_t IntLanes __attribute__ ((vector_size (8 * sizeof (std::int32_t))));

/** The lane of each lane's band partner: left and right of a band swap places. */
template <typename M>
[[gnu::always_inline]] inline M partners (M mask) noexcept
{
    return __builtin_shufflevector (mask, mask, 1, 0, 3, 2, 5, 4, 7, 6);
}

/** One stage of every band in lanes: what `KorgDetail::Running` and `KorgDetail::StepTerms` hold per band, and the
    drive target and glide coefficient that the stage's tick reads. */
struct WideStage
{
    KorgDetail::StepTerms<Lanes> terms;
    Lanes noiseAmplitude;
    Lanes s1, s2;
    FloatLanes drive1, drive2, drive3, target, smoothing, inverseDrive;
    /** All bits set in the lanes of a band whose glide starts this chunk. */
    IntLanes firstLanes;
    SeedLanes seed;
    /** Every band's glide sits at its target (then the gain and its reciprocal are constants); some band starts. */
    bool settled;
    bool first;
};

/** `Korg::modelStep` in every lane. A band's own step takes one form for both its channels (the knee's short form
    unless one of them lies outside it): the bands' pairs of lanes each take the form their own step would take. */
template <bool PlainState, bool Curve0>
[[gnu::always_inline]] inline Lanes wideStep (
    const KorgDetail::StepTerms<Lanes>& t, Lanes input, Lanes stateInput, Lanes twoX, Lanes& s1, Lanes& s2) noexcept
{
    using namespace LanePair;
    const Lanes v = s2 + splat<Lanes> (0.08);
    if constexpr (Curve0)
    {
        const Lanes j = absolute (splat<Lanes> (1.2) * v);
        const auto outside = j >= splat<Lanes> (3.0);
        const auto knee = KorgDetail::curve0Knee (t, s2);
        if (! KorgDetail::anyLane (outside))
            return KorgDetail::fractionStep<PlainState> (t, knee, input, stateInput, twoX, s1, s2);
        const auto sides = KorgDetail::curve0Sides (t, v, j, outside);
        const auto pairOutside = outside | partners (outside);
        const KorgDetail::Fraction<Lanes> f{ choose (pairOutside, sides.p, knee.p),
                                             choose (pairOutside, sides.q, knee.q),
                                             choose (pairOutside, sides.denominator, knee.denominator) };
        return KorgDetail::fractionStep<PlainState> (t, f, input, stateInput, twoX, s1, s2);
    }
    else
    {
        const Lanes magnitude = absolute (v);
        const auto inside = magnitude < splat<Lanes> (0.8);
        if (KorgDetail::allLanes (inside))
            return KorgDetail::unitGainStep<PlainState> (t, input, stateInput, twoX, s1, s2);
        const auto pairInside = inside & partners (inside);
        Lanes s1Unit = s1, s2Unit = s2;
        const Lanes yUnit = KorgDetail::unitGainStep<PlainState> (t, input, stateInput, twoX, s1Unit, s2Unit);
        const Lanes y = KorgDetail::fractionStep<PlainState> (t,
                                                              KorgDetail::curve1Sides (t, magnitude, inside),
                                                              input,
                                                              stateInput,
                                                              twoX,
                                                              s1,
                                                              s2);
        s1 = choose (pairInside, s1Unit, s1);
        s2 = choose (pairInside, s2Unit, s2);
        return choose (pairInside, yUnit, y);
    }
}

/** `Korg::tick` (two model steps on the held input) in every lane: the drive glide, the noise, the steps, and the
    output divided by the drive again. */
template <bool PlainState, bool Curve0>
[[gnu::always_inline]] inline FloatLanes wideTick (WideStage& stage, FloatLanes sample) noexcept
{
    using LanePair::choose;
    FloatLanes drive, inverse;
    if (stage.settled)
    {
        drive = stage.drive3;
        inverse = stage.inverseDrive;
    }
    else
    {
        // A glide at its target stays there exactly, so a settled band's lanes glide to the same bits.
        FloatLanes d1 = (stage.target - stage.drive1) * stage.smoothing + stage.drive1;
        FloatLanes d2 = (d1 - stage.drive2) * stage.smoothing + stage.drive2;
        FloatLanes d3 = (d2 - stage.drive3) * stage.smoothing + stage.drive3;
        if (stage.first)
        {
            d1 = choose (stage.firstLanes, stage.target, d1);
            d2 = choose (stage.firstLanes, stage.target, d2);
            d3 = choose (stage.firstLanes, stage.target, d3);
            stage.first = false;
        }
        stage.drive1 = d1;
        stage.drive2 = d2;
        stage.drive3 = d3;
        drive = d3;
        inverse = 1.0f / drive;
    }

    stage.seed = stage.seed * 214013u + 2531011u;
    const FloatLanes unit = __builtin_convertvector((IntLanes) stage.seed, FloatLanes) * 4.656613e-10f;
    const Lanes noise = __builtin_convertvector(unit, Lanes) * stage.noiseAmplitude;
    const Lanes x = __builtin_convertvector(sample * drive, Lanes) + noise;

    const auto& t = stage.terms;
    const Lanes input = t.inputFactor * x;
    const Lanes stateInput = t.stateInputFactor * x;
    const Lanes twoX = x + x;
    wideStep<PlainState, Curve0> (t, input, stateInput, twoX, stage.s1, stage.s2);
    const Lanes y = wideStep<PlainState, Curve0> (t, input, stateInput, twoX, stage.s1, stage.s2);
    return __builtin_convertvector(y, FloatLanes) * inverse;
}

/** The chunk loop over n samples: the lanes' inputs gathered, each stage ticked, every lane written out (the lanes
    past the bands into a buffer that nothing reads, so that the writes need no loop of their own). The stages are
    copied into locals, so that the compiler keeps them in registers. */
template <bool PlainState, bool Curve0, bool Cascade>
[[gnu::always_inline]] inline void
wideLoop (WideStage* stages, const float* const* input, float* const* output, int n) noexcept
{
    WideStage first = stages[0];
    WideStage second = stages[Cascade ? 1 : 0];
    for (int i = 0; i < n; ++i)
    {
        const FloatLanes x{ input[0][i], input[1][i], input[2][i], input[3][i],
                            input[4][i], input[5][i], input[6][i], input[7][i] };
        FloatLanes y = wideTick<PlainState, Curve0> (first, x);
        if constexpr (Cascade)
            y = wideTick<PlainState, Curve0> (second, y);
        for (int lane = 0; lane < 8; ++lane)
            output[lane][i] = y[lane];
    }
    stages[0] = first;
    if constexpr (Cascade)
        stages[1] = second;
}

template <bool PlainState, bool Curve0, bool Cascade>
void wideLoopPairs (WideStage* stages, const float* const* input, float* const* output, int n) noexcept
{
    wideLoop<PlainState, Curve0, Cascade> (stages, input, output, n);
}

#if KORG_WIDE_REGISTERS
template <bool PlainState, bool Curve0, bool Cascade>
__attribute__ ((target ("avx2"))) void
wideLoopFours (WideStage* stages, const float* const* input, float* const* output, int n) noexcept
{
    wideLoop<PlainState, Curve0, Cascade> (stages, input, output, n);
}

template <bool PlainState, bool Curve0, bool Cascade>
__attribute__ ((target ("avx512f"))) void
wideLoopEights (WideStage* stages, const float* const* input, float* const* output, int n) noexcept
{
    wideLoop<PlainState, Curve0, Cascade> (stages, input, output, n);
}
#endif

template <typename V>
void setLane (KorgDetail::StepTerms<Lanes>& wide, int lane, const KorgDetail::StepTerms<V>& pair, int channel) noexcept
{
    wide.aG[lane] = pair.aG[channel];
    wide.G[lane] = pair.G[channel];
    wide.stateFactor[lane] = pair.stateFactor[channel];
    wide.feedbackFactor[lane] = pair.feedbackFactor[channel];
    wide.inputFactor[lane] = pair.inputFactor[channel];
    wide.stateInputFactor[lane] = pair.stateInputFactor[channel];
    wide.denominatorBase[lane] = pair.denominatorBase[channel];
    wide.denominatorSlope[lane] = pair.denominatorSlope[channel];
    wide.denominatorOutside[lane] = pair.denominatorOutside[channel];
    wide.denominatorConstant[lane] = pair.denominatorConstant[channel];
    wide.denominatorLinear[lane] = pair.denominatorLinear[channel];
    wide.inverseBase[lane] = pair.inverseBase[channel];
}
} // namespace

template <typename Sample>
template <typename Korg<Sample>::Response R, bool Curve0, bool Cascade>
void Korg<Sample>::runGroup (BandRun* bands, int count, int n) noexcept
{
    using Pair = LanePair::Of<Sample>;
    constexpr int stageCount = Cascade ? 2 : 1;

    // Each band's chunk frame sets its stages' coefficients, feedback and drive target as its own run does.
    KorgDetail::Chunk<Pair> chunks[3];
    for (int b = 0; b < count; ++b)
    {
        Korg& first = *bands[b].first;
        first.m_parameters.audio->expand (n);
        first.updateDriveSmoothing();
        if constexpr (Cascade)
            bands[b].second->m_driveSmoothing = first.m_driveSmoothing;
        // The notch's feedback does not depend on the law.
        const bool safe = first.isSafe() || R == Response::notch;
        chunks[b] = first.template startChunk<R, Curve0, Cascade> (0, bands[b].second, safe, nullptr, nullptr);
    }

    // Lane l holds channel l % 2 of band l / 2; the lanes past the bands repeat band 0 and are dropped.
    const float* input[8];
    float* output[8];
    float dropped[maxBlockSize];
    WideStage stages[2];
    for (int s = 0; s < stageCount; ++s)
    {
        auto& stage = stages[s];
        stage.settled = true;
        stage.first = false;
        for (int lane = 0; lane < 8; ++lane)
        {
            const int b = lane / 2 < count ? lane / 2 : 0;
            const int channel = lane % 2;
            const Korg& korg = s == 0 ? *bands[b].first : *bands[b].second;
            const auto& run = s == 0 ? chunks[b].run : chunks[b].secondRun;
            const auto& terms = s == 0 ? chunks[b].terms : chunks[b].secondTerms;
            input[lane] = bands[b].input[channel];
            output[lane] = lane < 2 * count ? bands[b].output[channel] : dropped;
            setLane (stage.terms, lane, terms, channel);
            stage.noiseAmplitude[lane] = terms.noiseAmplitude;
            stage.s1[lane] = run.s1[channel];
            stage.s2[lane] = run.s2[channel];
            stage.drive1[lane] = run.drive1;
            stage.drive2[lane] = run.drive2;
            stage.drive3[lane] = run.drive3;
            stage.target[lane] = korg.m_driveTarget;
            stage.smoothing[lane] = korg.m_driveSmoothing;
            stage.inverseDrive[lane] = run.inverseDrive;
            stage.firstLanes[lane] = run.first ? -1 : 0;
            stage.seed[lane] = run.seed;
            stage.settled = stage.settled && run.settled;
            stage.first = stage.first || run.first;
        }
    }

    constexpr bool plainState = R == Response::lowPass || R == Response::bandPass;
#if KORG_WIDE_REGISTERS
    if (registersOfEight)
        wideLoopEights<plainState, Curve0, Cascade> (stages, input, output, n);
    else if (registersOfFour)
        wideLoopFours<plainState, Curve0, Cascade> (stages, input, output, n);
    else
#endif
        wideLoopPairs<plainState, Curve0, Cascade> (stages, input, output, n);

    // A chunk of at least one sample has ticked every band's first sample.
    for (int b = 0; b < count; ++b)
        for (int s = 0; s < stageCount; ++s)
        {
            const auto& stage = stages[s];
            auto& run = s == 0 ? chunks[b].run : chunks[b].secondRun;
            run.s1 = Pair{ stage.s1[2 * b], stage.s1[2 * b + 1] };
            run.s2 = Pair{ stage.s2[2 * b], stage.s2[2 * b + 1] };
            run.drive1 = stage.drive1[2 * b];
            run.drive2 = stage.drive2[2 * b];
            run.drive3 = stage.drive3[2 * b];
            run.seed = stage.seed[2 * b];
            run.first = false;
            (s == 0 ? *bands[b].first : *bands[b].second).storeRunning (run);
        }
}

template <typename Sample>
bool Korg<Sample>::runTogether (Response response, BandRun* bands, int count, int n) noexcept
{
    if (bands == nullptr || (count != 2 && count != 3) || bands[0].first == nullptr)
        return false;
    const bool cascade = bands[0].second != nullptr;
    const auto curveOf = [] (const Korg& korg) noexcept
    { return static_cast<int> (korg.m_parameters.clippingCurve->getValue()) == 0; };
    const bool curve0 = curveOf (*bands[0].first);
    for (int b = 0; b < count; ++b)
    {
        const auto& band = bands[b];
        if (band.first == nullptr || (band.second != nullptr) != cascade || ! band.first->stepsOnConstantPorts (n)
            || (cascade && ! band.second->stepsOnConstantPorts (n)) || curveOf (*band.first) != curve0)
            return false;
        for (int c = 0; c < 2; ++c)
            if (band.input[c] == nullptr || band.output[c] == nullptr)
                return false;
    }

    const auto run = [&]<Response R>() noexcept
    {
        FilterLaws::withFlags ([&]<bool Curve0, bool Cascade>() noexcept
                               { runGroup<R, Curve0, Cascade> (bands, count, n); },
                               curve0,
                               cascade);
    };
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
    }
    return true;
}

template bool Korg<double>::runTogether (Response, BandRun*, int, int) noexcept;
