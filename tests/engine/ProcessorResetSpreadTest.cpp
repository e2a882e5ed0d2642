#include "support/engine/ProductTestInstance.h"

#include "model/FlexerBandStateBase.h"
#include "model/FlexerSectionState.h"
#include "model/FlexerStateBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// A reset of the whole plug-in (a host reset, controller 123) restarts the modules a few per chunk
// instead of all in one block. These tests check its outcome through the assembled processor: the histories are
// gone, the chunks meanwhile are silent, and the sound afterwards is that of a processor reset in one go.

namespace
{
/** The modules whose histories and smoothers outlast their input: delays, filters, envelopes, the pitch engines. */
constexpr FlexerId resetSpreadModules[] = { TimeFlexerId,   FilterFlexerId, DriveFlexerId, DynamicsFlexerId,
                                            LiquidFlexerId, CrushFlexerId,  WidthFlexerId, PanFlexerId,
                                            VolumeFlexerId, PitchFlexerId };

struct ResetSpreadRig
{
    ResetSpreadRig (double rate, int block)
        : instance ({}, rate, block)
        , blockSize (block)
    {
        for (int id = 0; id < numFlexerIds; ++id)
            ProductTestInstance::show (instance.message(), static_cast<FlexerId> (id), false, false);
        for (const auto id : resetSpreadModules)
        {
            ProductTestInstance::show (instance.message(), id, true, true);
            auto& module = *instance.message().getFlexerState (id);
            module.split.lowFrequencyParameter.set (0.3f);
            module.split.highFrequencyParameter.set (0.7f);
            // Lanes held at the middle: how long a reset takes (it depends on the machine's speed) shifts the
            // transport against the oscillators, which must not change the sound compared.
            for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
                for (auto* section : module.getBandState (band)->getSections())
                    section->lfo.wave.setPointValues ({ { 0, 0.0f, WavePoint::hard } });
        }
    }

    /** One block of the signal (noise, a sine or silence) with the given MIDI; returns the output. */
    juce::AudioBuffer<float> block (int kind, juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int i = 0; i < blockSize; ++i, ++position)
            for (int channel = 0; channel < 2; ++channel)
                buffer.setSample (channel,
                                  i,
                                  kind == 0   ? 0.0f
                                  : kind == 1 ? random.nextFloat() - 0.5f
                                              : 0.4f * std::sin (0.01f * static_cast<float> (position)));
        instance.processor->processBlock (buffer, midi);
        return buffer;
    }

    /** Sends controller 123 with a block of silence, then silent blocks until every module has restarted; returns
        whether every one of those blocks was silent, and how many there were. */
    std::pair<bool, int> resetAndWait()
    {
        juce::MidiBuffer reset;
        reset.addEvent (juce::MidiMessage::allNotesOff (1), 0);
        bool silent = block (0, reset).getMagnitude (0, blockSize) == 0.0f;
        int blocks = 1;
        for (; instance.processor->isRestartingModules() && blocks < 10000; ++blocks)
            silent = block (0).getMagnitude (0, blockSize) == 0.0f && silent;
        return { silent, blocks };
    }

    /** The output of a sine from its start, `seconds` long: what the histories still hold sounds in its first
        samples. */
    std::vector<float> listen (double seconds)
    {
        std::vector<float> out;
        const int blocks = static_cast<int> (std::ceil (seconds * instance.processor->getSampleRate() / blockSize));
        position = 0;
        for (int k = 0; k < blocks; ++k)
        {
            const auto buffer = block (2);
            for (int channel = 0; channel < 2; ++channel)
                out.insert (out.end(), buffer.getReadPointer (channel), buffer.getReadPointer (channel) + blockSize);
        }
        return out;
    }

    ProductTestInstance instance;
    int blockSize;
    int position = 0;
    juce::Random random{ 7 };
};

struct ResetSpreadCase
{
    double rate;
    int block;
};
} // namespace

