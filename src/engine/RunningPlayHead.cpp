#include "engine/RunningPlayHead.h"

juce::Optional<juce::AudioPlayHead::PositionInfo> RunningPlayHead::getPosition() const
{
    PositionInfo info;
    const auto quarters = m_seconds * m_tempo / 60.0;
    info.setIsPlaying (true);
    info.setBpm (m_tempo);
    info.setTimeSignature (TimeSignature{ 4, 4 });
    info.setTimeInSamples (m_samples);
    info.setTimeInSeconds (m_seconds);
    info.setPpqPosition (quarters);
    info.setPpqPositionOfLastBarStart (std::floor (quarters / 4.0) * 4.0);
    info.setBarCount (static_cast<juce::int64> (quarters / 4.0));
    return info;
}

void RunningPlayHead::advance (int numSamples, double sampleRate) noexcept
{
    if (numSamples <= 0 || sampleRate <= 0.0)
        return;
    m_samples += numSamples;
    m_seconds += static_cast<double> (numSamples) / sampleRate;
}
