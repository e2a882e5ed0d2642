#include "engine/ThreadedNoiseDefinitionLoader.h"

#include "core/MessageThreadHold.h"
#include "engine/NoiseDefinitionLoader.h"

#include <new>
#include <utility>

NoiseDefinitionPtr NoiseDefinitions::find (const juce::String& key)
{
    const std::lock_guard<std::mutex> lock (m_lock);
    const auto found = m_definitions.find (key);
    return found != m_definitions.end() ? found->second.lock() : nullptr;
}

NoiseDefinitionPtr NoiseDefinitions::keep (const juce::String& key, const NoiseDefinitionPtr& definition)
{
    const std::lock_guard<std::mutex> lock (m_lock);
    for (auto entry = m_definitions.begin(); entry != m_definitions.end();)
        entry = entry->second.expired() ? m_definitions.erase (entry) : std::next (entry);
    auto& kept = m_definitions[key];
    if (auto existing = kept.lock())
        return existing;
    kept = definition;
    return definition;
}

//==============================================================================
ThreadedNoiseDefinitionLoader::ThreadedNoiseDefinitionLoader (std::shared_ptr<NoiseDefinitions> definitions,
                                                              Publish publish)
    : m_definitions (std::move (definitions))
    , m_publish (std::move (publish))
    , m_alive (std::make_shared<bool> (true))
{
}

ThreadedNoiseDefinitionLoader::~ThreadedNoiseDefinitionLoader()
{
    *m_alive = false;
    if (m_worker != nullptr)
        m_worker->removeContext (*this);
}

void ThreadedNoiseDefinitionLoader::request (Request request)
{
    if (m_stopped)
        return;
    const int serial = m_requestedSerial.load() + 1;
    if (m_worker == nullptr)
    {
        // Nobody else could decode it: it is decoded here.
        m_requestedSerial = serial;
        handleResult (serial, request, definitionFor (request, *m_definitions));
        return;
    }
    // Counted as loading before the worker can see it, so that no other thread finds the band idle in between.
    m_worker->request (
        [this, serial, &request]
        {
            m_pending = std::move (request);
            m_pendingSerial = serial;
            m_requestedSerial = serial;
            return true;
        });
}

void ThreadedNoiseDefinitionLoader::cancel()
{
    if (! isLoading())
        return;
    const auto forget = [this]
    {
        m_pending.reset();
        m_answeredSerial = m_requestedSerial = m_requestedSerial.load() + 1;
        return false;
    };
    if (m_worker != nullptr)
        m_worker->request (forget);
    else
        forget();
}

void ThreadedNoiseDefinitionLoader::stop()
{
    m_stopped = true;
    cancel();
}

void ThreadedNoiseDefinitionLoader::takeInput()
{
    if (! m_pending.has_value())
        return;
    m_current = std::exchange (m_pending, std::nullopt);
    m_currentSerial = m_pendingSerial;
}

void ThreadedNoiseDefinitionLoader::work()
{
    if (! m_current.has_value())
        return;
    auto request = std::move (*m_current);
    m_current.reset();

    NoiseDefinitionPtr definition;
    try
    {
        definition = definitionFor (request, *m_definitions);
    }
    catch (const std::bad_alloc&)
    {
        // Out of memory for this file: the band plays nothing, and the worker stays alive for the next request.
    }

    if (m_worker != nullptr && m_worker->isStopping())
        return;

    juce::MessageManager::callAsync (
        [this,
         alive = m_alive,
         serial = m_currentSerial,
         request = std::move (request),
         definition = std::move (definition)]
        {
            const MessageThreadHold::Job job;
            if (*alive)
                handleResult (serial, request, definition);
        });
}

void ThreadedNoiseDefinitionLoader::handleResult (int serial, const Request& request, NoiseDefinitionPtr definition)
{
    if (serial != m_requestedSerial.load())
        return; // a later request or a cancel answers for this band now
    // Handed to the band, and with it on its way to the audio side, before the file counts as answered: an offline
    // block that finds nothing loading any more plays it. A cancel made meanwhile answered for more already.
    if (m_publish)
        m_publish (request, std::move (definition));
    if (m_answeredSerial.load() < serial)
        m_answeredSerial = serial;
}

NoiseDefinitionPtr ThreadedNoiseDefinitionLoader::definitionFor (const Request& request, NoiseDefinitions& definitions)
{
    if (request.path.endsWith (NoiseDefinitionLoader::generatedSuffix))
        return NoiseDefinitionLoader::makeGenerated (request.path);

    // The same file, unchanged since it was read the same way, is the same definition.
    const auto& file = request.file;
    const auto key = juce::String (request.transform ? "downloaded:" : "user:")
                     + (NoiseDefinitionLoader::isBasicPath (request.path) ? "basic:" : "") + file.getFullPathName()
                     + ":" + juce::String (file.getLastModificationTime().toMilliseconds()) + ":"
                     + juce::String (file.getSize());
    if (auto found = definitions.find (key))
        return found;

    auto decoded = NoiseDefinitionLoader::load (request.path, file, request.transform);
    return decoded != nullptr ? definitions.keep (key, decoded) : nullptr;
}
