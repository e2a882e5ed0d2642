#include "engine/EnvelopeFollowerProcessorKestrelon.h"
#include "../dsp/DspTestRoot.h"
#include "dsp/BandPortOps.h"
#include "engine/AllPorts.h"
#include "engine/AudioProcessor.h"
#include "engine/RecentInput.h"
#include "engine/SharedObjects.h"
#include "model/EnvelopeFollowerKestrelonState.h"
#include "model/FlexerCatalogue.h"
#include "model/FlexerPorts.h"
#include "model/FlexerSectionState.h"
#include "model/PluginState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
/** One follower on a catalogue row (the Pan module's, or the Dynamics compressor's), fed a constant stereo level
    through its band input; env ports hold constant threshold 0, amount, offset 0.5 and makeup 0. */
struct FollowerRig
{
    explicit FollowerRig (FlexerId module = PanFlexerId,
                          const RecentInput* recentInput = nullptr,
                          const int* modulesBefore = nullptr)
        : row (getFlexerConfig (module).sections[0])
        , state (row)
    {
        envelope[0].buffer.setConstant (0.0f);
        envelope[1].source = &state.amount;
        envelope[1].buffer.setConstant (state.amount.getValue());
        envelope[2].buffer.setConstant (0.5f);
        envelope[3].buffer.setConstant (0.0f);
        lane.setConstant (0.5f);

        EnvelopeFollowerProcessorKestrelon::Setup setup;
        setup.moduleInput = &moduleInput;
        setup.bandInput = &bandInput;
        setup.state = &state;
        setup.envelopePorts = envelope.data();
        setup.lane = &lane;
        setup.meters = &meters;
        setup.row = &row;
        setup.flexerId = static_cast<int> (module);
        setup.band = 1;
        setup.sampleRate = 48000.0;
        setup.recentInput = recentInput;
        setup.modulesBefore = modulesBefore;
        follower = std::make_unique<EnvelopeFollowerProcessorKestrelon> (testRoot(), setup);

        state.attack.set (0.0f); // 10 microseconds: the envelope reaches the level within a few samples
        state.release.set (0.0f);
    }

    /** Runs blocks of 480 samples of a constant level (or a 1 kHz tone of that peak) with the lane reset to a
        constant value each block; returns the lane's last sample. */
    float run (float level, float laneValue, int blocks = 10, bool tone = false)
    {
        for (int block = 0; block < blocks; ++block)
        {
            for (int i = 0; i < 480; ++i)
            {
                const auto x = tone ? level * std::sin (2.0f * 3.14159265f * 1000.0f * (float) i / 48000.0f) : level;
                bandInput.getChannel (0)[i] = x;
                bandInput.getChannel (1)[i] = -x;
            }
            bandInput.setVarying (true);
            moduleInput = bandInput;
            lane.setConstant (laneValue);
            follower->process (480);
        }
        return lane.isVarying() ? lane[479] : lane[0];
    }

    FlexerSectionConfig row;
    EnvelopeFollowerKestrelonState state;
    std::array<SmoothedPort, 4> envelope;
    MonoPort lane;
    StereoPort moduleInput, bandInput;
    EnvelopeFollowerSharedObjects meters;
    std::unique_ptr<EnvelopeFollowerProcessorKestrelon> follower;
};
/** The Pan module alone, prepared at 48 kHz with crossovers that put a 40 Hz tone in the low band only. */
FlexerStateBase& showPanAloneSplitAt40Hz (AudioProcessor& processor)
{
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    auto& state = processor.getAudioState();
    for (int id = 0; id < numFlexerIds; ++id)
        if (auto* module = state.getFlexerState (static_cast<FlexerId> (id)))
            module->on.set (id == PanFlexerId);
    auto& pan = *state.getFlexerState (PanFlexerId);
    pan.visible.set (true);
    pan.split.lowFrequencyParameter.set (0.4f);
    pan.split.highFrequencyParameter.set (0.8f);
    return pan;
}
} // namespace

TEST (EnvelopeFollowerProcessor, AnInactiveFollowerLeavesTheLaneAndShowsRestingMeters)
{
    FollowerRig rig;
    rig.meters.meters[0].updateMaximum (0.7f);
    EXPECT_FLOAT_EQ (rig.run (0.8f, 0.3f), 0.3f);
    EXPECT_FALSE (rig.lane.isVarying());
    EXPECT_FLOAT_EQ (rig.meters.meters[0].value.load(), -120.0f);
    EXPECT_FLOAT_EQ (rig.meters.meters[1].value.load(), -120.0f);
    EXPECT_FLOAT_EQ (rig.meters.meters[2].value.load(), 0.0f);
}

