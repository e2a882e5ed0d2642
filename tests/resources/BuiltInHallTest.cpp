#include "engine/ImpulseResponseSource.h"
#include "model/ReverbFlexerState.h"
#include "resources/Resources.h"
#include "support/engine/ModuleTestHelpers.h"
#include "support/engine/ProductTestInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
std::unique_ptr<juce::AudioFormatReader> readHall()
{
    juce::WavAudioFormat wav;
    const auto& hall = Resources::ir_standard_hall_1_wav;
    return std::unique_ptr<juce::AudioFormatReader> (
        wav.createReaderFor (new juce::MemoryInputStream (hall.data, (size_t) hall.size, false), true));
}

/** Seconds the backward-integrated energy of `samples` takes to fall from -5 dB to -35 dB, times two: the
    reverberation time (T30) of the response. */
double reverberationTime (const float* samples, int length, double sampleRate)
{
    std::vector<double> remaining ((size_t) length + 1, 0.0);
    for (int i = length - 1; i >= 0; --i)
        remaining[(size_t) i] = remaining[(size_t) i + 1] + (double) samples[i] * samples[i];
    const auto level = [&] (int i) { return 10.0 * std::log10 (remaining[(size_t) i] / remaining[0]); };
    int from = 0;
    while (from < length && level (from) > -5.0)
        ++from;
    int to = from;
    while (to < length && level (to) > -35.0)
        ++to;
    return 2.0 * (to - from) / sampleRate;
}
} // namespace

TEST (BuiltInHall, IsAStereoHallThatDecaysNaturally)
{
    const auto reader = readHall();
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_DOUBLE_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->lengthInSamples, 220962);

    const int length = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> hall (2, length);
    ASSERT_TRUE (reader->read (&hall, 0, length, 0, true, true));

    // Peak at -1 dBFS; the first 10 ms hold no direct sound (only dither).
    const float peak = std::max (hall.getMagnitude (0, 0, length), hall.getMagnitude (1, 0, length));
    EXPECT_NEAR (juce::Decibels::gainToDecibels (peak), -1.0f, 0.1f);
    EXPECT_LT (hall.getMagnitude (0, 441), 1.0e-4f);

    // A concert hall: a reverberation time of about two seconds in each ear.
    for (int c = 0; c < 2; ++c)
    {
        const auto t30 = reverberationTime (hall.getReadPointer (c), length, 44100.0);
        EXPECT_GT (t30, 1.5) << c;
        EXPECT_LT (t30, 2.6) << c;
    }

    // The ears hear different reflections: the late field is close to uncorrelated.
    double lr = 0.0, ll = 0.0, rr = 0.0;
    for (int i = 4410; i < 44100; ++i)
    {
        const double l = hall.getSample (0, i), r = hall.getSample (1, i);
        lr += l * r;
        ll += l * l;
        rr += r * r;
    }
    EXPECT_LT (std::abs (lr / std::sqrt (ll * rr)), 0.2);

    // Highs die sooner than lows: the tail darkens. Energy above and below 2 kHz, early and late.
    const auto bandEnergy = [&] (int start, bool highs)
    {
        juce::IIRFilter filter;
        filter.setCoefficients (highs ? juce::IIRCoefficients::makeHighPass (44100.0, 2000.0)
                                      : juce::IIRCoefficients::makeLowPass (44100.0, 2000.0));
        double energy = 0.0;
        for (int i = start - 4410; i < start + 22050; ++i)
        {
            const auto y = filter.processSingleSampleRaw (hall.getSample (0, i));
            if (i >= start)
                energy += (double) y * y;
        }
        return energy;
    };
    const double early = bandEnergy (8820, true) / bandEnergy (8820, false);
    const double late = bandEnergy (44100, true) / bandEnergy (44100, false);
    EXPECT_LT (late, 0.5 * early);
}

TEST (BuiltInHall, TheReverbModuleSoundsWithItWhenNoUserFilesExist)
{
    // A home without any library or user folder.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("kestrelon-hall-home", "", false);
    ASSERT_TRUE (home.createDirectory());
    const juce::String previousHome (std::getenv ("HOME"));
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    {
        ProductTestInstance instance;
        ModuleTestHelpers::showAlone (instance, ReverbFlexerId, 0.0f, 1.0f);
        for (auto* state : { &instance.message(), &instance.audio() })
        {
            auto& band = *state->reverb.getBand (Defs::Band::mid);
            band.mix.set (1.0f);
            for (auto* section : { &band.send, &band.volume })
            {
                section->lfo.smoothing.set (0.0f);
                section->lfo.wave.setPointValues ({ { 0, 1.0f, WavePoint::soft } });
            }
        }
        instance.message()
            .reverb.getBand (Defs::Band::mid)
            ->impulseResponseFile.set (ImpulseResponseSourceFunction::standardHallName,
                                       StateUpdateContext::make (StateUpdateContext::userEdit));

        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, 512);
        bool loaded = false;
        for (int attempt = 0; attempt < 3000 && ! loaded; ++attempt)
        {
            buffer.clear();
            instance.processor->processBlock (buffer, midi);
            auto& band = *instance.audio().reverb.getBand (Defs::Band::mid);
            loaded = band.impulseResponse.hasValue() && band.delayBuffer.hasValue();
            if (! loaded)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        ASSERT_TRUE (loaded) << "the built-in hall reaches the audio side";

        // One click in, 1.5 s out at 48 kHz: the hall rings and dies away.
        const int length = 72000;
        std::vector<float> out ((size_t) length);
        for (int done = 0; done < length; done += 512)
        {
            buffer.clear();
            if (done == 0)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, 0, 1.0f);
            instance.processor->processBlock (buffer, midi);
            for (int i = 0; i < 512 && done + i < length; ++i)
                out[(size_t) (done + i)] = buffer.getSample (0, i);
        }
        const auto rms = [&] (double fromSeconds, double toSeconds)
        {
            double sum = 0.0;
            const int from = (int) (fromSeconds * 48000.0), to = (int) (toSeconds * 48000.0);
            for (int i = from; i < to; ++i)
                sum += (double) out[(size_t) i] * out[(size_t) i];
            return std::sqrt (sum / (to - from));
        };
        const double early = rms (0.05, 0.25);
        const double late = rms (1.0, 1.4);
        EXPECT_GT (early, 1.0e-3) << "the hall sounds";
        EXPECT_GT (late, 0.0) << "and still rings after a second";
        EXPECT_LT (juce::Decibels::gainToDecibels (late / early), -20.0) << "while dying away";
    }

    setenv ("HOME", previousHome.toRawUTF8(), 1);
    home.deleteRecursively();
}
