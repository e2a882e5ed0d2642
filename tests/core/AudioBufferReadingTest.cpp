#include "core/AudioBufferReading.h"
#include "core/PenShape.h"

#include <gtest/gtest.h>

namespace
{
/** A reader over samples held in memory, with a header that may claim anything. */
class MemoryReader : public juce::AudioFormatReader
{
public:
    MemoryReader (std::vector<std::vector<float>> channels, double rate)
        : juce::AudioFormatReader (nullptr, "memory")
        , m_channels (std::move (channels))
    {
        sampleRate = rate;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        numChannels = (unsigned int)m_channels.size();
        lengthInSamples = m_channels.empty() ? 0 : (juce::int64)m_channels[0].size();
    }

    bool readSamples (int* const* destChannels,
                      int numDestChannels,
                      int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile,
                      int numSamples) override
    {
        for (int c = 0; c < numDestChannels; ++c)
        {
            if (destChannels[c] == nullptr)
                continue;

            auto* dest = reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer;
            for (int i = 0; i < numSamples; ++i)
            {
                const auto index = (size_t)(startSampleInFile + i);
                dest[i] = c < (int)m_channels.size() && index < m_channels[(size_t)c].size()
                              ? m_channels[(size_t)c][index]
                              : 0.0f;
            }
        }
        return true;
    }

    std::vector<std::vector<float>> m_channels;
};

std::vector<float> impulseAt (int length, std::initializer_list<int> positions, float value = 0.5f)
{
    std::vector<float> samples ((size_t)length, 0.0f);
    for (auto p : positions)
        samples[(size_t)p] = value;
    return samples;
}
} // namespace

TEST (ReadAudioToBuffer, MissingReaderLeavesBufferAndRateUntouched)
{
    juce::AudioBuffer<float> buffer (1, 7);
    double rate = 123.0;
    EXPECT_FALSE (readAudioToBuffer (nullptr, buffer, true, &rate));
    EXPECT_EQ (buffer.getNumSamples(), 7);
    EXPECT_EQ (rate, 123.0);
}

TEST (ReadAudioToBuffer, ReadsEveryChannelAndTheSampleRate)
{
    MemoryReader reader ({ impulseAt (8, { 1 }), impulseAt (8, { 6 }, -0.25f) }, 48000.0);
    juce::AudioBuffer<float> buffer;
    double rate = 0.0;

    ASSERT_TRUE (readAudioToBuffer (&reader, buffer, false, &rate));
    EXPECT_EQ (buffer.getNumChannels(), 2);
    EXPECT_EQ (buffer.getNumSamples(), 8);
    EXPECT_EQ (buffer.getSample (0, 1), 0.5f);
    EXPECT_EQ (buffer.getSample (1, 6), -0.25f);
    EXPECT_EQ (rate, 48000.0);
}

TEST (ReadAudioToBuffer, TrimKeepsTheLastAudibleSampleOfAnyChannel)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<float>> channels;
        int expectedLength;
    };

    const float threshold = 9.5367431640625e-07f; // 2^-20
    const std::vector<Case> cases{
        { "one-sample impulse stays one sample long", { impulseAt (100, { 0 }) }, 1 },
        { "silence trims to nothing", { std::vector<float> (50, 0.0f) }, 0 },
        { "stereo keeps the longer channel", { impulseAt (400, { 0, 100 }), impulseAt (400, { 0, 199 }) }, 200 },
        { "exactly 2^-20 is silent", { impulseAt (30, { 4 }), impulseAt (30, { 20 }, threshold) }, 5 },
        { "just above 2^-20 is audible", { impulseAt (30, { 20 }, threshold * 1.0001f) }, 21 },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        MemoryReader reader (testCase.channels, 44100.0);
        juce::AudioBuffer<float> buffer;
        ASSERT_TRUE (readAudioToBuffer (&reader, buffer, true, nullptr));
        EXPECT_EQ (buffer.getNumSamples(), testCase.expectedLength);
        EXPECT_EQ (buffer.getNumChannels(), (int)testCase.channels.size());

        if (testCase.expectedLength > 0)
        {
            EXPECT_NE (buffer.getMagnitude (testCase.expectedLength - 1, 1), 0.0f);
        }
    }
}

