#include "support/MessageLoop.h"

#include "engine/AudioProcessorBase.h"
#include "engine/KestrelonContext.h"
#include "engine/QuickPresetLoader.h"
#include "model/FlexerId.h"
#include "model/PluginState.h"

#include <juce_audio_utils/juce_audio_utils.h>

// The product's entry point, through which JUCE's Standalone holder makes the plug-in.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>

#include <gtest/gtest.h>

#include <cmath>

namespace StandalonePlayerTestDetail
{
/** A sound card as JUCE's player sees it: its rate, block size and two channels each way. */
class TestDevice final : public juce::AudioIODevice
{
public:
    TestDevice()
        : juce::AudioIODevice ("Test", "Test")
    {
    }

    juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override { return { "L", "R" }; }
    juce::Array<double> getAvailableSampleRates() override { return { rate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { blockSize }; }
    int getDefaultBufferSize() override { return blockSize; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 24; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 3; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 512;
};
} // namespace StandalonePlayerTestDetail

using namespace StandalonePlayerTestDetail;

// The Standalone builds the plug-in as JUCE's Standalone holder does and plays it through JUCE's player, whose own
// play head never plays. The Noise added from its tile (generated white noise) follows the transport: it must sound
// there as in a playing host, and the transport must move on with the blocks.
TEST (StandalonePlayer, NoiseSoundsThroughJucesPlayerAsInAPlayingHost)
{
    auto processor = juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_Standalone);
    ASSERT_NE (processor, nullptr);
    processor->disableNonMainBuses();
    processor->setRateAndBufferSizeDetails (44100, 512);
    auto& product = dynamic_cast<AudioProcessorBase&> (*processor);
    auto* context = product.getServiceProvider().findService<KestrelonContext> (ServiceDomain::shared);
    ASSERT_NE (context, nullptr);
    const QuickPresetDescriptor* tile = nullptr;
    for (const auto& row : context->getQuickPresets())
        if (! row.empty() && row.front().flexerId == NoiseFlexerId)
            tile = &row.front();
    ASSERT_NE (tile, nullptr);
    ASSERT_TRUE (QuickPresetLoader::loadQuickPresetDocument (*tile, true, false));

    TestDevice device;
    juce::AudioProcessorPlayer player;
    player.setProcessor (processor.get());
    player.audioDeviceAboutToStart (&device);

    juce::AudioBuffer<float> input (2, TestDevice::blockSize), output (2, TestDevice::blockSize);
    input.clear();
    const auto playBlock = [&]
    {
        output.clear();
        player.audioDeviceIOCallbackWithContext (input.getArrayOfReadPointers(),
                                                 2,
                                                 output.getArrayOfWritePointers(),
                                                 2,
                                                 TestDevice::blockSize,
                                                 {});
    };

    // Silence plays while the message loop hands the preset to the audio side.
    auto& audioState =
        dynamic_cast<PluginState&> (*product.getServiceProvider().findService<PluginStateBase> (ServiceDomain::audio));
    ASSERT_TRUE (TestSupport::runMessageLoopUntil (
        [&]
        {
            playBlock();
            return audioState.noise.visible.getValue() && audioState.noise.on.getValue();
        }));

    // Two seconds of the device's blocks on silence: the noise is heard (the tile's noise sits near -39 dBFS RMS).
    double energy = 0.0;
    const int blocks = (int) (2.0 * TestDevice::rate) / TestDevice::blockSize;
    for (int block = 0; block < blocks; ++block)
    {
        playBlock();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < TestDevice::blockSize; ++i)
                energy += (double) output.getSample (c, i) * output.getSample (c, i);
    }
    const auto rms = std::sqrt (energy / (2.0 * blocks * TestDevice::blockSize));
    EXPECT_GT (juce::Decibels::gainToDecibels (rms, -200.0), -60.0) << "the Noise is silent in the Standalone";

    // The plug-in still plays with the transport the Standalone gave it, which has moved on by every block played.
    auto* playHead = processor->getPlayHead();
    ASSERT_NE (playHead, nullptr);
    const auto position = playHead->getPosition();
    ASSERT_TRUE (position.hasValue());
    EXPECT_TRUE (position->getIsPlaying());
    EXPECT_EQ (position->getBpm().orFallback (0.0), 120.0);
    ASSERT_TRUE (position->getTimeSignature().hasValue());
    EXPECT_EQ (position->getTimeSignature()->numerator, 4);
    EXPECT_EQ (position->getTimeSignature()->denominator, 4);
    const auto played = position->getTimeInSamples().orFallback (0);
    EXPECT_GE (played, (juce::int64) blocks * TestDevice::blockSize);
    EXPECT_EQ (played % TestDevice::blockSize, 0);
    EXPECT_NEAR (position->getPpqPosition().orFallback (0.0), (double) played / TestDevice::rate * 2.0, 1e-9);

    player.audioDeviceStopped();
    player.setProcessor (nullptr);
}
