#pragma once

#include "engine/StreamCryptFactory.h"
#include "tables/FilePathProviderIds.h"

class KestrelonFilePathProvider;

/** What an impulse-response loader is to read for a Reverb band's file path. */
struct ImpulseResponseSource
{
    enum Kind : int
    {
        nothing = 0,    ///< no impulse response
        downloaded = 1, ///< a library file, read through the transform when there is one
        user = 2,       ///< a file of the user folder
        ready = 3       ///< an audio reader that is ready (the built-in hall)
    };

    int kind = nothing;
    juce::File file;
    StreamCryptFactory::Transform transform;
    std::unique_ptr<juce::AudioFormatReader> reader;
};

/** Turns a Reverb band's "impulseResponseFile" path into the source its loader reads. Runs on the impulse-response
    worker; path resolution goes through the provider, which never resolves while it rebuilds its tree. */
class ImpulseResponseSourceFunction
{
public:
    static constexpr const char* offName = FilePathProviderIds::reverbOffEntry;
    static constexpr const char* standardHallName = FilePathProviderIds::reverbStandardHallEntry;

    /** The bytes of the built-in hall (a WAV file); empty when it is not available. */
    using EmbeddedHall = std::function<juce::MemoryBlock()>;

    ImpulseResponseSourceFunction (const KestrelonFilePathProvider& reverbFiles,
                                   const StreamCryptFactory* crypt,
                                   EmbeddedHall embeddedHall);

    ImpulseResponseSource operator() (const juce::String& path) const;

private:
    const KestrelonFilePathProvider* m_reverbFiles;
    const StreamCryptFactory* m_crypt;
    EmbeddedHall m_embeddedHall;
};
