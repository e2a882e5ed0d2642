#pragma once

#include "core/JuceHeaders.h"
#include "core/Service.h"

/** Gives the transform through which downloaded content files are read. Downloaded files are stored as they
    came, so the transform hands the stream back unchanged; it holds no key. Any thread. */
class StreamCryptFactory : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (StreamCryptFactory)

    /** Turns a file's stored bytes into its plain bytes. */
    using Transform = std::function<std::unique_ptr<juce::InputStream> (std::unique_ptr<juce::InputStream>)>;

    ~StreamCryptFactory() override = default;

    /** The transform for downloaded content; empty when none is needed. */
    virtual Transform createTransform() const
    {
        return [] (std::unique_ptr<juce::InputStream> stream) { return stream; };
    }
};
