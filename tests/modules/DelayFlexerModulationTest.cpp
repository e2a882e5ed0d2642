#include "modules/delay/DelayFlexerModulation.h"

#include "dsp/RingBuffer.h"
#include "dsp/TransportInputs.h"
#include "model/DelayFlexerState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr auto anyChange = StateUpdateContext::unspecified;

/** One Delay band on its own at 44.1 kHz and 120 BPM: flat lanes (send, volume 1; time 0.5), the feedback filters
    wide open, no feedback, no modulation, no offset. */
struct DelayBandRig
{
    ServiceProvider services;
    AudioNode root{ services };
    DelayFlexerBandState state;
    TransportInputs transport;
    StereoPort band, dry, pingPong;
    MonoPort send, volume, time, lowPass, highPass, delayTimes;
    std::unique_ptr<DelayFlexerModulation> client;

    explicit DelayBandRig (int centre = 15)
    {
        transport.sampleRate = 44100.0;
        transport.tempo = 120.0;
        send.setConstant (1.0f);
        volume.setConstant (1.0f);
        time.setConstant (0.5f);
        lowPass.setConstant (1.0f);
        highPass.setConstant (0.0f);
        state.delayTimeCenter.setValueIndex (centre, StateUpdateContext::make (anyChange));
        state.modulationIntensity.set (0.0f);
        state.feedback.set (0.0f);
        state.stereoOffset.set (0.5f);
        DelayFlexerModulation::Ports ports;
        ports.band = &band;
        ports.send = &send;
        ports.volume = &volume;
        ports.time = &time;
        ports.feedbackLp = &lowPass;
        ports.feedbackHp = &highPass;
        ports.delayTimes = &delayTimes;
        ports.dryScratch = &dry;
        ports.pingPongScratch = &pingPong;
        client = std::make_unique<DelayFlexerModulation> (&root, ports, state, transport);
    }

    /** Runs a left and a right input of `length` samples (missing samples are 0) and returns both outputs. */
    std::pair<std::vector<float>, std::vector<float>>
    run (const std::vector<float>& left, const std::vector<float>& right, std::size_t length)
    {
        std::vector<float> outL (length), outR (length);
        for (std::size_t start = 0; start < length; start += maxBlockSize)
        {
            const int n = (int) std::min<std::size_t> (maxBlockSize, length - start);
            for (int i = 0; i < n; ++i)
            {
                const auto k = start + (std::size_t) i;
                band.getChannel (0)[i] = k < left.size() ? left[k] : 0.0f;
                band.getChannel (1)[i] = k < right.size() ? right[k] : 0.0f;
            }
            band.setVarying (true);
            client->process (n);
            for (int i = 0; i < n; ++i)
            {
                outL[start + (std::size_t) i] = band.getChannel (0)[band.isVarying() ? i : 0];
                outR[start + (std::size_t) i] = band.getChannel (1)[band.isVarying() ? i : 0];
            }
        }
        return { outL, outR };
    }
};

std::vector<float> impulse (std::size_t at, float value = 1.0f)
{
    std::vector<float> v (at + 1, 0.0f);
    v[at] = value;
    return v;
}

/** The indices of the samples above a level. */
std::vector<std::size_t> peaks (const std::vector<float>& v, float level = 1e-3f)
{
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < v.size(); ++i)
        if (std::abs (v[i]) > level)
            found.push_back (i);
    return found;
}
} // namespace

TEST (DelayFlexerModulation, AWholeNoteAtOneHundredTwentyIsAnEchoOf88200Samples)
{
    // "4/4" at 120 BPM: 240 / 120 x 1 = 2 s; with intensity 0 the time lane has no effect and the delay is whole.
    DelayBandRig rig (15);
    rig.time.setConstant (0.9f);
    const auto [left, right] = rig.run (impulse (100), impulse (100), 88200 + 1024);
    EXPECT_EQ (peaks (left), std::vector<std::size_t> ({ 88300 }));
    EXPECT_EQ (peaks (right), std::vector<std::size_t> ({ 88300 }));
    EXPECT_FLOAT_EQ (left[88300], 1.0f);
}