TEST (EnvelopeFollowerProcessor, SettingsMapToTimesInSeconds)
{
    using P = EnvelopeFollowerProcessorKestrelon;
    EXPECT_FLOAT_EQ (P::holdSeconds (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (P::holdSeconds (1.0f), 0.5f);
    EXPECT_NEAR (P::attackSeconds (0.0f), 1.0e-5f, 1.0e-9f);
    EXPECT_NEAR (P::attackSeconds (1.0f), 0.2f, 1.0e-5f);
    EXPECT_NEAR (P::releaseSeconds (0.0f, true), 0.05f, 1.0e-3f);
    EXPECT_NEAR (P::releaseSeconds (1.0f, true), 2.0f, 1.0e-2f);
    EXPECT_NEAR (P::releaseSeconds (0.0f, false), 0.01f, 1.0e-3f);
    EXPECT_NEAR (P::releaseSeconds (1.0f, false), 10.0f, 1.0e-2f);
}

TEST (EnvelopeFollowerProcessor, LaneLawsFollowTheLevel)
{
    // Mode "Add" with depth x2: the lane moves by (2a - 1) x 2 x level, kept inside 0..1.
    struct Case
    {
        int mode;
        float amount, level, lane, expected;
        bool aroundCentre = false;
    };
    for (const auto& c : { Case{ 0, 1.0f, 0.15f, 0.9f, 1.0f },
                           Case{ 0, 0.0f, 0.15f, 0.1f, 0.0f },
                           Case{ 0, 1.0f, 0.1f, 0.5f, 0.7f },
                           Case{ 0, 0.5f, 0.5f, 0.4f, 0.4f },
                           // "Multiply": lane x level x a x 2 (offset 0.5 adds nothing).
                           Case{ 1, 1.0f, 0.25f, 0.8f, 0.4f },
                           Case{ 1, 0.5f, 0.0f, 0.8f, 0.0f },
                           // "Multiply" around the centre: (lane - 0.5) x level x a x 2 + 0.5; 0.5 stays put.
                           Case{ 1, 1.0f, 0.25f, 0.8f, 0.65f, true },
                           Case{ 1, 1.0f, 0.25f, 0.5f, 0.5f, true },
                           Case{ 1, 0.5f, 0.0f, 0.1f, 0.5f, true } })
    {
        FollowerRig rig;
        rig.row.envelopeMultiplyAroundCentre = c.aroundCentre;
        rig.state.active.set (true);
        rig.state.mode.set (static_cast<EnvelopeFollowerKestrelonMode> (c.mode));
        rig.state.amount.set (c.amount);
        EXPECT_NEAR (rig.run (c.level, c.lane), c.expected, 1.0e-4f) << c.mode << " " << c.amount << " " << c.level;
        EXPECT_NEAR (rig.meters.meters[0].value.load(), c.level, 0.01f);
    }
}

TEST (EnvelopeFollowerProcessor, DepthIndicesOutsideTheTableAreBounded)
{
    FollowerRig rig;
    rig.state.depth.set (EnvelopeFollowerKestrelonDepth::Third);
    EXPECT_FLOAT_EQ (rig.follower->getDepthFactor(), (float) rig.row.multipliers[2]);
    rig.state.depth.set (static_cast<EnvelopeFollowerKestrelonDepth> (7));
    EXPECT_FLOAT_EQ (rig.follower->getDepthFactor(), (float) rig.row.multipliers[2]);
}

TEST (EnvelopeFollowerProcessor, ACompressorAtAmountOneLeavesTheLaneAndReducesItAtLowAmounts)
{
    FollowerRig rig (DynamicsFlexerId);
    ASSERT_TRUE (rig.row.envelopeIsCompressor);
    rig.state.active.set (true);
    rig.envelope[1].buffer.setConstant (1.0f); // slope 0: ratio 1:1
    EXPECT_NEAR (rig.run (0.9f, 1.0f, 40, true), 1.0f, 1.0e-3f);

    rig.envelope[1].buffer.setConstant (0.01f); // ratio 100:1 against a threshold of -60 dB
    EXPECT_LT (rig.run (0.9f, 1.0f, 40, true), 0.1f);
    EXPECT_LT (rig.meters.meters[2].value.load(), -20.0f);
}

TEST (EnvelopeFollowerProcessor, FreeFiltersKeepTheHighPassBelowTheLowPass)
{
    // hpCutoff 0.97 and lpCutoff 0.5: the high-pass runs at 0.95, the low-pass (1.0) not at all, so a steady level
    // is removed from the detector.
    FollowerRig rig;
    rig.state.active.set (true);
    rig.state.filterSetupIsFree.set (true);
    rig.state.hpCutoff.set (0.97f);
    rig.state.lpCutoff.set (0.5f);
    rig.run (0.5f, 0.5f, 20);
    EXPECT_NEAR (rig.follower->getDetector().getChannel (0)[479], 0.0f, 1.0e-3f);
}

namespace
{
/** A follower slot with one compressor follower per band, each with its own settings and signal, driven as a band
    chain drives it: per chunk, optionally `prepareBands` with the bands that run, then `processBand` band by band,
    the module input being overwritten after each band (the chain writes the processed bands into it). Records every
    lane sample and meter reading. */
struct CompressorSlotRig
{
    struct Band
    {
        Band()
            : row (getFlexerConfig (DynamicsFlexerId).sections[0])
            , state (row)
        {
        }
        FlexerSectionConfig row;
        EnvelopeFollowerKestrelonState state;
        std::array<SmoothedPort, 4> envelope;
        MonoPort lane;
        StereoPort input;
        EnvelopeFollowerSharedObjects meters;
    };

    /** highReadsModuleInput: the high band's detector has free filters, so it reads the module input. */
    explicit CompressorSlotRig (bool highReadsModuleInput)
    {
        for (int b = 0; b < 3; ++b)
        {
            auto& band = *(bands[(size_t) b] = std::make_unique<Band>());
            band.state.active.set (true);
            band.envelope[0].buffer.setConstant (0.3f + 0.1f * (float) b);
            band.envelope[1].source = &band.state.amount;
            band.envelope[1].buffer.setConstant (0.2f + 0.3f * (float) b);
            band.envelope[2].buffer.setConstant (0.5f);
            band.envelope[3].buffer.setConstant (0.5f);

            EnvelopeFollowerProcessorKestrelon::Setup setup;
            setup.moduleInput = &moduleInput;
            setup.bandInput = &band.input;
            setup.state = &band.state;
            setup.envelopePorts = band.envelope.data();
            setup.lane = &band.lane;
            setup.meters = &band.meters;
            setup.row = &band.row;
            setup.flexerId = static_cast<int> (DynamicsFlexerId);
            setup.band = b;
            setup.sampleRate = 44100.0;
            slot.add (b, std::make_unique<EnvelopeFollowerProcessorKestrelon> (testRoot(), setup));
        }
        // Low: slow attack, auto release. Mid: fastest attack, a 5 ms hold, plain release, a moving threshold.
        // High: auto release, optionally on a detector with free filters.
        auto& low = bands[0]->state;
        low.attack.set (0.6f);
        low.release.set (0.3f);
        low.autoRelease.set (true);
        auto& mid = bands[1]->state;
        mid.attack.set (0.0f);
        mid.hold.set (0.1f);
        mid.autoRelease.set (false);
        auto& high = bands[2]->state;
        high.autoRelease.set (true);
        high.filterSetupIsFree.set (highReadsModuleInput);
        high.hpCutoff.set (0.2f);
    }

    void run (bool prepareFirst, int chunks)
    {
        juce::Random random (7);
        for (int chunk = 0; chunk < chunks; ++chunk)
        {
            const int n = 1 + (chunk * 197) % 512;
            const float loudness = chunk % 40 < 20 ? 0.9f : 0.05f; // loud and quiet stretches: attack and release
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                {
                    for (auto& band : bands)
                        band->input.getChannel (c)[i] = loudness * (2.0f * random.nextFloat() - 1.0f);
                    moduleInput.getChannel (c)[i] = 0.5f * (2.0f * random.nextFloat() - 1.0f);
                }
            moduleInput.setVarying (true);
            for (int i = 0; i < n; ++i)
                bands[1]->envelope[0].buffer[i] = 0.2f + 0.4f * (float) i / 512.0f;
            bands[1]->envelope[0].buffer.setVarying (true);

            // Now and then the low band's split is off: that band neither runs nor is handed over.
            const bool lowOn = chunk % 7 != 3;
            for (auto& band : bands)
            {
                band->input.setVarying (true);
                band->lane.setConstant (1.0f);
            }
            const StereoPort* const inputs[3] = { lowOn ? &bands[0]->input : nullptr,
                                                  &bands[1]->input,
                                                  &bands[2]->input };
            if (prepareFirst)
                slot.prepareBands (inputs, n);
            for (int b = lowOn ? 0 : 1; b < 3; ++b)
            {
                slot.processBand (b, bands[(size_t) b]->input, n);
                BandPortOps::copy (moduleInput, bands[(size_t) b]->input, n);
            }

            for (auto& band : bands)
            {
                for (int i = 0; i < n; ++i)
                    record.push_back (band->lane.isVarying() ? band->lane[i] : band->lane[0]);
                for (auto& meter : band->meters.meters)
                    record.push_back (meter.value.load());
            }
        }
    }

    std::array<std::unique_ptr<Band>, 3> bands;
    StereoPort moduleInput;
    EnvelopeFollowerBandSlot slot;
    std::vector<float> record;
};
} // namespace

TEST (EnvelopeFollowerBandSlot, BandsHandedOverFirstGiveTheLanesOfBandsRunOneByOne)
{
    // A chain that splits before processing hands the slot every band first, and the slot runs the bands'
    // compressor followers side by side; lanes and meters must come out bit for bit as with one band at a time,
    // including the high band's free-filter detector, which reads the module input the chain overwrites.
    for (const bool highReadsModuleInput : { false, true })
    {
        SCOPED_TRACE (highReadsModuleInput ? "high band on the module input" : "every band on its own input");
        CompressorSlotRig together (highReadsModuleInput), oneByOne (highReadsModuleInput);
        together.run (true, 120);
        oneByOne.run (false, 120);
        ASSERT_EQ (together.record.size(), oneByOne.record.size());
        EXPECT_TRUE (together.record == oneByOne.record);

        // The rig compresses: some lane samples are well below 1.
        EXPECT_LT (*std::min_element (oneByOne.record.begin(), oneByOne.record.end()), 0.5f);
    }
}

TEST (EnvelopeFollower, AnActiveFollowerMovesItsLaneWithTheInputInTheRunningPlugin)
{
    AudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    auto& state = processor.getAudioState();
    for (int id = 0; id < numFlexerIds; ++id)
        if (auto* module = state.getFlexerState (static_cast<FlexerId> (id)))
            module->on.set (id == PanFlexerId);
    state.getFlexerState (PanFlexerId)->visible.set (true);
    auto* section = state.getFlexerState (PanFlexerId)->getBandState (Defs::Band::mid)->getSection (0);
    auto& follower = *section->getEnvelopeFollowerState();
    follower.active.set (true);
    follower.amount.set (1.0f);
    follower.attack.set (0.0f);

    auto& ports =
        static_cast<AllPorts&> (*processor.getServiceProvider().getService<AllPortsBase> (ServiceDomain::audio));
    auto& lane = ports.getModulePorts (PanFlexerId)->band (1).sections[0]->lane;
    const auto run = [&] (float level)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int block = 0; block < 20; ++block)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, level * std::sin (0.01f * (float) i));
            processor.processBlock (buffer, midi);
        }
        return lane.isVarying() ? lane[511] : lane[0];
    };
    const auto quiet = run (0.0f);
    const auto loud = run (0.2f);
    EXPECT_GT (loud, quiet + 0.05f);
    auto* meters = processor.getServiceProvider()
                       .getService<SharedObjects> (ServiceDomain::shared)
                       ->findEnvelopeFollowerMeter (PanFlexerId, 1, 0);
    ASSERT_NE (meters, nullptr);
    EXPECT_GT (meters->meters[0].value.load(), 0.05f);
}

