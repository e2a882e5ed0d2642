#include "modules/filter/FilterStreamAdapter.h"

#include <algorithm>

namespace FilterStreamAdapterDetail
{
/** Copies the lane values of control values start .. start + count - 1 into a lane of the engine. */
void copyLane (const MonoPort& source, MonoPort& target, int start, int count) noexcept
{
    if (! source.isVarying())
    {
        target.setConstant (source[0]);
        return;
    }
    std::copy_n (source.data() + start, count, target.data());
    target.setVarying (true);
}
} // namespace FilterStreamAdapterDetail

FilterStreamAdapter::FilterStreamAdapter (const AudioNode* parent, const FilterWrapperParameters& settings)
{
    auto parameters = settings;
    parameters.cutoff = &m_cutoff;
    parameters.stereoOffset = &m_stereoOffset;
    parameters.resonance = &m_resonance;
    parameters.audio = &m_audio;
    m_wrapper = std::make_unique<FilterWrapper> (parent, parameters);
}

void FilterStreamAdapter::process (int factor,
                                   const MonoPort& cutoff,
                                   const MonoPort& stereoOffset,
                                   const MonoPort& resonance,
                                   float* left,
                                   float* right,
                                   int frames) noexcept
{
    if (factor != 2 && factor != 4)
        return;

    const int total = std::min (frames, maxBlockSize);
    const int framesPerCall = maxBlockSize / factor;
    for (int start = 0; start < total; start += framesPerCall)
    {
        const int count = std::min (framesPerCall, total - start);
        const int samples = count * factor;
        FilterStreamAdapterDetail::copyLane (cutoff, m_cutoff, start, count);
        FilterStreamAdapterDetail::copyLane (stereoOffset, m_stereoOffset, start, count);
        FilterStreamAdapterDetail::copyLane (resonance, m_resonance, start, count);

        float* streamLeft = left + start * factor;
        float* streamRight = right + start * factor;
        std::copy_n (streamLeft, samples, m_audio.getChannel (0));
        std::copy_n (streamRight, samples, m_audio.getChannel (1));
        m_audio.setVarying (true);

        if (factor == 2)
            m_wrapper->processMode2 (count);
        else
            m_wrapper->processMode4 (count);

        std::copy_n (m_audio.getChannel (0), samples, streamLeft);
        std::copy_n (m_audio.getChannel (1), samples, streamRight);
    }
}