TEST (DelayFlexerModulation, TheCentreLengthsFollowTheirTableAndOutOfRangeCountsAsAWholeNote)
{
    EXPECT_FLOAT_EQ (DelayFlexerModulation::centreLength (7), 3.0f / 16.0f);
    EXPECT_FLOAT_EQ (DelayFlexerModulation::centreLength (8), 1.0f / 6.0f);
    EXPECT_FLOAT_EQ (DelayFlexerModulation::centreLength (11), 3.0f / 8.0f);
    EXPECT_FLOAT_EQ (DelayFlexerModulation::centreLength (12), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ (DelayFlexerModulation::centreLength (19), 4.0f);
    EXPECT_FLOAT_EQ (DelayFlexerModulation::centreLength (20), 1.0f);
    EXPECT_FLOAT_EQ (DelayFlexerModulation::centreLength (-1), 1.0f);
}

TEST (DelayFlexerModulation, StereoOffsetLengthensOneSideUpToTwice)
{
    // "1/16" at 120 BPM: 0.125 s = 5,512.5 samples, read at 5,512; an offset of 1 doubles the whole-sample delay.
    struct Case
    {
        float offset;
        std::size_t left;
        std::size_t right;
    };
    for (const auto& c :
         { Case{ 0.5f, 5512, 5512 }, Case{ 0.0f, 11024, 5512 }, Case{ 1.0f, 5512, 11024 }, Case{ 0.25f, 8268, 5512 } })
    {
        SCOPED_TRACE (c.offset);
        DelayBandRig rig (4);
        rig.state.stereoOffset.set (c.offset);
        const auto [left, right] = rig.run (impulse (0), impulse (0), 12000);
        EXPECT_EQ (peaks (left), std::vector<std::size_t> ({ c.left }));
        EXPECT_EQ (peaks (right), std::vector<std::size_t> ({ c.right }));
    }
}

TEST (DelayFlexerModulation, PingPongEchoesStartOnTheRightAndCrossOver)
{
    // Without feedback only the right channel carries the (mono) echo.
    {
        DelayBandRig rig (4);
        rig.state.pingPong.set (true);
        const auto [left, right] = rig.run (impulse (0, 1.0f), impulse (0, 0.5f), 12000);
        EXPECT_TRUE (peaks (left).empty());
        EXPECT_EQ (peaks (right), std::vector<std::size_t> ({ 5512 }));
        EXPECT_FLOAT_EQ (right[5512], 0.75f);
    }
    // With feedback each further echo changes sides.
    {
        DelayBandRig rig (4);
        rig.state.pingPong.set (true);
        rig.state.feedback.set (0.5f);
        const auto [left, right] = rig.run (impulse (0), impulse (0), 3 * 5512 + 600);
        EXPECT_GT (std::abs (right[5512]), 0.5f);
        EXPECT_LT (std::abs (left[5512]), 1e-3f);
        float secondLeft = 0.0f, secondRight = 0.0f, thirdRight = 0.0f;
        for (std::size_t i = 2 * 5512 - 4; i < 2 * 5512 + 8; ++i)
        {
            secondLeft = std::max (secondLeft, std::abs (left[i]));
            secondRight = std::max (secondRight, std::abs (right[i]));
        }
        for (std::size_t i = 3 * 5512 - 4; i < 3 * 5512 + 12; ++i)
            thirdRight = std::max (thirdRight, std::abs (right[i]));
        EXPECT_GT (secondLeft, 0.2f);
        EXPECT_LT (secondRight, 1e-3f);
        EXPECT_GT (thirdRight, 0.05f);
    }
}

TEST (DelayFlexerModulation, FeedbackFiltersTheEchoOnlyWhenThereIsFeedback)
{
    // Feedback exactly 0: the echo is unfiltered, even with the low-pass at its lowest.
    DelayBandRig dry (4);
    dry.lowPass.setConstant (0.0f);
    const auto [unfiltered, unused] = dry.run (impulse (0), impulse (0), 6000);
    EXPECT_FLOAT_EQ (unfiltered[5512], 1.0f);

    // Any feedback runs the filters: a 20.6 Hz low-pass leaves a small smeared echo.
    DelayBandRig wet (4);
    wet.lowPass.setConstant (0.0f);
    wet.state.feedback.set (0.01f);
    const auto [filtered, unused2] = wet.run (impulse (0), impulse (0), 6000);
    EXPECT_LT (std::abs (filtered[5512]), 0.01f);
    EXPECT_GT (std::abs (filtered[5512]), 0.0f);

    // The one-pole gains follow 20.6 Hz x 2^(10 x value), clamped below a half of the rate.
    EXPECT_NEAR (DelayFlexerModulation::FeedbackClient::gainFor (0.0f, 44100.0),
                 std::tan (juce::MathConstants<float>::pi * 20.601722f / 44100.0f)
                     / (1.0f + std::tan (juce::MathConstants<float>::pi * 20.601722f / 44100.0f)),
                 1e-7f);
    const float top = std::tan (juce::MathConstants<float>::pi * 0.4999f);
    EXPECT_FLOAT_EQ (DelayFlexerModulation::FeedbackClient::gainFor (1.0f, 22050.0), top / (1.0f + top));
}

TEST (DelayFlexerModulation, SendVolumeAndTimeLanesShapeTheEcho)
{
    struct Case
    {
        float send;
        float volume;
        float intensity;
        float lane;
        std::size_t at;
        float level;
    };
    // "1/16" (5,512.5 samples): intensity 0.5 swings from 0.5x (lane 0) to 1.5x (lane 1) the centre.
    const Case cases[] = {
        { 0.5f, 1.0f, 0.0f, 0.5f, 5512, 0.5f }, { 1.0f, 0.25f, 0.0f, 0.5f, 5512, 0.25f },
        { 0.0f, 1.0f, 0.0f, 0.5f, 0, 0.0f },    { 1.0f, 1.0f, 0.5f, 0.0f, 2756, 1.0f },
        { 1.0f, 1.0f, 0.5f, 1.0f, 8268, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.send << " " << c.volume << " " << c.intensity << " " << c.lane);
        DelayBandRig rig (4);
        rig.send.setConstant (c.send);
        rig.volume.setConstant (c.volume);
        rig.time.setConstant (c.lane);
        rig.state.modulationIntensity.set (c.intensity);
        const auto [left, right] = rig.run (impulse (0), impulse (0), 9000);
        if (c.level == 0.0f)
        {
            EXPECT_TRUE (peaks (left).empty());
            continue;
        }
        EXPECT_EQ (peaks (left), std::vector<std::size_t> ({ c.at }));
        EXPECT_NEAR (left[c.at], c.level, 1e-6f);
    }
}

TEST (DelayFlexerModulation, ResetForgetsTheLineAndDelaysBeyondTheRingAreSilent)
{
    DelayBandRig rig (4);
    rig.run (impulse (0), impulse (0), 1024);
    EXPECT_TRUE (rig.client->getDelay().hasTail());
    rig.client->reset();
    EXPECT_FALSE (rig.client->getDelay().hasTail());
    const auto [left, right] = rig.run ({}, {}, 6000);
    EXPECT_TRUE (peaks (left).empty()) << "the echo from before the reset is gone";

    // "16/4" at 1 BPM: 960 s, far beyond the ring's 2,096,640 samples.
    DelayBandRig far (19);
    far.transport.tempo = 1.0;
    const auto [farLeft, farRight] = far.run (std::vector<float> (2048, 1.0f), std::vector<float> (2048, 1.0f), 2048);
    EXPECT_TRUE (peaks (farLeft).empty());
}
