#include "modules/reverb/ReverbFlexerModulation.h"
#include "dsp/ConvolutionWarmTail.h"
#include "dsp/RingBuffer.h"
#include "dsp/SegmentedImpulseResponse.h"
#include "dsp/TransportInputs.h"
#include "engine/DeferredDisposer.h"
#include "engine/RecentInput.h"
#include "model/ReverbFlexerState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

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

namespace
{
/** A `ReverbBandRig` whose band hears whether a switch is being taken over, with a pre-delay ring and a disposer. */
struct SwitchingBandRig : ReverbBandRig
{
    DeferredDisposer disposer{ 16 };
    bool taking = false;
    std::shared_ptr<RingBuffer> ring = std::make_shared<RingBuffer> (1 << 15);

    SwitchingBandRig()
    {
        ReverbFlexerModulation::BandPorts ports{ &band,   &send,   &volume, &markers, &width,
                                                 nullptr, nullptr, nullptr, &taking };
        client = std::make_unique<ReverbFlexerModulation> (&root, ports, state, transport, &disposer, 1, split);
        state.delayBuffer.set (ring);
        state.delayTime.set (0.1f); // 0.15 s x (2 x 0.1)^2: 288 samples
        // A response's convolution buffers go to the first band bound to it: this band's is its own.
        response = makeResponse();
        state.impulseResponse.set (response);
    }

    std::vector<float> block() const
    {
        std::vector<float> samples;
        for (int i = 0; i < 512; ++i)
            samples.push_back (out (i));
        return samples;
    }
};
} // namespace

TEST (ReverbFlexerModulation, AResponseAndRingTakenAwayInsideATakeOverRingOnToTheTakeAndAreLetGoOfThere)
{
    // Inside a switch's take-over (the room leaving with it) the band plays on with what its state took away, as if
    // nothing had gone; outside one it falls silent at its next block. Either way the objects are let go of through
    // the disposer, never freed on the audio thread.
    for (const bool inTakeOver : { true, false })
    {
        SCOPED_TRACE (inTakeOver ? "inside a take-over" : "outside a take-over");
        SwitchingBandRig rig, kept;
        rig.run (true);
        kept.run (true);

        const std::weak_ptr<const SegmentedImpulseResponseStereo> response = rig.response;
        const std::weak_ptr<RingBuffer> ring = rig.ring;
        rig.response.reset();
        rig.ring.reset();
        rig.taking = kept.taking = inTakeOver;
        rig.state.impulseResponse.set (nullptr);
        rig.state.delayBuffer.set (nullptr);
        float heard = 0.0f;
        for (int b = 0; b < 6; ++b)
        {
            rig.run (false);
            kept.run (false);
            const auto played = rig.block(), own = kept.block();
            for (int i = 0; i < 512; ++i)
            {
                heard = std::max (heard, std::abs (own[(size_t) i]));
                ASSERT_EQ (played[(size_t) i], inTakeOver ? own[(size_t) i] : 0.0f) << b << " " << i;
            }
        }
        ASSERT_GT (heard, 0.1f) << "the room rings over these blocks";

        // The take: the band hears the whole document, which holds neither.
        rig.taking = false;
        rig.run (false);
        for (const float sample : rig.block())
            ASSERT_EQ (sample, 0.0f);
        EXPECT_FALSE (response.expired());
        EXPECT_FALSE (ring.expired());
        rig.disposer.collect();
        EXPECT_TRUE (response.expired());
        EXPECT_TRUE (ring.expired());
    }
}

namespace
{
/** One Reverb band that joins while the transport plays, at 48 kHz without pre-delay: the chain's input kept as the
    product keeps it, a pre-delay ring, and a slowly decaying response that comes with the room's ringing over that
    input up to a cut (as a switch's response does). The band hears the chain's input directly. */
struct JoiningBandRig
{
    static constexpr int responseLength = 8192;
    static constexpr int piece = 32;

