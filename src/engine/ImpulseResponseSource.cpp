#include "engine/ImpulseResponseSource.h"

#include "engine/KestrelonFilePathProvider.h"

ImpulseResponseSourceFunction::ImpulseResponseSourceFunction (const KestrelonFilePathProvider& reverbFiles,
                                                              const StreamCryptFactory* crypt,
                                                              EmbeddedHall embeddedHall)
    : m_reverbFiles (&reverbFiles)
    , m_crypt (crypt)
    , m_embeddedHall (std::move (embeddedHall))
{
}

ImpulseResponseSource ImpulseResponseSourceFunction::operator() (const juce::String& path) const
{
    ImpulseResponseSource source;

    if (path.endsWith (m_reverbFiles->getSettings().generatedSuffix))
    {
        if (path != standardHallName)
            return source;

        source.kind = ImpulseResponseSource::ready;
        const auto bytes = m_embeddedHall ? m_embeddedHall() : juce::MemoryBlock();
        if (bytes.getSize() == 0)
            return source;

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        for (auto* format : formats)
        {
            auto stream = std::make_unique<juce::MemoryInputStream> (bytes, true);
            if (auto* reader = format->createReaderFor (stream.get(), false))
            {
                stream.release();
                source.reader.reset (reader);
                break;
            }
        }
        return source;
    }

    const auto isUser = m_reverbFiles->isPathOfSource (path, m_reverbFiles->getSettings().sourceName);
    source.kind = isUser ? ImpulseResponseSource::user : ImpulseResponseSource::downloaded;
    if (! isUser && m_crypt != nullptr)
        source.transform = m_crypt->createTransform();
    source.file = path.isEmpty() ? juce::File() : m_reverbFiles->resolveFile (path);
    return source;
}
