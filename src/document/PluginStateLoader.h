#pragma once

#include "document/AbstractDocumentState.h"

#include <memory>
#include <vector>

class ServiceProvider;
class ModuleStateModelEnvironment;

/** A reader of whole-state documents. Each loader says whether it accepts some bytes, and turns accepted bytes into a
    fresh state. Loaders never throw for bad data: every problem ends as a text in the result's errors.
    Thread of the caller. */
class PluginStateLoader
{
public:
    /** One document to load. */
    struct Source
    {
        /** First byte of the document; null when there is none. */
        const void* data = nullptr;
        /** Number of bytes at data; 0 when data is null. */
        int size = 0;
        /** Program name given by the caller; empty for none. */
        juce::String name;
        LoadingRequester requester = LoadingRequester::Default;
        /** Services the decoding may consult; null for none. */
        std::shared_ptr<ServiceProvider> serviceProvider;
        /** The block that holds the bytes at data when they were unpacked for this load alone: a loader may free it
            once it has made what it needs of them (and then passes on no data). Null when the caller owns them. */
        juce::MemoryBlock* unpackedBytes = nullptr;
    };

    /** The outcome of a load. A default one is a failure with everything empty. */
    struct Result
    {
        Result() = default;
        Result (const Result&) = default;
        Result (Result&&) = default;
        Result& operator= (const Result&) = default;
        Result& operator= (Result&&) = default;
        virtual ~Result() = default;

        bool success = false;
        juce::String message;
        juce::StringArray errors;
        juce::StringArray warnings;
        std::shared_ptr<AbstractDocumentState> state;
        std::shared_ptr<ModuleStateModelEnvironment> environment;
        std::shared_ptr<ServiceProvider> serviceProvider;
    };

    virtual ~PluginStateLoader() = default;

    virtual bool canLoad (const Source& source) const = 0;
    /** Called only after canLoad returned true for the same source. */
    virtual Result load (const Source& source) = 0;

    /** The result of the first loader that accepts the source, or `refused` when none does. */
    static Result
    loadWithFirstMatching (const std::vector<PluginStateLoader*>& loaders, const Source& source, const Result& refused);
};