TEST (EnvelopeFollower, ASidechainDetectorIsSplitAtTheModulesOwnCrossover)
{
    // A 40 Hz tone on the sidechain only: the low band's follower hears it, the high band's hardly at all. Without
    // the split both would hear the whole sidechain alike.
    AudioProcessor processor;
    processor.enableAllBuses();
    ASSERT_TRUE (processor.getBus (true, 1) != nullptr && processor.getBus (true, 1)->isEnabled());
    auto& pan = showPanAloneSplitAt40Hz (processor);
    for (const auto band : { Defs::Band::low, Defs::Band::high })
    {
        auto& follower = *pan.getBandState (band)->getSection (0)->getEnvelopeFollowerState();
        follower.active.set (true);
        follower.useSidechain.set (true);
        follower.amount.set (1.0f);
        follower.attack.set (0.0f);
    }

    juce::AudioBuffer<float> buffer (4, 512);
    juce::MidiBuffer midi;
    int t = 0;
    for (int block = 0; block < 40; ++block)
    {
        buffer.clear();
        for (int i = 0; i < 512; ++i, ++t)
            for (int c = 2; c < 4; ++c)
                buffer.setSample (c, i, 0.5f * std::sin (2.0f * 3.14159265f * 40.0f * (float) t / 48000.0f));
        processor.processBlock (buffer, midi);
    }

    auto* shared = processor.getServiceProvider().getService<SharedObjects> (ServiceDomain::shared);
    auto* low = shared->findEnvelopeFollowerMeter (PanFlexerId, 0, 0);
    auto* high = shared->findEnvelopeFollowerMeter (PanFlexerId, 2, 0);
    ASSERT_TRUE (low != nullptr && high != nullptr);
    EXPECT_GT (low->meters[0].value.load(), 0.3f);
    EXPECT_LT (high->meters[0].value.load(), 0.05f);
}