TEST (ProcessorResetSpread, AfterAWholePluginResetTheSoundIsThatOfAFreshlyResetProcessor)
{
    for (const auto& c : { ResetSpreadCase{ 44100.0, 512 },
                           ResetSpreadCase{ 48000.0, 2048 },
                           ResetSpreadCase{ 96000.0, 128 },
                           ResetSpreadCase{ 192000.0, 64 } })
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, blocks of " + juce::String (c.block));

        // One processor has played loud noise for a second; the other only a moment of silence (short of the second
        // after which it would suspend itself).
        ResetSpreadRig played (c.rate, c.block);
        ResetSpreadRig quiet (c.rate, c.block);
        const int second = static_cast<int> (c.rate / c.block);
        for (int k = 0; k < second; ++k)
            played.block (1);
        for (int k = 0; k < second / 4; ++k)
            quiet.block (0);
        ASSERT_GT (played.block (1).getMagnitude (0, c.block), 0.0f);

        const auto [playedSilent, playedBlocks] = played.resetAndWait();
        const auto [quietSilent, quietBlocks] = quiet.resetAndWait();
        EXPECT_TRUE (playedSilent) << "the chunks before the modules have restarted are silent";
        EXPECT_TRUE (quietSilent);
        EXPECT_LT (playedBlocks, 100) << "the reset completes";
        EXPECT_FALSE (played.instance.processor->isRestartingModules());

        // A sine: no trace of the noise (filter and delay states, envelopes, pitch histories), sample for sample the
        // sound of the processor that never heard it.
        const auto afterNoise = played.listen (0.25);
        const auto afterSilence = quiet.listen (0.25);
        ASSERT_EQ (afterNoise.size(), afterSilence.size());
        float largest = 0.0f, difference = 0.0f;
        for (size_t i = 0; i < afterNoise.size(); ++i)
        {
            largest = std::max (largest, std::abs (afterSilence[i]));
            difference = std::max (difference, std::abs (afterNoise[i] - afterSilence[i]));
        }
        EXPECT_GT (largest, 0.01f) << "the sine sounds after the reset";
        EXPECT_LT (difference, 1.0e-5f) << playedBlocks << " and " << quietBlocks << " blocks of restarting";
    }
}

TEST (ProcessorResetSpread, AHostResetBetweenBlocksRestartsEveryModuleOverTheNextBlocksAndAFullBypassNone)
{
    ResetSpreadRig rig (192000.0, 64);
    for (int k = 0; k < 3000; ++k)
        rig.block (1);

    // The host's reset call: nothing restarts inside it, the next blocks carry the modules' resets out.
    rig.instance.processor->reset();
    EXPECT_TRUE (rig.instance.processor->isRestartingModules());
    int blocks = 0;
    for (; rig.instance.processor->isRestartingModules() && blocks < 1000; ++blocks)
        EXPECT_EQ (rig.block (1).getMagnitude (0, 64), 0.0f) << "block " << blocks;
    EXPECT_GT (blocks, 1) << "spread over several blocks of 64 at 192 kHz";
    EXPECT_LT (blocks, 1000);
    // Sound again once every module has restarted (after the chain's latency and Pitch's own fresh start).
    float sound = 0.0f;
    for (int k = 0; k < 2000 && sound == 0.0f; ++k)
        sound = rig.block (2).getMagnitude (0, 64);
    EXPECT_GT (sound, 0.0f) << "sound again once every module has restarted";

    // A full bypass restarts nothing: the modules play on under the dry signal, which passes.
    auto* bypass = rig.instance.findParameter ("Bypass");
    ASSERT_NE (bypass, nullptr);
    bypass->setValueNotifyingHost (1.0f);
    for (int k = 0; k < 4000 && ! rig.instance.processor->isFullBypassActive(); ++k)
        rig.block (1);
    EXPECT_TRUE (rig.instance.processor->isFullBypassActive());
    EXPECT_FALSE (rig.instance.processor->isRestartingModules());
    const auto dry = rig.block (2);
    EXPECT_GT (dry.getMagnitude (0, 64), 0.0f) << "the dry signal passes while bypassed";
}
