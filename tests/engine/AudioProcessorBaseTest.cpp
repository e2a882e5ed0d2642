#include "ProcessorTestInstance.h"

#include "core/TaskQueue.h"
#include "engine/MasterVolume.h"

#include <gtest/gtest.h>

namespace
{
struct AudioProcessorBaseTest : public ::testing::Test
{
    TestProcessor processor;

    void prepare (double rate = 48000.0, int blockSize = 512)
    {
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
    }

    /** A task that counts its runs, posted to the audio-domain queue. */
    struct CountingTask : TaskQueue::Task
    {
        explicit CountingTask (int& countToUse)
            : count (countToUse)
        {
        }
        void run() override { ++count; }
        int& count;
    };

    void postAudioTask (int& count) { processor.getReferences().audioTaskQueue->post (new CountingTask (count)); }
};
} // namespace

TEST (AudioProcessorBaseNames, DisplayNameIsTheProductNameAndTheMajorVersion)
{
    EXPECT_EQ (AudioProcessorBase::makeDisplayName ("Kestrelon 3", "3.6.1"), "Kestrelon 3");
    EXPECT_EQ (AudioProcessorBase::makeDisplayName ("Kestrelon 3", "1.0.0"), "Kestrelon ");
    EXPECT_EQ (AudioProcessorBase::makeDisplayName ("Kestrelon", "12.0"), "Kestrelon 12");
}

TEST_F (AudioProcessorBaseTest, ReportsTheHostFacts)
{
    EXPECT_EQ (processor.getName(), "Kestrelon 3");
    EXPECT_TRUE (std::isinf (processor.getTailLengthSeconds()));
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_TRUE (processor.producesMidi());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // The test host is neither Pro Tools nor Cubase: the host gets no bypass parameter of the processor.
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
}

TEST_F (AudioProcessorBaseTest, CutsEveryBlockIntoChunksOfAtMost512)
{
    struct Case
    {
        int blockSize;
        std::vector<std::pair<int, int>> chunks;
    };
    const Case cases[] = {
        { 1, { { 0, 1 } } },
        { 13, { { 0, 13 } } },
        { 512, { { 0, 512 } } },
        { 1300, { { 0, 512 }, { 512, 512 }, { 1024, 276 } } },
        { 4096,
          { { 0, 512 },
            { 512, 512 },
            { 1024, 512 },
            { 1536, 512 },
            { 2048, 512 },
            { 2560, 512 },
            { 3072, 512 },
            { 3584, 512 } } },
    };
    prepare (48000.0, 4096);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.blockSize);
        processor.chunks.clear();
        processor.runBlock (c.blockSize);
        EXPECT_EQ (processor.chunks, c.chunks);
    }
}

TEST_F (AudioProcessorBaseTest, AnEmptyBlockRunsNoChunkAndKeepsTheClock)
{
    prepare();
    processor.runBlock (100);
    auto& audioMath = *processor.getReferences().audioMath;
    const auto position = audioMath.getPpqPosition();
    const auto counter = audioMath.getSampleCounter();
    processor.chunks.clear();

    processor.runBlock (0);

    EXPECT_TRUE (processor.chunks.empty());
    EXPECT_EQ (audioMath.getPpqPosition(), position);
    EXPECT_EQ (audioMath.getSampleCounter(), counter);
}

TEST_F (AudioProcessorBaseTest, WithoutAPlayHeadTheClockRunsAt120)
{
    prepare();
    processor.runBlock (480);
    const auto& audioMath = *processor.getReferences().audioMath;
    EXPECT_DOUBLE_EQ (audioMath.getTempo(), 120.0);
    // 480 samples at 48 kHz and 2 beats per second: 0.02 quarter notes.
    EXPECT_NEAR (audioMath.getPpqPosition(), 0.02, 1e-12);
}

TEST_F (AudioProcessorBaseTest, BypassParameterAboveHalfBypassesAndTheBypassedCallAlways)
{
    prepare();
    const auto* bypass = processor.getReferences().bypassProcessor;
    ASSERT_NE (bypass, nullptr);

    processor.bypassParameter->setValueNotifyingHost (0.5f);
    processor.runBlock (64);
    EXPECT_FALSE (bypass->isBypassed());

    processor.bypassParameter->setValueNotifyingHost (0.51f);
    processor.runBlock (64);
    EXPECT_TRUE (bypass->isBypassed());

    processor.bypassParameter->setValueNotifyingHost (0.0f);
    processor.runBlock (64, 0.25f, true);
    EXPECT_TRUE (bypass->isBypassed());

    processor.runBlock (64);
    EXPECT_FALSE (bypass->isBypassed());
}

