#include "engine/NoiseDefinitionLoader.h"

#include "core/AudioBufferReading.h"
#include "core/BoundedInput.h"

#include <cmath>

namespace
{
std::int16_t toInt16 (float value) noexcept
{
    // Truncation toward zero, kept inside the 16-bit range.
    const auto truncated = std::trunc (value);
    return (std::int16_t) juce::jlimit (-32768.0f, 32767.0f, truncated);
}

/** The dither sequence: one linear congruential step gives r1, the state then moves on by two steps. */
class Dither
{
public:
    float next() noexcept
    {
        const std::uint32_t r1 = m_state * 214013u + 2531011u;
        m_state = m_state * (214013u * 214013u) + 214013u * 2531011u + 2531011u;
        const auto scale = 1.0f / 2147483648.0f;
        return ((float) (std::int32_t) r1 * scale + (float) (std::int32_t) m_state * scale) * 0.25f + 0.5f;
    }

private:
    std::uint32_t m_state = 0;
};

std::unique_ptr<juce::AudioFormatReader>
readerFor (juce::AudioFormatManager& formats, const juce::File& file, const StreamCryptFactory::Transform& transform)
{
    if (! transform)
        return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));

    // Downloaded content is held in memory whole: both the stored and the plain bytes are read with a cap.
    juce::MemoryBlock stored;
    if (const auto outcome = BoundedInput::readFile (file, NoiseDefinitionLoader::maxDownloadedFileBytes, stored);
        outcome != BoundedInput::ReadOutcome::ok)
    {
        juce::Logger::writeToLog (BoundedInput::describe (outcome, file));
        return {};
    }

    auto plain = transform (std::make_unique<juce::MemoryInputStream> (std::move (stored)));
    if (plain == nullptr)
        return {};

    juce::MemoryBlock bytes;
    {
        juce::MemoryOutputStream output (bytes, false);
        if (output.writeFromInputStream (*plain, NoiseDefinitionLoader::maxDownloadedFileBytes + 1)
            > NoiseDefinitionLoader::maxDownloadedFileBytes)
        {
            juce::Logger::writeToLog ("Noise file too large after decoding: " + file.getFullPathName());
            return {};
        }
    }

    for (auto* format : formats)
    {
        auto stream = std::make_unique<juce::MemoryInputStream> (bytes, true);
        if (auto* reader = format->createReaderFor (stream.get(), false))
        {
            stream.release(); // the reader owns it now
            return std::unique_ptr<juce::AudioFormatReader> (reader);
        }
    }
    return {};
}
} // namespace

NoiseDefinitionPtr NoiseDefinitionLoader::makeGenerated (const juce::String& path)
{
    auto definition = std::make_shared<NoiseFlexerNoiseDefinition>();
    definition->source =
        path == whiteName ? NoiseFlexerNoiseDefinition::generatedWhite : NoiseFlexerNoiseDefinition::generatedOff;
    definition->basic = true;
    return definition;
}

NoiseDefinitionPtr NoiseDefinitionLoader::decode (juce::AudioFormatReader& reader, bool basic)
{
    if (reader.numChannels < 1 || reader.lengthInSamples < 2 || reader.sampleRate > maxSampleRate)
        return {};

    const auto numChannels = (int) std::min (reader.numChannels, 2u);
    if (reader.lengthInSamples > maxReadableAudioSamples / numChannels)
        return {};

    const auto length = (int) reader.lengthInSamples;

    juce::AudioBuffer<float> floats (numChannels, length);
    if (! reader.read (&floats, 0, length, 0, true, numChannels > 1))
        return {};

    float peak = 0.0f;
    for (int c = 0; c < numChannels; ++c)
    {
        auto* samples = floats.getWritePointer (c);
        for (int i = 0; i < length; ++i)
        {
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
            peak = std::max (peak, std::abs (samples[i]));
        }
    }

    NoiseFlexerNoiseDefinition::Samples decoded;
    decoded.sampleRate = reader.sampleRate;
    const bool wide = reader.bitsPerSample > 16;
    decoded.gain = wide ? peak : 1.0f;
    const float factor = (wide && peak > 0.0f) ? 1.0f / peak : 1.0f;

    Dither dither;
    int largest = 0;
    for (int c = 0; c < numChannels; ++c)
    {
        NoiseFlexerNoiseDefinition::Channel channel;
        if (! channel.samples.allocate (length))
            return {};
        channel.length = length;

        const auto* in = floats.getReadPointer (c);
        for (int i = 0; i < length; ++i)
            channel.samples[i] =
                wide ? toInt16 (in[i] * factor * 32767.0f - dither.next()) : toInt16 (in[i] * 32767.0f);
        for (int i = 0; i < length; ++i)
            largest = std::max (largest, std::abs ((int) channel.samples[i]));

        decoded.channels.push_back (std::move (channel));
    }

    decoded.peak = (float) largest * decoded.gain / 32768.0f;
    auto definition = std::make_shared<NoiseFlexerNoiseDefinition>();
    definition->source = std::move (decoded);
    definition->basic = basic;
    return definition;
}

NoiseDefinitionPtr NoiseDefinitionLoader::load (const juce::String& path,
                                                const juce::File& file,
                                                const StreamCryptFactory::Transform& transform)
{
    if (path.endsWith (generatedSuffix))
        return makeGenerated (path);

    if (file == juce::File() || ! BoundedInput::isRegularFile (file))
        return {};

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto reader = readerFor (formats, file, transform);
    if (reader == nullptr || ! holdsItsSamples (*reader))
        return {};

    return decode (*reader, isBasicPath (path));
}

bool NoiseDefinitionLoader::holdsItsSamples (juce::AudioFormatReader& reader)
{
    if ((reader.getFormatName() != "WAV file" && reader.getFormatName() != "AIFF file") || reader.input == nullptr
        || reader.lengthInSamples < 1 || reader.numChannels < 1)
        return true;
    // Reading the first frame leaves the stream just after it: where the samples start, and so where they end.
    const auto frameBytes = (juce::int64) reader.numChannels * (juce::int64) juce::jmax (1u, reader.bitsPerSample / 8);
    juce::AudioBuffer<float> frame ((int) juce::jmin (2u, reader.numChannels), 1);
    if (! reader.read (&frame, 0, 1, 0, true, true))
        return false;
    const auto start = reader.input->getPosition() - frameBytes;
    return start >= 0 && start + reader.lengthInSamples * frameBytes <= reader.input->getTotalLength();
}
