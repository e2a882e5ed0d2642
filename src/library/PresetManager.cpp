#include "library/PresetManager.h"

#include "core/BoundedInput.h"
#include "core/Preferences.h"
#include "core/ProductFactoryBase.h"
#include "document/AbstractDocumentState.h"
#include "document/FxpFile.h"
#include "document/PluginStateMetaData.h"
#include "document/PluginStateTransmitter.h"
#include "document/TransmitTarget.h"
#include "library/LibraryDataFiles.h"
#include "library/database/DatabaseRows.h"
#include "library/database/InternalFormat.h"
#include "library/filter/DatabaseColumnFilters.h"
#include "library/filter/KestrelonCustomPresetColumnFilter.h"
#include "library/sync/SyncThread.h"
#include "model/PluginState.h"
#include "tables/PreferenceKeys.h"

namespace PresetManagerDetail
{
juce::String readPreference (const ServiceProvider& services, const PreferenceKey& key)
{
    auto* preferences = services.findService<Preferences> (ServiceDomain::shared);
    return preferences != nullptr ? preferences->getValue (key) : juce::String();
}
} // namespace PresetManagerDetail

PresetManager::PresetManager (const ServiceProvider& services, const Settings& settings)
    : ServiceProviderCarrier (services)
    , m_dataFolder (settings.databaseFile != juce::File() ? settings.databaseFile.getParentDirectory() : juce::File())
    , m_pendingPresetHash (settings.defaultPresetHash)
    , m_initializer (services, settings.databaseFile, settings.upgrade)
    , m_controller (std::make_unique<DatabaseController> (m_initializer.getDatabase()))
    , m_userName (PresetManagerDetail::readPreference (services, PreferenceKeys::username()))
    , m_currentPresetHash (settings.defaultPresetHash)
    , m_presetFilter (settings.showcasePack,
                      PresetManagerDetail::readPreference (services, PreferenceKeys::showLegacyPresets()) == "Yes",
                      m_userName)
    , m_presetViewState (m_initializer.getDatabase(), m_currentPresetHash, m_presetFilter)
{
    services.addExternalService (ServiceDomain::shared, m_controller.get());
    if (auto* handler = services.findService<CustomPresetColumnHandler> (ServiceDomain::shared))
        m_presetFilter.setCustomColumnFilter (handler->createFilter (&m_presetFilter));
    m_presetFilter.initFollowingStates();
    m_presetViewState.loadPresetCallback = [this] (const juce::String& hash, const PackFilter& packFilter)
    { loadPreset (hash, packFilter); };
    if (m_initializer.isReady())
        landPendingPresets();
    else
        m_initializer.onReady = [this] { libraryReady(); };

    // The sync worker belongs to the worker handler, which stops every worker at shut-down; this manager stops it
    // too, before the database it uses closes.
    if (auto* workers = services.findService<WorkerHandler> (ServiceDomain::shared))
    {
        const auto address = settings.serviceAddress.isNotEmpty()
                                 ? settings.serviceAddress
                                 : WebThread::endpointFrom (services.findService<Preferences> (ServiceDomain::shared));
        auto sync = std::make_unique<SyncThread> (services, m_initializer.getDatabase(), m_dataFolder, address);
        sync->setOwner ({ &m_userName });
        m_syncThread = static_cast<SyncThread*> (workers->addWorker (std::move (sync)));
    }
}

const juce::String& PresetManager::getDefaultPresetHash()
{
    static const juce::String hash{ "5e1f0c3a9b7d4e2f8a6c1b0d3e5f7a9c" };
    return hash;
}

void PresetManager::setTransmitTarget (TransmitTarget& target)
{
    m_target = &target;
    prepareForMetaData (target.getLiveState().getMetaData());
}