TEST (EnvelopeFollower, FreeFiltersHearTheWholeModuleInputNotTheirBand)
{
    // A 40 Hz tone on the main input, split at the Pan module's crossover: the high band's follower hardly hears it
    // in its band, but with its filters set free it takes the module's whole input and hears it all.
    for (const bool free : { false, true })
    {
        SCOPED_TRACE (free);
        AudioProcessor processor;
        auto& pan = showPanAloneSplitAt40Hz (processor);
        auto& follower = *pan.getBandState (Defs::Band::high)->getSection (0)->getEnvelopeFollowerState();
        follower.active.set (true);
        follower.amount.set (1.0f);
        follower.attack.set (0.0f);
        follower.filterSetupIsFree.set (free);
        follower.hpCutoff.set (0.0f);
        follower.lpCutoff.set (1.0f);

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        int t = 0;
        for (int block = 0; block < 40; ++block)
        {
            for (int i = 0; i < 512; ++i, ++t)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, i, 0.5f * std::sin (2.0f * 3.14159265f * 40.0f * (float) t / 48000.0f));
            processor.processBlock (buffer, midi);
        }

        auto* shared = processor.getServiceProvider().getService<SharedObjects> (ServiceDomain::shared);
        auto* high = shared->findEnvelopeFollowerMeter (PanFlexerId, 2, 0);
        ASSERT_NE (high, nullptr);
        if (free)
            EXPECT_GT (high->meters[0].value.load(), 0.3f);
        else
            EXPECT_LT (high->meters[0].value.load(), 0.05f);
    }
}

