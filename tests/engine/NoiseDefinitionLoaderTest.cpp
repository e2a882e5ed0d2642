#include "engine/NoiseDefinitionLoader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
/** A reader over float channels held in memory, declaring whatever bit depth and rate a case needs. */
class MemoryFloatReader : public juce::AudioFormatReader
{
public:
    MemoryFloatReader (std::vector<std::vector<float>> channels, double rate, unsigned bits)
        : juce::AudioFormatReader (nullptr, "memory")
        , m_channels (std::move (channels))
    {
        sampleRate = rate;
        bitsPerSample = bits;
        numChannels = (unsigned) m_channels.size();
        lengthInSamples = m_channels.empty() ? 0 : (juce::int64) m_channels[0].size();
        usesFloatingPointData = true;
    }

    bool readSamples (int* const* dest, int numDest, int destOffset, juce::int64 start, int numSamples) override
    {
        for (int c = 0; c < numDest; ++c)
        {
            if (dest[c] == nullptr)
                continue;
            auto* out = reinterpret_cast<float*> (dest[c]) + destOffset;
            for (int i = 0; i < numSamples; ++i)
            {
                const auto index = start + i;
                out[i] = (c < (int) m_channels.size() && index < (juce::int64) m_channels[(size_t) c].size())
                             ? m_channels[(size_t) c][(size_t) index]
                             : 0.0f;
            }
        }
        return true;
    }

private:
    std::vector<std::vector<float>> m_channels;
};

std::vector<int> samplesOf (const NoiseFlexerNoiseDefinition& definition, int channel)
{
    const auto& ch = definition.getSamples()->channels[(size_t) channel];
    return std::vector<int> (ch.samples.data(), ch.samples.data() + ch.length);
}

/** The dither values in order, from their definition: r1 one step on from the state, the state two steps on. */
std::vector<float> ditherSequence (int count)
{
    std::vector<float> values;
    std::uint64_t state = 0;
    for (int i = 0; i < count; ++i)
    {
        const auto r1 = (state * 214013u + 2531011u) % 4294967296ull;
        state = (r1 * 214013u + 2531011u) % 4294967296ull;
        const auto asSigned = [] (std::uint64_t v) { return (float) (std::int32_t) (std::uint32_t) v; };
        values.push_back ((asSigned (r1) * std::ldexp (1.0f, -31) + asSigned (state) * std::ldexp (1.0f, -31)) * 0.25f
                          + 0.5f);
    }
    return values;
}
} // namespace

TEST (NoiseDefinitionLoader, GeneratedNamesNeedNoFile)
{
    struct Case
    {
        const char* path;
        int kind;
    };
    for (const auto& c : { Case{ "1 NOISE/1 Basic/1 White Noise 110.generated", 1 },
                           Case{ "1 NOISE/1 Basic/0 Off 0.generated", 0 },
                           Case{ "2 COLOURED/Pink 3.generated", 0 } })
    {
        SCOPED_TRACE (c.path);
        const auto definition = NoiseDefinitionLoader::load (c.path, juce::File(), {});
        ASSERT_NE (definition, nullptr);
        EXPECT_TRUE (definition->isGenerated());
        EXPECT_EQ (definition->getGeneratedKind(), c.kind);
        EXPECT_TRUE (definition->basic);
    }
}

TEST (NoiseDefinitionLoader, SixteenBitSamplesAreScaledWithoutDither)
{
    MemoryFloatReader reader ({ { 0.5f, -0.5f, 0.25f, 1.0f / 32768.0f, 0.0f } }, 44100.0, 16);
    const auto definition = NoiseDefinitionLoader::decode (reader, false);
    ASSERT_NE (definition, nullptr);
    const auto* samples = definition->getSamples();
    ASSERT_NE (samples, nullptr);
    EXPECT_EQ (samples->channels.size(), 1u);
    EXPECT_FLOAT_EQ (samples->gain, 1.0f);
    EXPECT_EQ (samples->sampleRate, 44100.0);
    // trunc (x * 32767): 16383.5 -> 16383, 8191.75 -> 8191, 0.99997 -> 0.
    EXPECT_EQ (samplesOf (*definition, 0), (std::vector<int>{ 16383, -16383, 8191, 0, 0 }));
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (samples->channels[0].samples.data()) % 16, 0u);
}

TEST (NoiseDefinitionLoader, WideSamplesUseTheFullRangeWithDitherContinuingAcrossChannels)
{
    const std::vector<float> left{ 0.5f, 0.25f, -0.5f, 0.0f };
    const std::vector<float> right{ 0.125f, -0.25f, 0.0f, 0.375f };
    MemoryFloatReader reader ({ left, right }, 48000.0, 24);
    const auto definition = NoiseDefinitionLoader::decode (reader, true);
    ASSERT_NE (definition, nullptr);
    EXPECT_FLOAT_EQ (definition->getSamples()->gain, 0.5f);
    EXPECT_TRUE (definition->basic);

    const auto dither = ditherSequence (8);
    std::vector<int> expectedLeft, expectedRight;
    for (size_t i = 0; i < 4; ++i)
    {
        expectedLeft.push_back ((int) std::trunc (left[i] * 2.0f * 32767.0f - dither[i]));
        expectedRight.push_back ((int) std::trunc (right[i] * 2.0f * 32767.0f - dither[i + 4]));
    }
    EXPECT_EQ (samplesOf (*definition, 0), expectedLeft);
    EXPECT_EQ (samplesOf (*definition, 1), expectedRight);
    EXPECT_GE (std::abs (samplesOf (*definition, 0)[0]), 32766); // the peak reaches full scale

    // Decoding again gives the same samples: the dither restarts for every file.
    const auto again = NoiseDefinitionLoader::decode (reader, true);
    EXPECT_EQ (samplesOf (*again, 0), expectedLeft);
    EXPECT_EQ (samplesOf (*again, 1), expectedRight);
}