TEST (ReadAudioToBuffer, RefusesHeadersThatCannotBeASaneFile)
{
    struct Case
    {
        const char* name;
        juce::int64 length;
        unsigned int channels;
    };
    const Case cases[]{
        { "empty", 0, 2 },
        { "negative length", -5, 2 },
        { "longer than an int", (juce::int64)std::numeric_limits<int>::max() + 10, 2 },
        { "beyond the cap", maxReadableAudioLength + 1, 1 },
        { "no channels", 100, 0 },
        { "absurd channel count", 100, 5000 },
        { "the longest length in more than two channels", maxReadableAudioLength, 3 },
        { "every channel at the longest length", maxReadableAudioLength, 64 },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        MemoryReader reader ({ impulseAt (4, { 0 }) }, 44100.0);
        reader.lengthInSamples = testCase.length;
        reader.numChannels = testCase.channels;

        juce::AudioBuffer<float> buffer (1, 3);
        double rate = 1.0;
        EXPECT_FALSE (readAudioToBuffer (&reader, buffer, true, &rate));
        EXPECT_EQ (buffer.getNumSamples(), 3);
        EXPECT_EQ (rate, 1.0);
    }
}

TEST (ReadAudioToBuffer, ReadsAWaveFileThroughTheBasicFormats)
{
    juce::AudioBuffer<float> source (1, 64);
    source.clear();
    source.setSample (0, 10, 0.5f);

    juce::MemoryBlock bytes;
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (bytes, false), 44100.0, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (source, 0, 64);
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (bytes, false)));
    ASSERT_NE (reader, nullptr);

    juce::AudioBuffer<float> buffer;
    double rate = 0.0;
    ASSERT_TRUE (readAudioToBuffer (reader.get(), buffer, true, &rate));
    EXPECT_EQ (buffer.getNumSamples(), 11);
    EXPECT_NEAR (buffer.getSample (0, 10), 0.5f, 1.0e-6f);
    EXPECT_EQ (rate, 44100.0);
}

TEST (PenShape, KnotsFollowTheFactorAndTheirPositionTruncatesXTimes256)
{
    PenShape shape;
    shape.addPoint (3, 0.5f, 0.25f);
    shape.addPoint (1, 0.999f, 0.75f);
    shape.addPoint (2, 0.1f, 1.0f);

    EXPECT_EQ (shape.points.size(), 3u);
    ASSERT_EQ (shape.knotCount, 6);
    const std::vector<int> positions (shape.knotPositions.begin(), shape.knotPositions.begin() + 6);
    const std::vector<float> values (shape.knotValues.begin(), shape.knotValues.begin() + 6);
    EXPECT_EQ (positions, (std::vector<int>{ 128, 128, 128, 255, 25, 25 }));
    EXPECT_EQ (values, (std::vector<float>{ 0.25f, 0.25f, 0.25f, 0.75f, 1.0f, 1.0f }));
}

TEST (PenShape, StopsAddingKnotsAtItsLimit)
{
    PenShape shape;
    for (int i = 0; i < 600; ++i)
        shape.addPoint (3, 0.5f, 0.5f);

    EXPECT_EQ (shape.points.size(), 600u);
    EXPECT_EQ (shape.knotCount, PenShape::maxKnots);
}

TEST (PenShape, EditorShapesAreTheLinePlateauAndRise)
{
    const auto shapes = PenShape::createEditorShapes();
    ASSERT_EQ (shapes.size(), 3u);
    EXPECT_TRUE (shapes[0].lineFlag);
    EXPECT_FALSE (shapes[1].lineFlag);
    EXPECT_EQ (shapes[0].knotCount, 6);
    EXPECT_EQ (shapes[1].knotCount, 8);
    EXPECT_EQ (shapes[2].points[1].y, 0.0f);
    EXPECT_EQ (shapes[2].points[2].x, 0.625f);
    EXPECT_TRUE (shapes[1].data.empty());
    EXPECT_TRUE (shapes[1].dataFlag);
}