TEST_F (AudioProcessorBaseTest, BypassCrossFadesOver2msWithTheSmootherstepLaw)
{
    prepare (48000.0, 512);
    processor.runBlock (512); // the first block only settles the latency

    processor.bypassParameter->setValueNotifyingHost (1.0f);
    const auto out = processor.runBlock (512, 0.0f);

    // Dry input 0, processed 1: the output is the processed signal's weight. 2 ms at 48 kHz is 96 steps.
    for (const int i : { 0, 23, 47, 71, 95 })
    {
        const auto t = 1.0f - static_cast<float> (i + 1) / 96.0f;
        const auto expected = t * t * t * (t * (6.0f * t - 15.0f) + 10.0f);
        EXPECT_NEAR (out.getSample (0, i), expected, 1e-5f) << i;
    }
    EXPECT_FLOAT_EQ (out.getSample (0, 96), 0.0f);
    EXPECT_FLOAT_EQ (out.getSample (1, 511), 0.0f);
}

TEST_F (AudioProcessorBaseTest, FullBypassSkipsProcessingAndAnnouncesItselfOncePerEntry)
{
    prepare (48000.0, 512);
    processor.bypassParameter->setValueNotifyingHost (1.0f);
    // The fade rests at the dry end once it has stayed there for the largest latency (3,348 samples at 48 kHz).
    for (int block = 0; block < 10; ++block)
        processor.runBlock (512);
    EXPECT_EQ (processor.fullBypassStarts, 1);
    EXPECT_TRUE (processor.isFullBypassActive());
    EXPECT_GT (processor.bypassedSamples, 0);

    processor.bypassParameter->setValueNotifyingHost (0.0f);
    processor.runBlock (512);
    EXPECT_FALSE (processor.isFullBypassActive());

    processor.bypassParameter->setValueNotifyingHost (1.0f);
    for (int block = 0; block < 10; ++block)
        processor.runBlock (512);
    EXPECT_EQ (processor.fullBypassStarts, 2);
}

TEST (MasterVolumeTest, UnityLeavesTheBlockZeroClearsItAndAClearedBufferIsLeftAlone)
{
    juce::AudioBuffer<float> buffer (2, 4);
    MasterVolume volume;

    buffer.applyGain (0.0f);
    for (int i = 0; i < 4; ++i)
        buffer.setSample (0, i, 0.5f), buffer.setSample (1, i, -0.5f);
    volume.process (buffer);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 3), 0.5f);

    volume.setGain (0.5f);
    volume.process (buffer);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 3), 0.25f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 0), -0.25f);

    volume.setGain (0.0f);
    volume.process (buffer);
    EXPECT_FLOAT_EQ (buffer.getMagnitude (0, 4), 0.0f);
    EXPECT_TRUE (buffer.hasBeenCleared());

    volume.setGain (2.0f);
    volume.process (buffer);
    EXPECT_TRUE (buffer.hasBeenCleared());
}

TEST_F (AudioProcessorBaseTest, MasterGainZeroIsSilence)
{
    prepare();
    processor.getMasterVolume()->setGain (0.0f);
    const auto out = processor.runBlock (300);
    EXPECT_FLOAT_EQ (out.getMagnitude (0, 300), 0.0f);
}

// The host reads the latency once its preparation returns and compensates by it from its first block: the preparation
// reports what is requested (without the hook, the first time), and a later change is reported from the second block.
TEST_F (AudioProcessorBaseTest, LatencyIsReportedByThePreparationWithoutTheHookThenFromTheSecondBlock)
{
    processor.setRequestedLatency (16);
    prepare();
    EXPECT_EQ (processor.getLatencySamples(), 16);
    EXPECT_EQ (processor.latencyChanges, 0);

    processor.setRequestedLatency (24);
    processor.runBlock (64);
    EXPECT_EQ (processor.getLatencySamples(), 16) << "the first block applies nothing";
    processor.runBlock (64);
    EXPECT_EQ (processor.getLatencySamples(), 24);
    EXPECT_EQ (processor.latencyChanges, 1);

    processor.setRequestedLatency (40);
    processor.runBlock (64);
    EXPECT_EQ (processor.getLatencySamples(), 40);
    EXPECT_EQ (processor.latencyChanges, 2);

    processor.runBlock (64);
    EXPECT_EQ (processor.latencyChanges, 2);
}

