#include "modules/noise/NoiseBandGroup.h"
#include "engine/AudioMath.h"
#include "model/NoiseFlexerState.h"
#include "modules/noise/NoiseFlexerModulation.h"
#include "modules/noise/NoisePositionProvider.h"

#include "dsp/DspTestRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>

namespace
{
struct StandingPosition final : NoisePositionProvider
{
    std::int64_t getPlaybackPosition() const noexcept override { return 0; }
    std::uint32_t getRandomSeed() const noexcept override { return 1; }
};

/** The Noise module's three band clients over their own ports, playing white noise at 48 kHz with the transport
    running; band b takes its high-pass setting from `hp` and is stereo where `stereo` says. */
struct NoiseBands
{
    NoiseBands (const std::array<float, 3>& hp, const std::array<bool, 3>& stereo)
    {
        audioMath.setSampleRate (512, 48000.0);
        juce::AudioPlayHead::PositionInfo host;
        host.setIsPlaying (true);
        host.setBpm (120.0);
        host.setPpqPosition (0.0);
        host.setTimeInSamples (0);
        audioMath.syncToHost (host, 512);

        const auto white = std::make_shared<NoiseFlexerNoiseDefinition>();
        white->source = NoiseFlexerNoiseDefinition::generatedWhite;
        white->basic = true;
        for (int b = 0; b < 3; ++b)
        {
            auto& bandState = *state.getBand (static_cast<Defs::Band> (b));
            bandState.noiseDefinition.set (white);
            bandState.isMono.set (! stereo[(size_t) b]);
            auto& ports = bandPorts[(size_t) b];
            ports.volume.setConstant (0.7f);
            ports.pitch.setConstant (0.5f);
            ports.gain.setConstant (0.8f);
            ports.hp.setConstant (hp[(size_t) b]);
            ports.lp.setConstant (1.0f);
            NoiseFlexerModulation::BandPorts p;
            p.signal = &ports.signal;
            p.volume = &ports.volume;
            p.pitch = &ports.pitch;
            p.gain = &ports.gain;
            p.hpCutoff = &ports.hp;
            p.lpCutoff = &ports.lp;
            clients[(size_t) b] =
                std::make_unique<NoiseFlexerModulation> (testRoot(), p, bandState, audioMath, position);
            clients[(size_t) b]->seed ((std::uint32_t) (1000 + 77 * b));
        }
    }

    struct Ports
    {
        StereoPort signal;
        MonoPort volume, pitch, gain, hp, lp;
    };

    ServiceProvider services;
    AudioMath audioMath{ services };
    StandingPosition position;
    NoiseFlexerState state{ nullptr };
    std::array<Ports, 3> bandPorts;
    std::array<std::unique_ptr<NoiseFlexerModulation>, 3> clients;
};
} // namespace

TEST (NoiseBandGroup, BandsSteppedTogetherGetExactlyWhatTheirOwnCallsGive)
{
    // Bands run alone and as a group (the first member's call runs every member, the later calls take their blocks):
    // each band's samples match bit for bit over blocks of several lengths, whether its high-pass joins the shared
    // pass (mono, unblended) or runs on its own (blended, or stereo), whether its white-noise clock is another
    // band's (the same phase) or its own (the high band ahead by a few samples), and for every pair of members.
    struct Case
    {
        std::array<float, 3> hp;
        std::array<bool, 3> stereo;
        std::array<bool, 3> members;
        bool highBandAhead;
    };
    const Case cases[] = {
        { { 0.254f, 0.3f, 0.2f }, { false, false, false }, { true, true, true }, false },
        { { 0.254f, 0.254f, 0.005f }, { false, true, false }, { true, true, true }, false },
        { { 0.254f, 0.254f, 0.254f }, { false, false, false }, { false, true, true }, false },
        { { 0.254f, 0.0f, 0.254f }, { false, false, false }, { true, false, true }, false },
        { { 0.254f, 0.254f, 0.254f }, { false, false, false }, { true, true, true }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "members " << c.members[0] << c.members[1] << c.members[2] << ", hp "
                                         << c.hp[0] << " " << c.hp[1] << " " << c.hp[2] << ", ahead "
                                         << c.highBandAhead);
        NoiseBands alone (c.hp, c.stereo), grouped (c.hp, c.stereo);
        NoiseBandGroup group ({ grouped.clients[0].get(), grouped.clients[1].get(), grouped.clients[2].get() });
        BandGroupChoice choice;
        choice.members = c.members;
        choice.count = (int) std::count (c.members.begin(), c.members.end(), true);
        choice.type = 1;

        if (c.highBandAhead)
            for (auto* bands : { &alone, &grouped })
            {
                bands->bandPorts[2].signal.setConstant (0.0f);
                bands->clients[2]->process (5);
            }

        juce::Random random (5);
        for (int count : { 512, 100, 37, 512 })
        {
            for (int b = 0; b < 3; ++b)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < count; ++i)
                    {
                        const float x = random.nextFloat() - 0.5f;
                        alone.bandPorts[(size_t) b].signal.getChannel (ch)[i] = x;
                        grouped.bandPorts[(size_t) b].signal.getChannel (ch)[i] = x;
                    }
                alone.bandPorts[(size_t) b].signal.setVarying (true);
                grouped.bandPorts[(size_t) b].signal.setVarying (true);
            }
            group.arm (choice);
            for (int b = 0; b < 3; ++b)
            {
                alone.clients[(size_t) b]->process (count);
                grouped.clients[(size_t) b]->process (count);
            }
            group.clear();
            for (int b = 0; b < 3; ++b)
            {
                const auto& expected = alone.bandPorts[(size_t) b].signal;
                const auto& actual = grouped.bandPorts[(size_t) b].signal;
                ASSERT_NE (alone.clients[(size_t) b]->getNoise().getChannel (0)[count / 2], 0.0f) << "band " << b;
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < count; ++i)
                        ASSERT_EQ (actual.getChannel (ch)[i], expected.getChannel (ch)[i])
                            << "band " << b << " channel " << ch << " at " << i << " of " << count;
            }
        }
    }
}

