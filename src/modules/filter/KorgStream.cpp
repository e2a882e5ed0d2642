#include "modules/filter/KorgKernels.h"

#include "dsp/FilterAudioMath.h"

// The two- and four-times-rate stream loops of the warm model, compiled apart from the host-rate loops.

template <typename Sample>
template <typename Korg<Sample>::Response R, bool Curve0, int Factor>
void Korg<Sample>::streamSetUp (int frames, bool safe) noexcept
{
    const float target = driveTarget (m_parameters.drive->getValue(), Curve0);
    const float warp = Factor == 4 ? 0.5f : 1.0f;
    float* left = m_parameters.audio->getChannel (0);
    float* right = m_parameters.audio->getChannel (1);

    auto run = loadRunning();
    settleGlide (run, target);
    KorgDetail::StepTerms<LanePair::Of<Sample>> terms;
    bool linkedPath = true;

    FilterLaws::runStreamChunk (
        m_parameters.modelPorts(),
        frames,
        frames * Factor,
        false,
        [&] (auto linked, float leftValue, float rightValue) noexcept
        {
            linkedPath = decltype (linked)::value;
            computeCoefficients (leftValue, m_coefLeft, R, warp);
            if constexpr (! decltype (linked)::value)
                computeCoefficients (rightValue, m_coefRight, R, warp);
            terms = pathTerms<R, Curve0> (linkedPath);
        },
        [&] (float r) noexcept
        {
            m_feedback = feedbackFor<R, Curve0> (r, safe, m_resonanceScale);
            m_driveTarget = target;
            terms = pathTerms<R, Curve0> (linkedPath);
        },
        [&] (int i, auto) KORG_INLINED_LAMBDA_NOEXCEPT
        {
            for (int s = i * Factor; s < (i + 1) * Factor; ++s)
                tick<R, Curve0, 1> (run, terms, left[s], right[s]);
        });

    storeRunning (run);
}

template <typename Sample>
template <typename Korg<Sample>::Response R, int Factor>
void Korg<Sample>::runStreamResponse (int frames) noexcept
{
    updateDriveSmoothing();
    const bool curve0 = static_cast<int> (m_parameters.clippingCurve->getValue()) == 0;

    // The notch's feedback does not depend on the law: both laws run the same set-up.
    const bool safe = isSafe() || R == Response::notch;
    FilterLaws::withFlags ([&]<bool Curve0>() noexcept { streamSetUp<R, Curve0, Factor> (frames, safe); }, curve0);
}

template <typename Sample>
template <int Factor>
void Korg<Sample>::runStreamFactor (Response response, int frames) noexcept
{
    switch (response)
    {
        case Response::lowPass:
            runStreamResponse<Response::lowPass, Factor> (frames);
            break;
        case Response::highPass:
            runStreamResponse<Response::highPass, Factor> (frames);
            break;
        case Response::bandPass:
            runStreamResponse<Response::bandPass, Factor> (frames);
            break;
        case Response::notch:
            runStreamResponse<Response::notch, Factor> (frames);
            break;
    }
}

template <typename Sample>
void Korg<Sample>::runStream (Response response, int frames, int factor) noexcept
{
    factor == 4 ? runStreamFactor<4> (response, frames) : runStreamFactor<2> (response, frames);
}

template void Korg<double>::runStream (Response, int, int) noexcept;