    ServiceProvider services;
    AudioNode root{ services };
    TransportInputs transport;
    ReverbFlexerBandState state;
    BandSplitState split;
    StereoPort band, chain;
    MonoPort send, volume, markers, width;
    RecentInput recent;
    int rangeStart = 0, latencyBefore = 0;
    bool taking = false;
    std::unique_ptr<ReverbFlexerModulation> client;

    JoiningBandRig()
    {
        transport.sampleRate = 48000.0;
        send.setConstant (1.0f);
        volume.setConstant (1.0f);
        markers.setConstant (1.0f);
        width.setConstant (0.5f);
        recent.prepare (transport.sampleRate);
        ReverbFlexerModulation::BandPorts ports{ &band,   &send,       &volume,        &markers, &width,
                                                 &recent, &rangeStart, &latencyBefore, &taking };
        client = std::make_unique<ReverbFlexerModulation> (&root, ports, state, transport, nullptr, 1, split);
        state.delayBuffer.set (std::make_shared<RingBuffer> (1 << 16));
    }

    static float input (int channel, std::int64_t frame, std::int64_t silentFrom)
    {
        if (frame >= silentFrom)
            return 0.0f;
        auto seed = (std::uint32_t) (frame * 2 + channel) * 2654435761u + 12345u;
        seed ^= seed >> 13;
        seed *= 1274126177u;
        return 0.3f * ((float) (seed >> 8) / 8388608.0f - 1.0f);
    }

    /** The chain's input of a piece kept, as the product keeps it before the modules play; the band plays it when
        it is in the chain. */
    void play (std::int64_t at, std::int64_t silentFrom, bool inChain, float* left = nullptr, float* right = nullptr)
    {
        for (int i = 0; i < piece; ++i)
            for (int c = 0; c < 2; ++c)
                chain.getChannel (c)[i] = input (c, at + i, silentFrom);
        chain.setVarying (true);
        recent.write (chain, piece);
        if (! inChain)
            return;
        for (int c = 0; c < 2; ++c)
            std::copy_n (chain.getChannel (c), piece, band.getChannel (c));
        band.setVarying (true);
        client->process (piece);
        band.expand (piece);
        std::copy_n (band.getChannel (0), piece, left);
        std::copy_n (band.getChannel (1), piece, right);
    }

    /** A response of `gain` decaying by `decay` a sample, the same on both channels but for the right one's sign. */
    static juce::AudioBuffer<float> responseSamples (float gain, float decay)
    {
        juce::AudioBuffer<float> samples (2, responseLength);
        for (int i = 0; i < responseLength; ++i)
            for (int c = 0; c < 2; ++c)
                samples.setSample (c, i, (c == 0 ? gain : -0.8f * gain) * std::pow (decay, (float) i));
        return samples;
    }

    static std::shared_ptr<SegmentedImpulseResponseStereo> prepare (const juce::AudioBuffer<float>& samples)
    {
        return std::make_shared<SegmentedImpulseResponseStereo> (std::make_unique<FftPffft> (1024),
                                                                 samples,
                                                                 1.0f,
                                                                 responseLength);
    }

    /** Binds a room without the ringing of what was playing and joins the band: it starts empty. */
    void joinWithoutRinging()
    {
        state.impulseResponse.set (prepare (responseSamples (0.03f, 0.999f)));
        client->reset();
    }

    /** Binds a response that brings the room's ringing over the kept input up to frame `cut` (as a switch's response
        does), and joins the band unless it plays on. */
    void bindRoomOfSwitch (std::int64_t cut, std::int64_t silentFrom, bool playsOn)
    {
        const auto samples = responseSamples (0.05f, 0.9995f);
        auto response = prepare (samples);
        std::vector<float> left ((size_t) cut), right ((size_t) cut);
        for (std::int64_t frame = 0; frame < cut; ++frame)
        {
            left[(size_t) frame] = input (0, frame, silentFrom);
            right[(size_t) frame] = input (1, frame, silentFrom);
        }
        response->setWarmTail (
            ConvolutionWarmTail::make (samples, responseLength, left.data(), right.data(), (int) cut, cut, &recent));
        state.impulseResponse.set (std::move (response));
        if (! playsOn)
            client->reset();
    }
};
} // namespace