bool PresetManager::loadPreset (const juce::String& hash, const PackFilter& packFilter)
{
    if (hash.isEmpty())
        return false;
    const auto preset = findPresetByHash (m_controller->getPresets(), hash);
    if (preset.hash.isEmpty())
        return false;
    const auto file = presetDataFilePath (m_dataFolder, hash);
    juce::MemoryBlock document;
    // A data file came from the service: it is read with the document cap.
    if (file == juce::File()
        || BoundedInput::readFile (file, FxpFile::maximumFileSize, document) != BoundedInput::ReadOutcome::ok
        || document.isEmpty())
        return false;

    auto* transmitter = getServiceProvider().findService<PluginStateTransmitter> (ServiceDomain::shared);
    if (transmitter == nullptr)
        return false;
    PluginStateTransmitter::Source source;
    source.data = document.getData();
    source.size = static_cast<int> (document.getSize());
    source.name = preset.name;
    source.requester = LoadingRequester::PresetManager;
    if (! transmitter->loadAndTransmit (source))
        return false;
    if (m_metaData != nullptr)
        setCurrentPreset (hash, packFilter);
    else
        m_currentPresetHash.set (hash);
    return true;
}

std::pair<PresetManager::AddStatus, juce::String>
PresetManager::addPreset (const juce::String& name, juce::int64 timestamp, std::function<void (AddStatus)> landed)
{
    const auto finish = [&landed] (AddStatus status, const juce::String& hash)
    {
        if (landed)
            landed (status);
        return std::make_pair (status, hash);
    };
    auto* transmitter = getServiceProvider().findService<PluginStateTransmitter> (ServiceDomain::shared);
    auto* product = dynamic_cast<AbstractDocumentProduct*> (
        getServiceProvider().findService<ProductFactoryBase> (ServiceDomain::shared));
    if (m_target == nullptr || transmitter == nullptr || product == nullptr)
        return finish (AddStatus::noState, {});

    juce::MemoryBlock document;
    PluginStateSnapshot snapshot (document);
    snapshot.name = name;
    // A stored preset carries no program tag: the instance's tag names the preset it came from and whether it was
    // changed, which would make the new preset load as that old one, changed.
    snapshot.tag = juce::String();
    snapshot.state = product->createPluginState();
    snapshot.timestamp = timestamp != 0 ? timestamp : juce::Time::currentTimeMillis();
    transmitter->fillSnapshot (m_target->getLiveState(), snapshot);
    transmitter->writeDocument (snapshot);
    if (document.isEmpty())
        return finish (AddStatus::writeFailed, {});

    const auto hash = LibraryDataFiles::contentHash (document);
    auto& presets = m_controller->getPresets();
    {
        // A library held elsewhere is looked at again when the row is written.
        const Database::ShortWaits shortWaits (getDatabase());
        if (findPresetByHash (presets, hash).hash.isNotEmpty())
            return finish (AddStatus::known, hash);
    }

    const auto file = presetDataFilePath (m_dataFolder, hash);
    if (file == juce::File())
        return finish (AddStatus::writeFailed, hash);

    Preset row;
    row.hash = hash;
    row.name = name;
    row.version = 74;
    auto* column = getServiceProvider().findService<CustomPresetColumnHandler> (ServiceDomain::shared);
    if (auto* state = dynamic_cast<const PluginState*> (snapshot.state.get()); state != nullptr && column != nullptr)
        row.custom = column->customColumnValue (*state);

    // Until the row is in, a note beside the library says what it is to be, so that a close (or a crash) while the
    // library is held elsewhere does not leave the data file without its row: the next start writes it. The note
    // comes first: a process killed after it finds a note without its document at the next start, which goes; one
    // killed after the data file finds both.
    const auto note = recordPendingPreset (row);

    // The document goes to a temporary file that is renamed into place, so the library never holds a partial one.
    bool createdFile = false;
    if (! file.existsAsFile())
    {
        file.getParentDirectory().createDirectory();
        if (! LibraryDataFiles::writeWhole (file, document.getData(), document.getSize()))
        {
            note.deleteFile();
            return finish (AddStatus::writeFailed, hash);
        }
        createdFile = true;
    }

    // The row and its queued series are one transaction: a failure or a held library leaves neither.
    const auto abandon = [file, createdFile]
    {
        if (createdFile)
            file.deleteFile();
    };
    auto known = std::make_shared<bool> (false);
    const auto outcome = writePresetRow (
        row,
        note,
        known,
        [landed, known, abandon, note] (bool written)
        {
            // A row refused for another reason than a held library keeps its note (and so its document) for the next
            // start.
            if (! written && ! note.existsAsFile())
                abandon();
            if (landed)
                landed (! written ? AddStatus::insertFailed : *known ? AddStatus::known : AddStatus::stored);
        });
    if (outcome == LibraryWriteQueue::Outcome::pending)
        return { AddStatus::queued, hash };
    if (outcome == LibraryWriteQueue::Outcome::failed)
    {
        // Refused at once (reported): the user is told the save failed, and nothing of it stays.
        note.deleteFile();
        abandon();
        return finish (AddStatus::insertFailed, hash);
    }
    return { *known ? AddStatus::known : AddStatus::stored, hash };
}

