#include "dsp/Chamberlin12Db.h"

#include "core/ServiceProvider.h"
#include "dsp/FilterAudioMath.h"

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

void Chamberlin12Db::subStep (float x, float g, float r, Channel& state) noexcept
{
    // The loop h = ((a - 2K) s1 + (x - s2)) / (2 g K + l) with the saturation K of the band-pass state b (see
    // saturation), solved with one division. K = 2 - N / D: with y = b / 2 inside |y| <= 3, N = y^2 + 27 and
    // D = 9 y^2 + 27 (K = 1 at b = 0); beyond, the curve is at its limit and N = 2, D = |b|. Multiplying through by D,
    // h = ((a - 4) D + 2 N) s1 + (x - s2) D) / ((4 g + l) D - 2 g N); inside, both sums are linear in y^2, so the
    // division waits only on y^2 (the feedback chain of the step is what limits the filter's speed).
    const float a = (-g - 2.0f * r) + 2.0f;
    const float l = (g * g + (2.0f * r - 2.0f) * g) + 1.0f;
    const float b = state.bp;
    const float w = x - state.s2;
    float h;
    if (std::abs (b) <= 6.0f)
    {
        const float yy = (0.25f * b) * b;
        const float d = 9.0f * yy + 27.0f;
        const float numerator = ((9.0f * (a - 4.0f) + 2.0f) * yy + (27.0f * (a - 4.0f) + 54.0f)) * state.s1 + w * d;
        const float e = 4.0f * g + l;
        h = numerator / ((9.0f * e - 2.0f * g) * yy + (27.0f * e - 54.0f * g));
    }
    else
    {
        const float d = std::abs (b);
        h = (((a - 4.0f) * d + 4.0f) * state.s1 + w * d) / ((4.0f * g + l) * d - 4.0f * g);
    }
    const float v = g * h;
    const float p = state.s1 + v;
    state.s1 = v + p;
    const float low = g * p + state.s2;
    state.s2 = low + g * p;
    state.hp = h;
    state.bp = p;
    state.lp = low;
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
    float sum = 0.0f; // high-pass (or notch) output of the first sub-step
    for (int sub = 0; sub < 2; ++sub)
    {
        subStep (x, g, r, state);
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

template <Chamberlin12Db::Response R>
void Chamberlin12Db::runCascadeResponse (Chamberlin12Db& second, int n) noexcept
{
    if (n > maxBlockSize || ! hasConstantPorts() || ! second.hasConstantPorts() || m_ports.audio != second.m_ports.audio)
    {
        run<R, 1> (n);
        second.run<R, 1> (n);
        return;
    }

    // Constant ports: each stage's chunk frame sets its coefficients and damping once, before its first sample, so
    // a frame of no samples leaves them as a whole chunk would; the samples then run here, both stages per sample,
    // with the channel records in locals.
    m_ports.audio->expand (n);
    run<R, 1> (0);
    second.run<R, 1> (0);

    const float g1L = m_gL, g1R = m_gR, r1 = m_damping;
    const float g2L = second.m_gL, g2R = second.m_gR, r2 = second.m_damping;
    Channel left1 = m_left, right1 = m_right, left2 = second.m_left, right2 = second.m_right;
    float* left = m_ports.audio->getChannel (0);
    float* right = m_ports.audio->getChannel (1);
    for (int i = 0; i < n; ++i)
    {
        const float l = tick<R> (left[i], g1L, r1, left1);
        const float r = tick<R> (right[i], g1R, r1, right1);
        left[i] = tick<R> (l, g2L, r2, left2);
        right[i] = tick<R> (r, g2R, r2, right2);
    }
    m_left = left1;
    m_right = right1;
    second.m_left = left2;
    second.m_right = right2;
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