TEST (AudioProcessorBaseLatency, AudioUnitLatencySurvivesTheConversionThroughSeconds)
{
    struct Case
    {
        int requested;
        double rate;
        int reported;
        int extra;
    };
    for (const auto& c : { Case{ 100, 48000.0, 100, 0 }, Case{ 0, 48000.0, 0, 0 } })
    {
        const auto result = AudioProcessorBase::lengthenLatencyForSeconds (c.requested, c.rate);
        EXPECT_EQ (result.reported, c.reported) << c.requested;
        EXPECT_EQ (result.extraDelay, c.extra) << c.requested;
    }

    // Whatever is reported converts back exactly, and is at most 7 samples longer.
    for (int latency = 1; latency < 4000; ++latency)
    {
        const auto result = AudioProcessorBase::lengthenLatencyForSeconds (latency, 44100.0);
        ASSERT_GE (result.extraDelay, 0);
        ASSERT_LE (result.extraDelay, 7);
        ASSERT_EQ (result.reported, latency + result.extraDelay);
        ASSERT_EQ (static_cast<int> ((result.reported / 44100.0) * 44100.0), result.reported) << latency;
    }
}

TEST_F (AudioProcessorBaseTest, TimerDrainsTheAudioQueueOnlyWhenTheHostIsIdle)
{
    prepare();
    int runs = 0;

    processor.runBlock (64);
    postAudioTask (runs);
    processor.timerCallback();
    EXPECT_EQ (runs, 0) << "a block came less than 1,200 ms ago";

    processor.releaseResources();
    processor.timerCallback();
    EXPECT_EQ (runs, 1) << "after a release the next tick drains at once";

    processor.runBlock (64);
    processor.releaseResources();
    postAudioTask (runs);
    {
        const juce::ScopedLock hostInBlock (processor.getCallbackLock());
        std::thread tick ([this] { processor.timerCallback(); });
        tick.join();
    }
    EXPECT_EQ (runs, 1) << "the try-lock fails while the host holds the callback lock";

    processor.setNonRealtime (true);
    processor.releaseResources();
    processor.timerCallback();
    EXPECT_EQ (runs, 1) << "never while rendering offline";

    processor.setNonRealtime (false);
    processor.runBlock (64);
    EXPECT_EQ (runs, 2) << "the next block drains it";
}

TEST_F (AudioProcessorBaseTest, HostSaveAndRestoreBringBackEveryValueAndTheProgramName)
{
    prepare();
    processor.messageState().gain.set (0.8f);
    processor.messageState().label.set (juce::String ("changed"));
    processor.changeProgramName (0, "My Sound");
    EXPECT_EQ (processor.getProgramName (0), "My Sound");

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 0u);

    TestProcessor fresh;
    EXPECT_FLOAT_EQ (fresh.messageState().gain.getValue(), 0.5f);
    fresh.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    EXPECT_FLOAT_EQ (fresh.messageState().gain.getValue(), 0.8f);
    EXPECT_EQ (fresh.messageState().label.getValue(), "changed");
    EXPECT_EQ (fresh.getProgramName (0), "My Sound");

    // The audio side takes the document at its next block.
    fresh.runBlock (16);
    EXPECT_FLOAT_EQ (fresh.audioState().gain.getValue(), 0.8f);
}

TEST_F (AudioProcessorBaseTest, AFailedHostRestoreKeepsTheLiveState)
{
    processor.messageState().gain.set (0.7f);
    const char garbage[] = "not a document at all";
    processor.setStateInformation (garbage, static_cast<int> (sizeof (garbage)));
    processor.setStateInformation (nullptr, 0);
    processor.setCurrentProgramStateInformation (garbage, 3);
    EXPECT_FLOAT_EQ (processor.messageState().gain.getValue(), 0.7f);
}