// A band that joins inside a switch's take-over (the document assigned in part over several pieces of the switch's
// floor, its Send partly the old one) rings from its first piece with the room's tail of what was playing, at the Send
// as it stands, while the input is silent; once the switch is taken whole it plays what a band that joined in the same
// piece outside a take-over plays with the whole document's Send, sample for sample: over one piece and over several,
// and on, without starting again, where the take-over lasts past the ringing's catch-up. A room that plays on into a
// new room bound inside the take-over takes the new room up there, as one outside a take-over does. A band that waited
// for the whole document was exactly silent over the take-over's pieces where the room rings; a room that played on
// until the take-over's end kept the old room and the old Send for good where the take-over outlasted the catch-up.
TEST (ReverbFlexerModulation, ABandThatJoinsInsideATakeOverRingsOnAcrossItAtTheWholeDocumentsSend)
{
    struct Case
    {
        bool playsOn; // a room into another room, else a band that joins
        int pieces;   // of the take-over from the binding on
        float oldSend;
    };
    constexpr Case cases[] = { { false, 1, 1.0f }, { false, 4, 1.0f }, { false, 4, 0.5f }, { false, 10, 1.0f },
                               { true, 1, 1.0f },  { true, 4, 0.5f },  { true, 10, 1.0f } };
    constexpr int piece = JoiningBandRig::piece;
    constexpr std::int64_t joinAt = 20000 / piece * piece, playingFrom = joinAt - 8192;
    // The input falls silent shortly before the join; the response's ringing is cut a little earlier, so the ring holds
    // some of the input's last sound too.
    constexpr std::int64_t silentFrom = joinAt - 16, cut = joinAt - 64;
    constexpr int followed = 40;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (c.playsOn ? "plays on" : "joins") << ", " << c.pieces
                                         << " pieces of take-over, Send " << c.oldSend << " in it");
        JoiningBandRig outside, inside;
        float expected[2][piece], played[2][piece];
        std::int64_t at = 0;
        for (; at < joinAt; at += piece)
        {
            const bool inChain = c.playsOn && at >= playingFrom;
            if (inChain && at == playingFrom)
            {
                outside.joinWithoutRinging();
                inside.joinWithoutRinging();
            }
            outside.play (at, silentFrom, inChain, expected[0], expected[1]);
            inside.play (at, silentFrom, inChain, played[0], played[1]);
        }
        outside.bindRoomOfSwitch (cut, silentFrom, c.playsOn);
        inside.bindRoomOfSwitch (cut, silentFrom, c.playsOn);

        float largest = 0.0f;
        for (int k = 0; k < followed; ++k, at += piece)
        {
            const bool taking = k < c.pieces;
            inside.taking = taking;
            inside.send.setConstant (taking ? c.oldSend : 1.0f);
            outside.play (at, silentFrom, true, expected[0], expected[1]);
            inside.play (at, silentFrom, true, played[0], played[1]);
            const float gain = taking ? c.oldSend : 1.0f;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < piece; ++i)
                {
                    largest = std::max (largest, std::abs (expected[ch][i]));
                    ASSERT_NE (played[ch][i], 0.0f) << "piece " << k << ", sample " << i << ", channel " << ch;
                    ASSERT_NEAR (played[ch][i], gain * expected[ch][i], 1.0e-5f)
                        << "piece " << k << ", sample " << i << ", channel " << ch;
                }
        }
        EXPECT_GT (largest, 0.01f) << "the room rings over the silent input";
    }
}
