#pragma once

#include "engine/NoiseFlexerNoiseDefinition.h"
#include "engine/StreamCryptFactory.h"
#include "engine/ThreadedValueProvider.h"
#include "state/StateUpdateContext.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

/** The noise definitions of one instance's bands, each file decoded once: a definition is found again while a band
    (on either side of the state) still holds it. Any thread. */
class NoiseDefinitions
{
public:
    NoiseDefinitionPtr find (const juce::String& key);
    /** Keeps `definition` under `key` unless one is there already; returns the one kept. */
    NoiseDefinitionPtr keep (const juce::String& key, const NoiseDefinitionPtr& definition);

private:
    std::mutex m_lock;
    std::map<juce::String, std::weak_ptr<const NoiseFlexerNoiseDefinition>> m_definitions;
};

/** Decodes a Noise band's file away from the message and audio threads.

    The band's file listener asks for a file on the message thread; the loader's worker (a ThreadedValueProvider)
    reads and decodes it through NoiseDefinitionLoader, or takes the definition another band already made of the same
    unchanged file, and the result comes back on the message thread, where `publish` hands it to the band. Until then
    the band plays what it played. A later request or `cancel` makes a result still on its way count for nothing.
    Nothing escapes to the worker's thread: a file that cannot be decoded (or for which memory runs out) gives no
    definition. */
class ThreadedNoiseDefinitionLoader : public ThreadedValueProvider::AbstractContext
{
public:
    /** A file to decode as the message thread saw it. */
    struct Request
    {
        juce::String path;
        juce::File file;
        /** The downloaded content's transform; empty for a user's own file. */
        StreamCryptFactory::Transform transform;
        /** The file's change; the definition is handed to the band as that change. */
        StateUpdateContext context;
    };

    /** Receives a request's definition (null when the file gave none) with its request. Message thread. */
    using Publish = std::function<void (const Request&, NoiseDefinitionPtr)>;

    ThreadedNoiseDefinitionLoader (std::shared_ptr<NoiseDefinitions> definitions, Publish publish);
    ~ThreadedNoiseDefinitionLoader() override;

    /** Asks the worker for the file's definition. Message thread. */
    void request (Request request);
    /** Forgets the request in flight: its result is not published. Message thread. */
    void cancel();
    /** Stops for good once the band's state is gone: nothing more is requested or published. Message thread. */
    void stop();

    /** True from a request until its result was published or cancelled. Any thread. */
    bool isLoading() const noexcept { return m_answeredSerial.load() != m_requestedSerial.load(); }

    void takeInput() override;
    void work() override;

    /** The definition of a request: the one kept for the same unchanged file, or the file decoded (then kept). Any
        thread but the audio thread. */
    static NoiseDefinitionPtr definitionFor (const Request& request, NoiseDefinitions& definitions);

private:
    void handleResult (int serial, const Request& request, NoiseDefinitionPtr definition);

    std::shared_ptr<NoiseDefinitions> m_definitions;
    Publish m_publish;
    std::shared_ptr<bool> m_alive;

    // Guarded by the worker's mutex.
    std::optional<Request> m_pending;
    int m_pendingSerial = 0;
    // Worker thread only.
    std::optional<Request> m_current;
    int m_currentSerial = 0;

    // Written on the message thread only; read by isLoading from any thread.
    std::atomic<int> m_requestedSerial{ 0 };
    std::atomic<int> m_answeredSerial{ 0 };
    // Message thread only.
    bool m_stopped = false;
};