LibraryWriteQueue::Outcome PresetManager::writePresetRow (const Preset& row,
                                                          const juce::File& note,
                                                          std::shared_ptr<bool> known,
                                                          std::function<void (bool)> done)
{
    return m_controller->getWrites().write (
        [this, row, known]
        {
            auto& table = m_controller->getPresets();
            *known = findPresetByHash (table, row.hash).hash.isNotEmpty();
            if (*known)
                return;
            const auto status = LibraryCommandQueue::insert (table, table.getTableName(), row);
            if (! status.succeeded())
                throw DatabaseException (status.code, status.message);
            m_controller->getQueue().putNew (LibraryCommandQueue::presetTarget (row.hash),
                                             LibraryCommandQueue::columnValues (row));
        },
        std::move (done),
        LibraryWriteQueue::Patience::untilWritten,
        { {}, note });
}

juce::File PresetManager::recordPendingPreset (const Preset& row)
{
    auto* note = new juce::DynamicObject();
    note->setProperty ("name", row.name);
    note->setProperty ("custom", row.custom);
    note->setProperty ("version", row.version);
    return m_controller->getWrites().keepNote (juce::var (note), row.hash);
}

void PresetManager::landPendingPresets()
{
    auto& writes = m_controller->getWrites();
    const auto& folder = writes.getNotesFolder();
    if (folder == juce::File() || ! folder.isDirectory())
        return;
    const auto refresh = [this] { m_presetFilter.update (1); };
    // Beside a held library the start waits once for all of them; what is kept lands from the message thread.
    const LibraryWriteQueue::Series series (writes);
    // The saved presets' rows first (a note named by its preset's hash), then the edits a close kept, in their order.
    for (const auto& note : folder.findChildFiles (juce::File::findFiles, false))
    {
        const auto hash = note.getFileName();
        if (! LibraryDataFiles::isContentHash (hash))
            continue;
        const auto parsed = LibraryWriteQueue::readNote (note);
        // A note without its document (a save that ended before writing it), or one that is not ours, has nothing
        // to add.
        if (! parsed.isObject() || ! presetDataFilePath (m_dataFolder, hash).existsAsFile())
        {
            note.deleteFile();
            continue;
        }
        Preset row;
        row.hash = hash;
        row.name = parsed.getProperty ("name", {}).toString();
        row.custom = parsed.getProperty ("custom", {}).toString();
        row.version = static_cast<int> (parsed.getProperty ("version", 74));
        writePresetRow (row,
                        note,
                        std::make_shared<bool> (false),
                        [refresh] (bool written)
                        {
                            if (written)
                                refresh();
                        });
    }
    m_controller->landNotes (refresh);
}

void PresetManager::libraryReady()
{
    landPendingPresets();
    // The lists read again what they could not read while the library was being made.
    m_presetFilter.update (0);
}

void PresetManager::messageSeen (const juce::String& text)
{
    m_initializer.noticeSeen (text);
}

PresetManager::~PresetManager()
{
    stopTimer();
    // The handler may have let go of its workers at shut-down already; only a worker it still holds is ours to stop.
    if (auto* workers = getServiceProvider().findService<WorkerHandler> (ServiceDomain::shared); workers != nullptr)
        for (int i = 0; i < workers->getNumWorkers(); ++i)
            if (workers->getWorker (i) == m_syncThread)
            {
                m_syncThread->stop (WorkerHandler::defaultStopMilliseconds);
                m_syncThread->setOwner ({});
            }
    while (! m_listeners.empty())
        m_listeners.pop_back();
}

