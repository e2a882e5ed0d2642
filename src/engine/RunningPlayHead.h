#pragma once

#include "core/JuceHeaders.h"

/** The transport of a host that plays from its start and never stops: playing, at a fixed tempo in 4/4, its position
    advanced by the samples processed. The Standalone gives it to the plug-in in place of JUCE's player's play head
    (which never plays), and the render tool plays the plug-in with one, so that whatever follows the transport (the
    Noise module, tempo-synced waves) sounds there as in a host.
    The thread that processes the blocks asks and advances it; no allocation, no lock. */
class RunningPlayHead final : public juce::AudioPlayHead
{
public:
    static constexpr double defaultTempo = 120.0;

    explicit RunningPlayHead (double tempo = defaultTempo) noexcept
        : m_tempo (tempo)
    {
    }

    double getTempo() const noexcept { return m_tempo; }

    /** The position of the next block: playing, its time from the start and its place in quarter notes. */
    juce::Optional<PositionInfo> getPosition() const override;

    /** Moves the position on by a block of `numSamples` processed at `sampleRate`. */
    void advance (int numSamples, double sampleRate) noexcept;

private:
    double m_tempo;
    juce::int64 m_samples = 0;
    double m_seconds = 0.0;
};