TEST (EnvelopeFollower, InputMonitoringListensToTheChosenFollowersDetector)
{
    // A 40 Hz tone split at the Pan module's crossover: monitoring the low band's follower plays it, monitoring the
    // high band's follower plays (almost) nothing; the followers need not be active to be monitored.
    const auto monitoredPeak = [] (int band)
    {
        AudioProcessor processor;
        auto& state = processor.getAudioState();
        showPanAloneSplitAt40Hz (processor);
        state.inputMonitoring.mode.set (InputMonitoringMode::analysedSignal);
        state.inputMonitoring.source.set (Defs::InputMonitoringSource::envelopeFollowers);
        state.inputMonitoring.instanceId.set (static_cast<int> (PanFlexerId) * 65536 + band * 256);

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        float peak = 0.0f;
        int t = 0;
        for (int block = 0; block < 40; ++block)
        {
            for (int i = 0; i < 512; ++i, ++t)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, i, 0.5f * std::sin (2.0f * 3.14159265f * 40.0f * (float) t / 48000.0f));
            processor.processBlock (buffer, midi);
            if (block >= 30)
                peak = std::max (peak, buffer.getMagnitude (0, 0, 512));
        }
        return peak;
    };
    EXPECT_GT (monitoredPeak (0), 0.3f);
    EXPECT_LT (monitoredPeak (2), 0.05f);
}

