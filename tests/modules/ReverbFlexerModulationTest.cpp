#include "modules/reverb/ReverbFlexerModulation.h"
#include "dsp/SegmentedImpulseResponse.h"
#include "dsp/TransportInputs.h"
#include "model/ReverbFlexerState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** One Reverb band on its own at 48 kHz: a slowly decaying response (the same on both channels), no pre-delay ring,
    constant lanes the test sets. */
struct ReverbBandRig
{
    static constexpr int responseLength = 4096;

    ServiceProvider services;
    AudioNode root{ services };
    TransportInputs transport;
    ReverbFlexerBandState state;
    BandSplitState split;
    StereoPort band;
    MonoPort send, volume, markers, width;
    std::unique_ptr<ReverbFlexerModulation> client;
    std::shared_ptr<const SegmentedImpulseResponseStereo> response;

    ReverbBandRig()
    {
        transport.sampleRate = 48000.0;
        send.setConstant (1.0f);
        volume.setConstant (1.0f);
        markers.setConstant (1.0f);
        width.setConstant (0.5f);
        ReverbFlexerModulation::BandPorts ports{ &band, &send, &volume, &markers, &width };
        client = std::make_unique<ReverbFlexerModulation> (&root, ports, state, transport, nullptr, 1, split);
        response = makeResponse();
        state.impulseResponse.set (response);
    }

    static float decay (int i) { return 0.5f * std::pow (0.999f, (float) i); }

    static std::shared_ptr<const SegmentedImpulseResponseStereo> makeResponse()
    {
        juce::AudioBuffer<float> samples (2, responseLength);
        for (int i = 0; i < responseLength; ++i)
            for (int c = 0; c < 2; ++c)
                samples.setSample (c, i, decay (i));
        return std::make_shared<const SegmentedImpulseResponseStereo> (std::make_unique<FftPffft> (1024),
                                                                       samples,
                                                                       1.0f,
                                                                       responseLength);
    }

    /** One block: an impulse at sample 0 or silence. */
    void run (bool impulse)
    {
        band.setConstant (0.0f);
        if (impulse)
        {
            band.expand (512);
            band.getChannel (0)[0] = band.getChannel (1)[0] = 1.0f;
        }
        client->process (512);
    }

    float out (int i) const { return band.isVarying() ? band.getChannel (0)[i] : band.getChannel (0)[0]; }
};
} // namespace

TEST (ReverbFlexerModulation, SendSilencesTheInputWhileTheTailRingsOutUnderTheVolumeLane)
{
    ReverbBandRig rig;
    rig.volume.setConstant (0.5f);
    rig.run (true);
    EXPECT_NEAR (rig.out (0), 0.5f * ReverbBandRig::decay (0), 1e-5f);
    EXPECT_NEAR (rig.out (300), 0.5f * ReverbBandRig::decay (300), 1e-5f);

    // A constant Send of 0: the loud input does not enter, the tail goes on.
    rig.send.setConstant (0.0f);
    rig.band.setConstant (1.0f);
    rig.client->process (512);
    for (int i : { 0, 100, 511 })
        EXPECT_NEAR (rig.out (i), 0.5f * ReverbBandRig::decay (512 + i), 1e-5f) << i;
    EXPECT_TRUE (rig.client->hasTail());
}

TEST (ReverbFlexerModulation, ARestartOfTheVolumeLfoClearsTheTailFadedOnlyWhileItIsHeard)
{
    for (float previousVolume : { 0.005f, 0.5f })
    {
        SCOPED_TRACE (previousVolume);
        ReverbBandRig rig;
        rig.state.clearTailAtZeroOutput.set (true);
        rig.volume.setConstant (previousVolume);
        rig.run (true);

        // The Volume LFO restarts at sample 100 of the next block, jumping to 1 (its marker copy dips below -5
        // there); what counts is the Volume value just before.
        for (int i = 0; i < 512; ++i)
        {
            rig.volume[i] = i < 100 ? previousVolume : 1.0f;
            rig.markers[i] = rig.volume[i] - (i == 100 ? 10.0f : 0.0f);
        }
        rig.volume.setVarying (true);
        rig.markers.setVarying (true);
        rig.run (false);

        EXPECT_NEAR (rig.out (99), previousVolume * ReverbBandRig::decay (512 + 99), 1e-5f)
            << "before the restart the tail sounds";
        if (previousVolume < 0.01f)
            EXPECT_EQ (rig.out (100), 0.0f) << "a tail that was not heard is dropped at once";
        else
            EXPECT_GT (std::abs (rig.out (101)), 0.1f * ReverbBandRig::decay (613)) << "a heard tail fades";
        // 3 ms at 48 kHz is 144 samples: the tail is gone after the fade.
        for (int i = 100 + 150; i < 512; ++i)
            ASSERT_EQ (rig.out (i), 0.0f) << i;
    }
}

TEST (ReverbFlexerModulation, ReleaseDropsTheResponseUntilANewOneArrives)
{
    ReverbBandRig rig;
    rig.client->release();
    rig.run (true);
    EXPECT_EQ (rig.out (0), 0.0f);
    EXPECT_EQ (rig.out (300), 0.0f);

    rig.response = ReverbBandRig::makeResponse();
    rig.state.impulseResponse.set (rig.response);
    rig.run (true);
    EXPECT_NEAR (rig.out (0), ReverbBandRig::decay (0), 1e-5f);
}