TEST (NoiseFlexerModulation, TheNoiseStaysWithinWhatItsFiltersCanMakeOfItsDrawWhateverTheSeed)
{
    // White noise at full gain through a band's high-pass near the bottom of its range, one second from each of 300
    // seeds at 48 kHz: no sample passes four standard deviations of the noise, through its gain, the largest lift of
    // the cubic read between the 44.1 kHz values (its weights at the half-way point: 1/16 + 9/16 + 9/16 + 1/16) and the
    // largest lift of the high-pass, the bound a design holds its level by; the noise keeps its level all the same.
    constexpr float hp = 0.1f;
    NoiseBands bands ({ 0.0f, hp, 0.0f }, { true, true, true });
    auto& ports = bands.bandPorts[1];
    ports.volume.setConstant (1.0f);
    ports.gain.setConstant (1.0f);
    const double bound = 4.0 * GaussianNoiseGenerator::sigma * NoiseFlexerModulation::gainFactor (1.0f) * 1.25
                         * NoiseFlexerModulation::largestFilterGain (1.0f, hp, 48000.0);
    float loudest = 0.0f;
    double sum = 0.0;
    std::int64_t count = 0;
    for (std::uint32_t seed = 1; seed <= 300; ++seed)
    {
        bands.clients[1]->seed (seed * 14741u);
        for (int block = 0; block < 48000 / 512; ++block)
        {
            ports.signal.setConstant (0.0f);
            bands.clients[1]->process (512);
            if (! ports.signal.isVarying())
                continue;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                {
                    const float value = ports.signal.getChannel (c)[i];
                    loudest = std::max (loudest, std::abs (value));
                    sum += (double) value * value;
                    ++count;
                }
        }
    }
    ASSERT_GT (count, 1000000);
    const double rms = std::sqrt (sum / (double) count);
    std::printf ("loudest %.3f of a bound of %.3f; RMS %.4f\n", loudest, bound, rms);
    EXPECT_LE (loudest, bound);
    // Made at 44.1 kHz and interpolated, the noise loses a little of its level at 48 kHz, never much.
    EXPECT_GT (rms, 0.8 * GaussianNoiseGenerator::sigma * NoiseFlexerModulation::gainFactor (1.0f));
}

TEST (NoiseFlexerModulation, LargestFilterGainIsThePeakLiftOfTheBandsFilters)
{
    // Open filters pass a peak as it is, and so does a low-pass alone (its impulse response never goes below zero and
    // sums to 1). Two one-pole high-pass stages well below the rate lift a peak as far as their analogue response
    // h = d - 2a e^(-at) + a^2 t e^(-at) does: the sum of its magnitudes is 1 + (1 + e^-2) + e^-2 = 2 + 2 e^-2.
    const double twoStageHighPass = 2.0 + 2.0 * std::exp (-2.0);
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        EXPECT_DOUBLE_EQ (NoiseFlexerModulation::largestFilterGain (1.0f, 0.0f, rate), 1.0);
        EXPECT_NEAR (NoiseFlexerModulation::largestFilterGain (0.6f, 0.0f, rate), 1.0, 1.0e-4);
        // The sampled stages come as close as their cut-off lies below the rate (41 Hz and 168 Hz here).
        EXPECT_NEAR (NoiseFlexerModulation::largestFilterGain (1.0f, 0.1f, rate), twoStageHighPass, 0.015);
        EXPECT_NEAR (NoiseFlexerModulation::largestFilterGain (1.0f, 0.3f, rate), twoStageHighPass, 0.05);
    }
}