TEST (NoiseDefinitionLoader, NonFiniteSamplesBecomeSilenceAndDoNotSetThePeak)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    MemoryFloatReader reader ({ { nan, 0.25f, inf, -inf } }, 44100.0, 32);
    const auto definition = NoiseDefinitionLoader::decode (reader, false);
    ASSERT_NE (definition, nullptr);
    EXPECT_FLOAT_EQ (definition->getSamples()->gain, 0.25f);
    const auto samples = samplesOf (*definition, 0);
    const auto dither = ditherSequence (4);
    EXPECT_EQ (samples[0], (int) std::trunc (0.0f - dither[0]));
    EXPECT_EQ (samples[1], (int) std::trunc (32767.0f - dither[1]));
    EXPECT_EQ (samples[2], (int) std::trunc (0.0f - dither[2]));
    EXPECT_EQ (samples[3], (int) std::trunc (0.0f - dither[3]));
}

TEST (NoiseDefinitionLoader, ReadersOutsideTheLimitsAreRefused)
{
    struct Case
    {
        const char* name;
        int channels, length;
        double rate;
        bool accepted;
        size_t keptChannels;
    };
    for (const auto& c : { Case{ "96 kHz", 1, 16, 96000.0, true, 1 },
                           Case{ "192 kHz", 2, 16, 192000.0, true, 2 },
                           Case{ "384 kHz", 1, 16, 384000.0, false, 0 },
                           Case{ "one sample", 1, 1, 44100.0, false, 0 },
                           Case{ "no channel", 0, 0, 44100.0, false, 0 },
                           Case{ "six channels", 6, 16, 44100.0, true, 2 } })
    {
        SCOPED_TRACE (c.name);
        std::vector<std::vector<float>> channels ((size_t) c.channels, std::vector<float> ((size_t) c.length, 0.1f));
        MemoryFloatReader reader (channels, c.rate, 16);
        const auto definition = NoiseDefinitionLoader::decode (reader, false);
        EXPECT_EQ (definition != nullptr, c.accepted);
        if (definition != nullptr)
            EXPECT_EQ (definition->getSamples()->channels.size(), c.keptChannels);
    }
}

TEST (NoiseDefinitionLoader, LoadsUserAndDownloadedFilesAndRefusesDamagedOnes)
{
    juce::TemporaryFile temporary (".wav");
    const auto file = temporary.getFile();
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        juce::AudioBuffer<float> buffer (1, 4);
        buffer.setSample (0, 0, 0.5f);
        buffer.setSample (0, 1, -0.25f);
        buffer.setSample (0, 2, 0.0f);
        buffer.setSample (0, 3, 0.125f);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, 4));
    }

    int transformed = 0;
    const StreamCryptFactory::Transform counting = [&transformed] (std::unique_ptr<juce::InputStream> in)
    {
        ++transformed;
        return StreamCryptFactory().createTransform() (std::move (in));
    };

    const auto user = NoiseDefinitionLoader::load (":custom/Rain.wav", file, {});
    const auto downloaded = NoiseDefinitionLoader::load ("1 NOISE/1 Basic/2 Rain 4.wav", file, counting);
    for (const auto& definition : { user, downloaded })
    {
        ASSERT_NE (definition, nullptr);
        EXPECT_EQ (samplesOf (*definition, 0), (std::vector<int>{ 16383, -8191, 0, 4095 }));
    }
    EXPECT_FALSE (user->basic);
    EXPECT_TRUE (downloaded->basic);
    EXPECT_EQ (transformed, 1);

    // Samples cut short (a download that stopped two samples early): no definition, rather than silence for the rest.
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize() - 4));
    EXPECT_EQ (NoiseDefinitionLoader::load (":custom/Rain.wav", file, {}), nullptr);
    EXPECT_EQ (NoiseDefinitionLoader::load ("1 NOISE/x.wav", file, counting), nullptr);

    // A damaged file (a header cut short) and a missing one give no definition and no crash.
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), 20));
    EXPECT_EQ (NoiseDefinitionLoader::load (":custom/Rain.wav", file, {}), nullptr);
    EXPECT_EQ (NoiseDefinitionLoader::load ("1 NOISE/x.wav", file, counting), nullptr);
    EXPECT_EQ (NoiseDefinitionLoader::load (":custom/none.wav", file.getSiblingFile ("none.wav"), {}), nullptr);
}