namespace
{
/** A 1 kHz tone at 0.8 for half a second, then at 0.05: a follower with a slow release still stands high a while after
    the tone has fallen. */
float fallingTone (int i)
{
    const auto level = i < 24000 ? 0.8f : 0.05f;
    return level * std::sin (2.0f * 3.14159265f * 1000.0f * (float) i / 48000.0f);
}

/** How a follower joins the chain while the transport plays. */
enum class Join
{
    /** Its module joins with a switch (a reset). */
    moduleJoins,
    /** Its section's follower is switched on. */
    switchedOn,
    /** As `moduleJoins`, after the transport stopped and started again just before. */
    afterAStop,
    /** As `moduleJoins`, in a module that another active module comes before. */
    behindAModule
};
} // namespace

// A follower that joins while the transport plays starts where it would stand had it been following the chain's input
// all along (the history a Time module or a room that joins is given, `RecentInput`), with the Pan row's proportional
// core and the Dynamics compressor's analog one, on a tone that fell from 0.8 to 0.05 three quarters of a second before
// the join (a release of 0.57 s, or 0.33 s, still holds the loud part there): in blocks of 480 its lane is the lane of
// a follower that ran from the start from its first block after the join; in blocks of 32, where each block takes a
// bounded part of the history, once it has taken it all (the 1.25 s it holds at 47 frames for each frame played, at
// most 40 blocks). A play from a stop starts from silence as before, and so does a follower behind another module,
// which hears that module rather than the chain's input.
TEST (EnvelopeFollowerProcessor, AFollowerThatJoinsWhilePlayingStartsWhereItWouldStand)
{
    constexpr int joinAt = 60000, followed = 4800;
    for (const int block : { 480, 32 })
        for (const auto module : { PanFlexerId, DynamicsFlexerId })
            for (const auto join : { Join::moduleJoins, Join::switchedOn, Join::afterAStop, Join::behindAModule })
            {
                SCOPED_TRACE (testing::Message()
                              << "blocks of " << block << ", " << (module == PanFlexerId ? "proportional" : "analog")
                              << ", join " << static_cast<int> (join));
                RecentInput recent;
                recent.prepare (48000.0);
                const int oneBefore = 1;
                FollowerRig along (module),
                    joining (module, &recent, join == Join::behindAModule ? &oneBefore : nullptr), fresh (module);
                for (auto* rig : { &along, &joining, &fresh })
                {
                    rig->state.active.set (true);
                    rig->state.release.set (0.4f);
                    // The proportional row's lane moves with the level at any amount but a half.
                    rig->state.amount.set (1.0f);
                }
                joining.state.active.set (join != Join::switchedOn);
                const bool warmed = join == Join::moduleJoins || join == Join::switchedOn;
                const int catchUp = (joinAt + (EnvelopeFollowerProcessorKestrelon::warmRate - 1) * block - 1)
                                    / ((EnvelopeFollowerProcessorKestrelon::warmRate - 1) * block);

                StereoPort chain;
                for (int start = 0; start < joinAt + followed; start += block)
                {
                    for (int i = 0; i < block; ++i)
                    {
                        chain.getChannel (0)[i] = fallingTone (start + i);
                        chain.getChannel (1)[i] = -chain.getChannel (0)[i];
                    }
                    chain.setVarying (true);
                    if (start == joinAt)
                    {
                        if (join == Join::switchedOn)
                            joining.state.active.set (true);
                        else
                            joining.follower->reset();
                        fresh.follower->reset();
                        if (join == Join::afterAStop)
                            recent.interrupt();
                    }
                    recent.write (chain, block);
                    for (auto* rig : { &along, &joining, &fresh })
                    {
                        rig->bandInput = chain;
                        rig->moduleInput = chain;
                        rig->lane.setConstant (0.5f);
                        rig->follower->process (block);
                    }
                    if (start < joinAt)
                        continue;
                    // The tone's loud past still holds a follower that ran all along, so the two starts are apart.
                    if (start == joinAt)
                        EXPECT_GT (std::abs (along.lane[0] - fresh.lane[0]), 0.02f);
                    const int after = (start - joinAt) / block;
                    if (warmed && after < catchUp)
                        continue;

                    float fromAlong = 0.0f, fromFresh = 0.0f;
                    for (int i = 0; i < block; ++i)
                    {
                        fromAlong = std::max (fromAlong, std::abs (joining.lane[i] - along.lane[i]));
                        fromFresh = std::max (fromFresh, std::abs (joining.lane[i] - fresh.lane[i]));
                    }
                    if (warmed)
                        ASSERT_LT (fromAlong, 1.0e-5f) << "block " << after << " after the join";
                    else
                        ASSERT_EQ (fromFresh, 0.0f) << "block " << after << " after the join";
                }
            }
}
