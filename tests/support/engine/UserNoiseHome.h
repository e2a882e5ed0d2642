#pragma once

#include "engine/KestrelonFilePathProvider.h"
#include "support/ScratchFolder.h"

#include <cstdlib>
#include <memory>

/** Points HOME at a fresh scratch folder for the life of the object, with the user noise folder in it, so that the
    user's noise files are the test's own. */
struct UserNoiseHome
{
    UserNoiseHome()
    {
        noises = juce::File (KestrelonFilePathProvider::userContentFolder ("Kestrelon 3 User Noises"));
        noises.createDirectory();
    }

    /** Writes `seconds` of a stereo 16-bit noise at 48 kHz, at a quarter of full scale; returns the path a band
        names it by (empty when it could not be written). */
    juce::String writeNoise (const juce::String& name, double seconds) const
    {
        const auto length = (int) (seconds * 48000.0);
        juce::AudioBuffer<float> samples (2, length);
        juce::Random random (84);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                samples.setSample (c, i, 0.25f * (random.nextFloat() * 2.0f - 1.0f));
        return writeSound (name, samples);
    }

    /** Writes the samples as a 16-bit file at 48 kHz; returns the path a band names it by (empty when it could not be
        written). */
    juce::String writeSound (const juce::String& name, const juce::AudioBuffer<float>& samples) const
    {
        std::unique_ptr<juce::OutputStream> stream (noises.getChildFile (name).createOutputStream().release());
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            stream != nullptr
                ? wav.createWriterFor (stream.get(), 48000.0, (unsigned int) samples.getNumChannels(), 16, {}, 0)
                : nullptr);
        if (writer == nullptr)
            return {};
        stream.release();
        writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
        return ":custom/" + name;
    }

    TestSupport::ScratchHome home{ "kestrelon-noise-home" };
    juce::File noises;
};
