#include "engine/InputMonitoringProcessor.h"

#include "core/ServiceProvider.h"
#include "support/engine/BusTestProcessor.h"

#include <gtest/gtest.h>

namespace
{
constexpr int blockSize = 64;

/** Host buffer whose channel c holds (c + 1) * 100 + sample index, so every copied sample names its source. */
juce::AudioBuffer<float> numberedHostBuffer (int channels, int samples = blockSize)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, (float) ((c + 1) * 100 + i));
    return buffer;
}

struct Monitoring
{
    ServiceProvider services;
    BusTestProcessor processor;
    InputMonitoringStateModel state;
    InputMonitoringProcessor monitor;

    explicit Monitoring (const juce::AudioChannelSet& input,
                         const juce::AudioChannelSet& sidechain = juce::AudioChannelSet::stereo(),
                         const juce::AudioChannelSet& output = juce::AudioChannelSet::stereo())
        : processor (BusTestProcessor::makeBuses (input, sidechain, output))
        , monitor (services, processor, state)
    {
        monitor.prepare (processor.getBusesLayout(), 48000.0, blockSize);
    }

    void setMode (int mode, int source = 0, int instance = 0)
    {
        state.mode.set (static_cast<InputMonitoringMode> (mode));
        state.source.set (static_cast<Defs::InputMonitoringSource> (source));
        state.instanceId.set (instance);
    }

    /** Runs one block: input channels in, output written over channels 0 and 1 by the plug-in as 7.0. */
    juce::AudioBuffer<float> runBlock (juce::AudioBuffer<float> host)
    {
        monitor.beginBlock (host);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (host.getWritePointer (c), 7.0f, host.getNumSamples());
        monitor.replaceOutput (host);
        return host;
    }
};
} // namespace

TEST (InputMonitoringProcessor, HostInputModePicksTheSourceBusUndelayed)
{
    // Stereo main input on host channels 0, 1 and a stereo sidechain on 2, 3.
    struct Case
    {
        int source;
        float leftBase, rightBase;
    };
    for (const auto& c : { Case{ 0, 100.0f, 200.0f }, Case{ 1, 300.0f, 400.0f } })
    {
        SCOPED_TRACE (c.source);
        Monitoring m (juce::AudioChannelSet::stereo());
        m.setMode (1, c.source);
        const auto out = m.runBlock (numberedHostBuffer (4));
        for (int i : { 0, 1, blockSize - 1 })
        {
            EXPECT_EQ (out.getSample (0, i), c.leftBase + (float) i);
            EXPECT_EQ (out.getSample (1, i), c.rightBase + (float) i);
        }
    }
}

TEST (InputMonitoringProcessor, MonoBusFeedsBothSidesAndOddBusesGiveSilence)
{
    {
        Monitoring m (juce::AudioChannelSet::mono(), juce::AudioChannelSet::disabled());
        m.setMode (1, 0);
        // The host buffer has the output's two channels; only channel 0 is input.
        const auto out = m.runBlock (numberedHostBuffer (2));
        EXPECT_EQ (out.getSample (0, 5), 105.0f);
        EXPECT_EQ (out.getSample (1, 5), 105.0f);
    }
    struct Case
    {
        const char* name;
        juce::AudioChannelSet sidechain;
        int source;
    };
    juce::AudioChannelSet leftOnly;
    leftOnly.addChannel (juce::AudioChannelSet::left);
    for (const auto& c : { Case{ "left without right", leftOnly, 1 },
                           Case{ "disabled sidechain", juce::AudioChannelSet::disabled(), 1 },
                           Case{ "no such bus", juce::AudioChannelSet::stereo(), 2 },
                           Case{ "negative bus", juce::AudioChannelSet::stereo(), -1 } })
    {
        SCOPED_TRACE (c.name);
        Monitoring m (juce::AudioChannelSet::stereo(), c.sidechain);
        m.setMode (1, c.source);
        const auto out = m.runBlock (numberedHostBuffer (4));
        EXPECT_EQ (out.getMagnitude (0, 0, blockSize), 0.0f);
        EXPECT_EQ (out.getMagnitude (1, 0, blockSize), 0.0f);
    }
}

