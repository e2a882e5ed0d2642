#include "engine/AudioMath.h"
#include "engine/SharedObjects.h"
#include "engine/SpectrumProcessor.h"
#include "ui/kit/TimerSlaves.h"
#include "ui/modules/SpectrumView.h"

#include <gtest/gtest.h>

namespace
{
/** A sample-rate source that tells its one follower the rate it is given. */
struct TestRates : SampleRateSource
{
    void followSampleRate (SamplerateListener& listener) override
    {
        follower = &listener;
        listener.sampleRateChanged (rate);
    }
    void stopFollowing (SamplerateListener&) noexcept override { follower = nullptr; }
    void setRate (double newRate)
    {
        rate = newRate;
        if (follower != nullptr)
            follower->sampleRateChanged (rate);
    }

    double rate = 48000.0;
    SamplerateListener* follower = nullptr;
};

/** The column of a frequency on the view's ten-octave axis. */
int columnOf (double frequency, int width)
{
    return (int) std::round (width * std::log2 (frequency / SpectrumView::lowestFrequency) / SpectrumView::octaves);
}

/** The column holding the highest level of the last paint. */
int peakColumn (const SpectrumView& view)
{
    const auto& levels = view.getColumnLevels();
    return (int) (std::max_element (levels.begin(), levels.end()) - levels.begin());
}
} // namespace

/** The spectrum view on an editor domain with its tick, fed by the product's analyser. */
struct SpectrumViewTest : ::testing::Test
{
    SpectrumViewTest() { provider.addService<TimerSlaves> (ServiceDomain::editor, std::make_unique<TimerSlaves> (provider)); }

    /** Runs a sine through the analyser at the rate, as the chain feeds it. */
    void playSine (double frequency, double rate)
    {
        StereoPort port;
        port.setVarying (true);
        const int block = 256;
        for (int start = 0; start < 8 * SpectrumProcessor::size; start += block)
        {
            for (int i = 0; i < block; ++i)
            {
                const auto value = (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * frequency * (start + i) / rate));
                port.getChannel (0)[i] = value;
                port.getChannel (1)[i] = value;
            }
            analyser.process (port, block);
        }
    }

    /** Paints the view into an image of its size. */
    static void paint (SpectrumView& view)
    {
        juce::Image image (juce::Image::ARGB, std::max (view.getWidth(), 1), std::max (view.getHeight(), 1), true);
        juce::Graphics g (image);
        view.paint (g);
    }

    ServiceProvider provider;
    SharedObjects shared;
    SpectrumProcessor analyser{ shared };
    TestRates rates;
};

TEST_F (SpectrumViewTest, SinePeakLandsOnItsColumnAtEveryRate)
{
    struct Case
    {
        double rate, frequency;
    };
    for (const auto& c : { Case{ 44100.0, 1000.0 }, Case{ 48000.0, 1000.0 }, Case{ 96000.0, 1000.0 }, Case{ 48000.0, 5000.0 },
                           Case{ 96000.0, 12000.0 }, Case{ 16000.0, 1000.0 }, Case{ 16000.0, 5000.0 } })
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, sine " + juce::String (c.frequency));
        std::fill_n (shared.getSpectrum(), shared.getSpectrumSize(), 0.0f);
        playSine (c.frequency, c.rate);
        rates.setRate (c.rate);
        SpectrumView view (provider, { shared.getSpectrum(), shared.getSpectrumSize() }, &rates);
        view.setBounds (0, 0, 340, 102);
        paint (view);
        // Columns after the last bin step are absorbed: the outline runs on flat to the right edge.
        ASSERT_LE ((int) view.getColumnLevels().size(), 340);
        ASSERT_GE ((int) view.getColumnLevels().size(), 338);
        EXPECT_NEAR (peakColumn (view), columnOf (c.frequency, 340), 1);
    }
}

TEST_F (SpectrumViewTest, NeverReadsPastNyquistOrTheBuffer)
{
    // Bins 0 .. N/2 - 1 are the spectrum; what lies beyond (the rest of the array and memory after it) is poison.
    const int n = 2048;
    std::vector<float> memory ((size_t) (4 * n), 1000.0f);
    std::fill_n (memory.begin(), n / 2, 0.0f);
    for (const double rate : { 16000.0, 22050.0, 44100.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        rates.setRate (rate);
        SpectrumView view (provider, { memory.data(), n }, &rates);
        view.setBounds (0, 0, 680, 102);
        paint (view);
        for (const auto& group : view.getGroups())
        {
            EXPECT_LE (group.firstBin, group.endBin);
            EXPECT_LE (group.endBin, n / 2);
        }
        // Nothing of the poison shows: every column lies at the floor.
        for (const auto level : view.getColumnLevels())
            EXPECT_LT (level, -72.0f);
    }

    // At 16 kHz the groups above Nyquist (8 kHz) are empty.
    rates.setRate (16000.0);
    SpectrumView view (provider, { memory.data(), n }, &rates);
    view.setBounds (0, 0, 680, 102);
    int column = 0;
    for (const auto& group : view.getGroups())
    {
        if (column > columnOf (8200.0, 680))
            EXPECT_EQ (group.firstBin, group.endBin) << column;
        column += group.columns;
    }
}

TEST_F (SpectrumViewTest, GroupsAndLevelsFollowTheScale)
{
    rates.setRate (48000.0);
    std::vector<float> magnitudes (2048, 0.0f);
    SpectrumView view (provider, { magnitudes.data(), 2048 }, &rates);
    view.setBounds (0, 0, 340, 100);
    ASSERT_FALSE (view.getGroups().empty());
    EXPECT_EQ (view.getGroups().front().firstBin, 0);

    // 0.5 reads 0 (the top edge), 0.5 * 2^-12 reads -72 (the bottom edge).
    for (auto& m : magnitudes)
        m = 0.5f;
    paint (view);
    EXPECT_NEAR (view.getColumnLevels()[200], 0.0f, 0.05f);
    for (auto& m : magnitudes)
        m = 0.5f * std::pow (2.0f, -12.0f);
    paint (view);
    EXPECT_NEAR (view.getColumnLevels()[200], -72.0f, 0.05f);

    // Doubling the width doubles the columns, not the bins at the top.
    view.setBounds (0, 0, 680, 100);
    paint (view);
    EXPECT_GE ((int) view.getColumnLevels().size(), 678);
    EXPECT_LE (view.getGroups().back().endBin, 1024);

    // A new rate rebuilds the groups before the next paint.
    const auto before = view.getGroups().back().endBin;
    rates.setRate (96000.0);
    paint (view);
    EXPECT_EQ (view.getBuiltSampleRate(), 96000.0);
    EXPECT_LT (view.getGroups().back().endBin, before);
}

TEST_F (SpectrumViewTest, FastApproximationsStayClose)
{
    for (const float v : { 1.0e-12f, 0.001f, 0.5f, 1.0f, 3.0f, 1000.0f })
        EXPECT_NEAR (SpectrumView::fastLog2 (v), std::log2 (v), 0.01f) << v;
    for (const float p : { -20.0f, -1.5f, 0.0f, 0.3f, 4.7f, 10.0f })
        EXPECT_NEAR (SpectrumView::fastPow2 (p) / std::pow (2.0f, p), 1.0f, 0.001f) << p;
}
