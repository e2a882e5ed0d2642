#include "wave/FlexerFavoriteWaveHandler.h"

#include "tables/WaveIdentifiers.h"
#include "wave/FactoryWaveLibraries.h"
#include "wave/FileModificationTime.h"
#include "wave/WaveJson.h"

FlexerFavoriteWaveHandler::FlexerFavoriteWaveHandler (const juce::File& productDataFolder,
                                                      int watchLatencyMs,
                                                      FileSystemWatcher::Clock watchClock)
    : m_productDataFolder (productDataFolder)
    , m_watcher (watchLatencyMs, false, std::move (watchClock))
    , m_favoritesFolder (productDataFolder.getChildFile (WaveIdentifiers::getFavoriteWavesFolderName()))
{
    m_folderMap.max_load_factor (1.0f);

    for (int module = 0; module < numModules; ++module)
        initModuleFiles (module);

    for (int module = 0; module < numModules; ++module)
        reloadChangedFiles (module);

    m_watcher.attach (&m_watchListener);
}

FlexerFavoriteWaveHandler::~FlexerFavoriteWaveHandler()
{
    // The watcher must not report into half-destroyed module records.
    m_watcher.detach (&m_watchListener);
}

bool FlexerFavoriteWaveHandler::isValid (int module, int slot) noexcept
{
    return juce::isPositiveAndBelow (module, numModules) && juce::isPositiveAndBelow (slot, numSlots);
}

void FlexerFavoriteWaveHandler::initModuleFiles (int module)
{
    const auto* info = FactoryWaveModules::find (module);
    auto& record = m_modules[(size_t)module];
    record.module = module;
    record.folder = m_favoritesFolder.getChildFile (info->name);

    if (info->hasFactoryWaves && info->offered)
    {
        record.folder.createDirectory(); // a folder that cannot be made leaves the slots empty
        m_folderMap.try_emplace (record.folder.getFullPathName(), module);
        m_watcher.watchFolder (record.folder);
    }

    const auto& fileNames = WaveIdentifiers::getFavoriteWaveFileNames();

    for (int i = 0; i < numSlots; ++i)
    {
        auto& slot = record.slots[(size_t)i];
        slot.slot = i;
        slot.file = record.folder.getChildFile (fileNames[(size_t)i]);
        slot.lastModification = 0;
        slot.wave.reset();
    }
}

const FlexerFavoriteWaveHandler::Wave* FlexerFavoriteWaveHandler::getFavoriteWave (int module, int slot) const noexcept
{
    if (!isValid (module, slot))
        return nullptr;

    return m_modules[(size_t)module].slots[(size_t)slot].wave.get();
}

juce::File FlexerFavoriteWaveHandler::getModuleFolder (int module) const
{
    return juce::isPositiveAndBelow (module, numModules) ? m_modules[(size_t)module].folder : juce::File();
}

juce::File FlexerFavoriteWaveHandler::getSlotFile (int module, int slot) const
{
    return isValid (module, slot) ? m_modules[(size_t)module].slots[(size_t)slot].file : juce::File();
}

bool FlexerFavoriteWaveHandler::setFavoriteWave (int module, int slot, std::unique_ptr<Wave> wave)
{
    if (!isValid (module, slot))
        return false;

    auto& record = m_modules[(size_t)module].slots[(size_t)slot];

    if (wave == nullptr)
    {
        record.file.deleteFile();
        record.lastModification = 0;
        record.wave.reset();
    }
    else
    {
        if (!wave->writeJsonFile (record.file))
            return false;

        record.lastModification = getFileModificationTimeMs (record.file);
        record.wave = std::move (wave);
    }

    notifyWaveFileChanged (module, slot);
    return true;
}

void FlexerFavoriteWaveHandler::reloadChangedFiles (int module)
{
    if (!juce::isPositiveAndBelow (module, numModules))
        return;

    for (int i = 0; i < numSlots; ++i)
    {
        auto& record = m_modules[(size_t)module].slots[(size_t)i];
        const auto modification = getFileModificationTimeMs (record.file);

        // Any difference counts: a file replaced by an older one is a change too.
        if (modification == record.lastModification)
            continue;

        record.lastModification = modification;
        record.wave = readFavoriteFile (record.file);

        if (!notify (module, i))
            return; // a listener destroyed the store
    }
}

std::unique_ptr<FlexerFavoriteWaveHandler::Wave> FlexerFavoriteWaveHandler::readFavoriteFile (const juce::File& file)
{
    // A slot without a file is simply empty; a file that is too large or no wave leaves the slot empty too, is
    // logged, and stays where it is for the user to look at.
    if (! file.existsAsFile())
        return {};

    juce::StringArray messages;
    std::unique_ptr<Wave> wave;

    if (const auto text = WaveJson::readFileText (file, &messages))
        wave = WaveStateModel::fromJsonText (*text, &messages);

    if (wave == nullptr)
        juce::Logger::writeToLog ("Favourite wave " + file.getFullPathName()
                                  + " skipped: " + messages.joinIntoString ("; "));

    return wave;
}

void FlexerFavoriteWaveHandler::notifyWaveFileChanged (int module, int slot)
{
    notify (module, slot);
}

bool FlexerFavoriteWaveHandler::notify (int module, int slot)
{
    return broadcast ([module, slot] (FlexerFavoriteWaveFileChangeListener& listener)
                      { listener.favoriteWaveFileChanged (module, slot); });
}

void FlexerFavoriteWaveHandler::WatchListener::folderChanged (const juce::String& folderPath)
{
    const auto found = m_owner.m_folderMap.find (folderPath);

    if (found != m_owner.m_folderMap.end())
        m_owner.reloadChangedFiles (found->second);
}