TEST (InputMonitoringProcessor, ModeOffLeavesThePluginOutput)
{
    Monitoring m (juce::AudioChannelSet::stereo());
    m.setMode (0, 1);
    const auto out = m.runBlock (numberedHostBuffer (4));
    EXPECT_EQ (out.getSample (0, 3), 7.0f);
    EXPECT_EQ (out.getSample (1, 3), 7.0f);
}

TEST (InputMonitoringProcessor, AnalysedSignalIsDelayedByTheLatencyAfterTheTap)
{
    struct Case
    {
        int total, tap, expectedDelay;
    };
    for (const auto& c : { Case{ 10, 3, 7 }, Case{ 3, 10, 0 }, Case{ 5, 5, 0 } })
    {
        SCOPED_TRACE (testing::Message() << c.total << " - " << c.tap);
        Monitoring m (juce::AudioChannelSet::stereo());
        m.setMode (2, 1, 0);
        auto host = numberedHostBuffer (4);
        m.monitor.beginBlock (host);
        m.monitor.setTotalLatency (c.total);
        m.monitor.setTapLatency (c.tap);

        std::vector<float> left (blockSize), right (blockSize);
        for (int i = 0; i < blockSize; ++i)
        {
            left[(size_t) i] = (float) (i + 1);
            right[(size_t) i] = -(float) (i + 1);
        }
        // Two chunks of half a block each.
        m.monitor.writeMonitoredSignal (left.data(), right.data(), blockSize / 2);
        m.monitor.writeMonitoredSignal (left.data() + blockSize / 2, right.data() + blockSize / 2, blockSize / 2);
        m.monitor.replaceOutput (host);

        for (int i = 0; i < blockSize; ++i)
        {
            const float expected = i < c.expectedDelay ? 0.0f : (float) (i - c.expectedDelay + 1);
            ASSERT_EQ (host.getSample (0, i), expected) << i;
            ASSERT_EQ (host.getSample (1, i), -expected) << i;
        }
    }
}

TEST (InputMonitoringProcessor, AnalysedSignalWithoutWriterIsSilentAndWritesPastTheBlockAreClipped)
{
    Monitoring m (juce::AudioChannelSet::stereo());
    m.setMode (2, 1, 0);
    const auto silent = m.runBlock (numberedHostBuffer (4));
    EXPECT_EQ (silent.getMagnitude (0, 0, blockSize), 0.0f);
    EXPECT_EQ (silent.getMagnitude (1, 0, blockSize), 0.0f);

    // A mono writer handing in more than the block: only the block's samples land, nothing past the buffer.
    auto host = numberedHostBuffer (4);
    m.monitor.beginBlock (host);
    std::vector<float> signal ((size_t) blockSize * 3, 0.5f);
    m.monitor.writeMonitoredSignal (signal.data(), nullptr, blockSize * 2);
    m.monitor.writeMonitoredSignal (signal.data(), nullptr, blockSize);
    m.monitor.replaceOutput (host);
    EXPECT_EQ (host.getSample (0, blockSize - 1), 0.5f);
    EXPECT_EQ (host.getSample (1, 0), 0.5f);
}

TEST (InputMonitoringProcessor, OfflineRenderingSwitchesMonitoringOff)
{
    Monitoring m (juce::AudioChannelSet::stereo());
    m.setMode (1, 1, 4);
    int broadcasts = 0;
    auto listener = m.state.mode.createSimpleListener ([&broadcasts] { ++broadcasts; });
    m.processor.setNonRealtime (true);

    const auto out = m.runBlock (numberedHostBuffer (4));
    EXPECT_EQ (m.state.getMode(), 0);
    EXPECT_EQ (m.state.getSource(), 1); // only the mode changes
    EXPECT_EQ (m.state.instanceId.getValue(), 4);
    EXPECT_EQ (broadcasts, 1);
    EXPECT_EQ (out.getSample (0, 0), 7.0f);
}

TEST (InputMonitoringStateModel, StartsOffAndKeepsAnyInt)
{
    InputMonitoringStateModel state;
    EXPECT_EQ (state.getMode(), 0);
    EXPECT_EQ (state.getSource(), 0);
    EXPECT_EQ (state.instanceId.getValue(), 0);
    EXPECT_EQ (state.getTypeDescriptor().getName(), "InputMonitoring");

    state.mode.set (static_cast<InputMonitoringMode> (9));
    EXPECT_EQ (state.getMode(), 9);
}
