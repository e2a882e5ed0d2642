#include "dsp/WaveData.h"

namespace
{
template <typename T>
void waveDataReplace (std::shared_ptr<T>& target,
                      const std::shared_ptr<T>& source,
                      const WaveData::DisposeFunction& dispose)
{
    if (target == source)
        return;
    auto old = std::exchange (target, source);
    if (old != nullptr && dispose)
        dispose (std::move (old));
}
} // namespace

void WaveData::allocateTables()
{
    samples = std::make_shared<WaveOctavesStorage<float>>();
    segments = std::make_shared<WaveOctavesStorage<Math::CubicSegment>>();
}

void WaveData::assign (const WaveData& source, const DisposeFunction& dispose)
{
    // A source with tables hands them over even while it is a constant: a lane in use then has tables to render
    // into whenever it gets a drawn wave, and never needs new ones on the audio thread.
    if (source.samples != nullptr && source.segments != nullptr)
    {
        waveDataReplace (samples, source.samples, dispose);
        waveDataReplace (segments, source.segments, dispose);
    }
    waveDataReplace (jumpPositions, source.jumpPositions, dispose);
    waveDataReplace (bottomPoints, source.bottomPoints, dispose);

    firstSample = source.firstSample;
    lastSample = source.lastSample;
    constantValue = source.constantValue;
    endValue = source.endValue;
    endMode = source.endMode;
    rendered = source.rendered;
    inUse = source.inUse;
}

void WaveData::createJumpPositions()
{
    jumpPositions = std::make_shared<std::vector<int>>();
    jumpPositions->reserve (maxListPositions);
}

void WaveData::createBottomPoints()
{
    bottomPoints = std::make_shared<std::vector<int>>();
    bottomPoints->reserve (maxListPositions);
}