juce::String PresetManager::makeProgramTag (const juce::String& hash, const PackFilter& packFilter)
{
    const auto& names = PackFilter::getKindNames();
    const auto kind = juce::jlimit (0, names.size() - 1, static_cast<int> (packFilter.kind));
    return Internal::format ("{:}|{:}|{:}|{:}", juce::String(), hash, names[kind], packFilter.name);
}

void PresetManager::prepareForMetaData (PluginStateMetaData& metaData)
{
    m_metaData = &metaData;
    m_listeners.push_back (
        metaData.createFunctionListener ([this] (StateUpdateContext context) { documentLoaded (context); }));
    m_listeners.push_back (metaData.pluginStateDirty.createFunctionListener ([this] { dirtyFlagChanged(); }));
}

void PresetManager::setCurrentPreset (const juce::String& hash, const PackFilter& packFilter)
{
    jassert (m_metaData != nullptr);
    if (m_metaData != nullptr)
        m_metaData->programTag.set (makeProgramTag (hash, packFilter));
    m_currentPresetHash.set (hash);
}

void PresetManager::documentLoaded (StateUpdateContext context)
{
    if (context.getKind() != StateUpdateContext::forced || m_metaData == nullptr)
        return;

    const auto tag = m_metaData->programTag.getValue();
    if (tag.isEmpty())
    {
        if (m_metaData->requester.getValue() == LoadingRequester::Default && m_pendingPresetHash.isNotEmpty())
        {
            const auto pending = std::exchange (m_pendingPresetHash, juce::String());
            m_metaData->programTag.set (makeProgramTag (pending, PackFilter{}), context);
        }
        return;
    }

    juce::StringArray fields;
    for (int start = 0;;)
    {
        const int bar = tag.indexOfChar (start, '|');
        fields.add (tag.substring (start, bar < 0 ? tag.length() : bar));
        if (bar < 0)
            break;
        start = bar + 1;
    }
    Restore wanted;
    if (fields.size() == 4)
    {
        wanted.changed = tag.startsWithChar ('*');
        wanted.hash = fields[1];
        wanted.packFilter.kind = PackFilter::kindFromName (fields[2]);
        wanted.packFilter.name = fields[3];
    }
    // A newer document's tag replaces a restore still waiting for the library.
    m_pendingRestore.reset();
    stopTimer();
    if (wanted.hash.isNotEmpty() && ! restore (wanted, context))
    {
        m_pendingRestore = wanted;
        startTimer (busyRetryMilliseconds);
    }
}

bool PresetManager::restore (const Restore& wanted, StateUpdateContext context)
{
    DatabaseResult<Preset> found;
    {
        // The host waits for a document load on this thread: never for another thread's or instance's lock.
        const Database::ShortWaits shortWaits (getDatabase());
        const DatabaseTableColumnFilter<Preset, juce::String> byHash (wanted.hash);
        found = RowsCollector<Preset>::collectFirst (m_controller->getPresets(), byHash, 0);
    }
    if (found.isError() && found.getError().isBusy())
        return false;
    if (! found.hasValue() || m_metaData == nullptr)
        return true;

    m_metaData->pluginStateDirty.set (wanted.changed, context);
    m_presetFilter.m_packFilter.set (wanted.packFilter, context);
    m_currentPresetHash.set (wanted.hash, context);
    return true;
}

void PresetManager::timerCallback()
{
    if (! m_pendingRestore.has_value() || restore (*m_pendingRestore, StateUpdateContext()))
    {
        m_pendingRestore.reset();
        stopTimer();
    }
}

void PresetManager::dirtyFlagChanged()
{
    if (m_metaData == nullptr)
        return;
    const bool dirty = m_metaData->pluginStateDirty.getValue();
    const auto tag = m_metaData->programTag.getValue();
    if (dirty == tag.startsWithChar ('*'))
        return;
    m_metaData->programTag.set (dirty ? "*" + tag : tag.substring (1));
}
