#pragma once

#include "core/ServiceProvider.h"
#include "dsp/AudioClient.h"
#include "dsp/MultibandDryWetKestrelon.h"
#include "dsp/TransportInputs.h"
#include "model/BandSplitState.h"
#include "model/ModuleDefs.h"
#include "state/FloatState.h"
#include "state/IntBasedState.h"

#include <array>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

/** A band client that scales its band by a gain, optionally delays it by a fixed latency, and counts its runs. */
class GainBandClient final : public AudioClient
{
public:
    GainBandClient (const AudioNode* parent, StereoPort& band, float gain, int latency = 0)
        : AudioClient (parent, Ports{ &band })
        , m_gain (gain)
        , m_latency (latency)
        , m_history (2 * (std::size_t) (latency + 1), 0.0f)
    {
    }

    void process (int numSamples) noexcept override
    {
        ++runs;
        auto& port = *m_ports.audio;
        if (m_latency > 0)
            port.expand (numSamples);
        for (int c = 0; c < 2; ++c)
        {
            float* samples = port.getChannel (c);
            const int count = port.isVarying() ? numSamples : 1;
            for (int i = 0; i < count; ++i)
            {
                float x = samples[i] * m_gain;
                if (m_latency > 0)
                {
                    auto* line = m_history.data() + c * (m_latency + 1);
                    line[m_write[c]] = x;
                    m_write[c] = (m_write[c] + 1) % (m_latency + 1);
                    x = line[m_write[c]];
                }
                samples[i] = x;
            }
        }
    }

    void reset() noexcept override { ++resets; }
    bool hasLatency() const noexcept override { return m_latency > 0; }
    int getMaxLatency() const noexcept override { return m_latency; }
    int getLatency() const noexcept override { return m_latency; }

    int runs = 0;
    int resets = 0;

private:
    float m_gain;
    int m_latency;
    std::vector<float> m_history;
    int m_write[2]{};
};

/** A module's band chain at 48 kHz over plain state leaves and ports that a test sets directly: splits at 0.3 and
    0.7 (on), both slopes 6 dB, mix 1 on every band, master mix 1, band clients of gain 1. */
struct BandChainTestRig
{
    ServiceProvider services;
    AudioNode root{ services };
    TransportInputs transport;

    FloatState lowState{ 0.3f }, highState{ 0.7f };
    EnumState<CrossoverFilterSlope> lowSlope{ CrossoverFilterSlope::dB6 }, highSlope{ CrossoverFilterSlope::dB6 };
    EnumState<Defs::Band> selectedBand{ Defs::Band::mid };
    BoolState solo{ false };
    MonoPort lowPosition, highPosition, masterMix;
    std::array<MonoPort, 3> mix;
    StereoPort audio, side;
    std::array<StereoPort, 3> bands;
    std::array<float, 3> gains{ 1.0f, 1.0f, 1.0f };
    int latency = 0;

    std::array<std::unique_ptr<GainBandClient>, 3> clients;
    std::unique_ptr<MultibandDryWetKestrelon> chain;

    BandChainTestRig()
    {
        transport.sampleRate = 48000.0;
        lowPosition.setConstant (0.3f);
        highPosition.setConstant (0.7f);
        masterMix.setConstant (1.0f);
        for (auto& m : mix)
            m.setConstant (1.0f);
    }

    /** Sets a split (state and port) to a constant position. */
    void setSplits (float low, float high)
    {
        lowState.set (low);
        highState.set (high);
        lowPosition.setConstant (low);
        highPosition.setConstant (high);
    }

    MultibandDryWetKestrelon::Ports ports()
    {
        MultibandDryWetKestrelon::Ports p;
        p.lowFrequency = { &lowPosition, &lowState };
        p.lowSlope = &lowSlope;
        p.highFrequency = { &highPosition, &highState };
        p.highSlope = &highSlope;
        p.selectedBand = &selectedBand;
        p.soloSelectedBand = &solo;
        for (int b = 0; b < 3; ++b)
            p.mix[(std::size_t) b] = &mix[(std::size_t) b];
        p.mixScale = &masterMix;
        p.audio = &audio;
        p.scopeSidePort = &side;
        p.bands = bands.data();
        return p;
    }

    /** Builds the chain with the current gains and latency. */
    MultibandDryWetKestrelon&
    build (DryWet::Mode mode = DryWet::Mode::linear, bool splitAfter = false, bool runsWhenDry = true)
    {
        chain.reset();
        for (int b = 0; b < 3; ++b)
            clients[(std::size_t) b] =
                std::make_unique<GainBandClient> (&root, bands[(std::size_t) b], gains[(std::size_t) b], latency);
        chain = std::make_unique<MultibandDryWetKestrelon> (
            &root,
            transport,
            ports(),
            [this] (int b) -> AudioClient& { return *clients[(std::size_t) b]; },
            mode,
            runsWhenDry,
            splitAfter);
        return *chain;
    }

    /** Runs the chain over a stereo signal (the same on both channels) in chunks of `chunk`; returns the left output.
     */
    std::vector<float> run (const std::vector<float>& input, int chunk = 512)
    {
        std::vector<float> output (input.size());
        for (std::size_t start = 0; start < input.size(); start += (std::size_t) chunk)
        {
            const int n = (int) std::min<std::size_t> ((std::size_t) chunk, input.size() - start);
            for (int i = 0; i < n; ++i)
                audio.getChannel (0)[i] = audio.getChannel (1)[i] = input[start + (std::size_t) i];
            audio.setVarying (true);
            chain->process (n);
            for (int i = 0; i < n; ++i)
                output[start + (std::size_t) i] = audio.isVarying() ? audio.getChannel (0)[i] : audio.getChannel (0)[0];
        }
        return output;
    }
};

/** A repeatable white noise in -1..1. */
inline std::vector<float> bandChainNoise (std::size_t length, unsigned seed = 1)
{
    std::vector<float> noise (length);
    for (auto& x : noise)
    {
        seed = seed * 1664525u + 1013904223u;
        x = (float) ((seed >> 8) & 0xffff) / 32768.0f - 1.0f;
    }
    return noise;
}

/** Magnitude in dB of an impulse response at a frequency. */
inline double magnitudeDb (const std::vector<float>& response, double frequency, double sampleRate)
{
    std::complex<double> sum;
    const double w = -2.0 * juce::MathConstants<double>::pi * frequency / sampleRate;
    for (std::size_t n = 0; n < response.size(); ++n)
        sum += (double) response[n] * std::polar (1.0, w * (double) n);
    return 20.0 * std::log10 (std::abs (sum));
}
