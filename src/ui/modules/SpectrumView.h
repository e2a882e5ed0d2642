#pragma once

#include "dsp/SamplerateListener.h"
#include "ui/kit/ConfigurableElement.h"
#include "ui/kit/TimerSlaves.h"

#include <atomic>

class SampleRateSource;

/** The live spectrum behind a module's crossover editor: on every tick of the editor's shared timer it reads the
    analyser's magnitudes, reduces them to one level per group of bins on a logarithmic axis of ten octaves from
    MIDI note 16 (about 20.6 Hz to 21.1 kHz), and draws the levels (0 at the top, -72 at the bottom) as a filled
    area with an outline in its style's "COLOUR" and "STROKE". It never reads a bin at or above Nyquist, nor past
    the magnitude array: groups above Nyquist stay empty. Message thread (the rate may change on the host's
    prepare call; the groups are rebuilt before the next paint). */
class SpectrumView : public ConfigurableElement, public TimerSlave, private SamplerateListener
{
public:
    /** The analyser's magnitude array: N floats of which the first N / 2 are bins 0 .. N / 2 - 1. */
    struct Source
    {
        const float* magnitudes = nullptr;
        int size = 0;
    };

    /** One group of bins and the pixel columns it covers. */
    struct BinGroup
    {
        int firstBin = 0;
        int endBin = 0;
        int columns = 0;
        float level = 0.0f;
    };

    static constexpr double lowestFrequency = 20.601722307054366;
    static constexpr int octaves = 10;
    static constexpr float levelRange = 72.0f;

    /** Follows the sample rate of `rates` (the "AudioMath" service when null). */
    SpectrumView (const ServiceProvider& serviceProvider, Source source, SampleRateSource* rates = nullptr);
    ~SpectrumView() override;

    const ConfigurableClass& getConfigurableClass() const override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void tick() override;

    /** Rebuilds the groups for the current width, N and sample rate. */
    void updateBins();

    const std::vector<BinGroup>& getGroups() const noexcept { return m_groups; }
    /** The level of every pixel column drawn by the last paint. */
    const std::vector<float>& getColumnLevels() const noexcept { return m_columnLevels; }
    /** The outline of the last paint. */
    const juce::Path& getOutline() const noexcept { return m_outline; }
    double getBuiltSampleRate() const noexcept { return m_builtRate; }

    /** The published fast approximations of log2(v) (v > 0) and 2^p. */
    static float fastLog2 (float v) noexcept;
    static float fastPow2 (float p) noexcept;

private:
    void sampleRateChanged (double sampleRate) override;
    /** Reads the magnitudes into the groups' levels. */
    void updateLevels();
    float levelToY (float level, float height) const noexcept;

    Source m_source;
    SampleRateSource* m_rates = nullptr;
    std::atomic<double> m_sampleRate{ 0.0 };
    double m_builtRate = -1.0;
    int m_builtWidth = -1;
    std::vector<BinGroup> m_groups;
    /** One past the highest bin that lies below Nyquist and inside the array. */
    int m_binLimit = 0;
    double m_scale = 0.0;
    std::vector<float> m_columnLevels;
    juce::Path m_outline;
};
