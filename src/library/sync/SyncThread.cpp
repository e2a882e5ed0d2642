#include "library/sync/SyncThread.h"

#include "core/BoundedInput.h"
#include "core/MessageThreadHold.h"
#include "core/Preferences.h"
#include "core/ServiceProvider.h"
#include "library/LibraryCommandQueue.h"
#include "library/LibraryDataFiles.h"
#include "library/LibrarySyncTables.h"
#include "library/database/DatabaseRows.h"
#include "library/database/DatabaseView.h"
#include "library/database/LibraryTables.h"
#include "library/database/TemporaryTableHandler.h"
#include "library/sync/DownloadHandler.h"
#include "tables/PreferenceKeys.h"
#include "ui/texts/Texts.h"

#include <set>

namespace SyncThreadDetail
{
/** The queue's rows as the upload reads them: with their row ids, so that exactly the accepted ones are removed. */
struct QueuedRow
{
    juce::int64 rowId = 0;
    LibraryCommand command;
};

/** Lines as the service writes them: a line feed, a carriage return or both end a line. */
juce::StringArray splitLines (const juce::String& text)
{
    juce::StringArray lines;
    if (text.isEmpty())
        return lines;
    auto p = text.getCharPointer();
    auto start = p;
    for (;;)
    {
        const auto c = *p;
        if (c == 0 || c == '\n' || c == '\r')
        {
            lines.add (juce::String (start, p));
            if (c == 0)
                break;
            ++p;
            if (c == '\r' && *p == '\n')
                ++p;
            start = p;
            continue;
        }
        ++p;
    }
    return lines;
}

juce::StringArray splitFields (const juce::String& line)
{
    juce::StringArray fields;
    if (line.isEmpty())
        return fields;
    int start = 0;
    for (;;)
    {
        const int hash = line.indexOfChar (start, '#');
        if (hash < 0)
        {
            fields.add (line.substring (start));
            return fields;
        }
        fields.add (line.substring (start, hash));
        start = hash + 1;
    }
}

/** The column of a synchronised table whose values name data files, and whether it is the table's key. */
struct FileColumn
{
    juce::String name;
    bool isKey = false;
};

const std::map<juce::String, std::optional<FileColumn>>& fileColumns()
{
    static const std::map<juce::String, std::optional<FileColumn>> columns{
        { LibraryTableNames::presets(), FileColumn{ "hash", true } },
        { LibraryTableNames::packs(), FileColumn{ "image_hash", false } },
        { LibraryTableNames::packPositions(), std::nullopt },
    };
    return columns;
}

/** "Rain Outside" for "noise/01 Rain Outside 48k.wav": the file name without its first and last words. */
juce::String soundFileTitle (const juce::String& path)
{
    auto name = path.fromLastOccurrenceOf ("/", false, false);
    name = name.containsChar (' ') ? name.fromFirstOccurrenceOf (" ", false, false) : juce::String();
    return name.containsChar (' ') ? name.upToLastOccurrenceOf (" ", false, false) : name;
}
} // namespace SyncThreadDetail

const PreferenceKey& SyncThread::mailKey()
{
    static const PreferenceKey key{ "Mail" };
    return key;
}

SyncThread::SyncThread (const ServiceProvider& services,
                        Database& database,
                        juce::File dataFolder,
                        juce::String endpoint)
    : WebThread (services, "SyncThread", std::move (endpoint))
    , m_database (database)
    , m_dataFolder (std::move (dataFolder))
    , m_preferences (services.findService<Preferences> (ServiceDomain::shared))
    , m_statusModel (SyncStatus{})
    , m_status (*this, m_statusModel)
    , m_temporaryTables (TemporaryTableHandler::createLibraryHandlers (database))
    , m_alive (std::make_shared<Alive> (Alive{ this }))
{
    for (const auto& handler : m_temporaryTables)
        m_importTargets[handler->getDescriptor().getTableName()] = handler;
}

SyncThread::~SyncThread()
{
    stop (WorkerHandler::defaultStopMilliseconds);
    m_alive.reset();
}

bool SyncThread::stop (int timeoutMilliseconds)
{
    // The heartbeat goes with the pass: a stopped worker (even one whose thread outlives the instance) writes nothing.
    stopTimer();
    endHeartbeat (false);
    return WebThread::stop (timeoutMilliseconds);
}

void SyncThread::setOwner (Owner owner)
{
    m_owner = owner;
}

juce::String SyncThread::getAccountEmail() const
{
    const std::lock_guard<std::mutex> lock (m_emailLock);
    return m_accountEmail;
}

void SyncThread::setAccountEmail (const juce::String& email)
{
    const std::lock_guard<std::mutex> lock (m_emailLock);
    m_accountEmail = email;
}

void SyncThread::postToMessageThread (std::function<void()> call)
{
    juce::MessageManager::callAsync (
        [alive = std::weak_ptr<Alive> (m_alive), call = std::move (call)]
        {
            const MessageThreadHold::Job job;
            if (const auto target = alive.lock(); target != nullptr && ! target->thread->isStopRequested())
                call();
        });
}

void SyncThread::status (const juce::String& message, float progress, int state)
{
    if (! isStopRequested())
        m_status.update ({ message, progress, state });
}

bool SyncThread::startSync()
{
    const auto now = juce::Time::currentTimeMillis();
    if (m_preferences != nullptr)
    {
        const auto stored = m_preferences->getValue (PreferenceKeys::sync());
        // A heartbeat this instance wrote itself is left by a pass of its own that ended (its callers start no pass
        // while one runs): another instance is synchronising only when the heartbeat is someone else's.
        bool own = false;
        {
            const std::lock_guard<std::mutex> lock (m_heartbeatLock);
            own = stored.isNotEmpty() && stored == m_heartbeat;
        }
        if (! own && PreferenceKeys::isSyncRunningElsewhere (now, stored))
        {
            reportError (texts().syncMessageOtherInstance.value);
            return false;
        }
    }
    if (! isStopRequested())
        m_status.update ({ {}, 0.0f, 1 });
    {
        const std::lock_guard<std::mutex> lock (m_heartbeatLock);
        m_heartbeatOn = true;
    }
    start();
    writeHeartbeat (now);
    return true;
}

void SyncThread::writeHeartbeat (juce::int64 now)
{
    const std::lock_guard<std::mutex> lock (m_heartbeatLock);
    if (! m_heartbeatOn || m_preferences == nullptr)
        return;
    m_heartbeat = juce::String (now);
    m_preferences->setValue (PreferenceKeys::sync(), m_heartbeat);
}

void SyncThread::endHeartbeat (bool clearStored)
{
    const std::lock_guard<std::mutex> lock (m_heartbeatLock);
    m_heartbeatOn = false;
    // Cleared only while it is still this instance's: another instance may have started a pass since.
    if (clearStored && m_preferences != nullptr && m_heartbeat.isNotEmpty()
        && m_preferences->getValue (PreferenceKeys::sync()) == m_heartbeat)
        m_preferences->setValue (PreferenceKeys::sync(), {});
}

void SyncThread::timerCallback()
{
    if (! isRunning() || isStopRequested())
    {
        stopTimer();
        return;
    }
    writeHeartbeat (juce::Time::currentTimeMillis());
}

WebThread::Result SyncThread::sendRequest (const juce::String& action, const WebProtocol::Parameters& parameters)
{
    auto values = parameters;
    values.emplace ("email", getAccountEmail());
    auto result = performRequest (action, values);
    if (result.status == Result::failed)
        reportError (result.text);
    return result;
}

WebThread::Result SyncThread::download (const juce::URL& url, const juce::File& target, int minimumSize)
{
    auto result = WebThread::download (url, target, minimumSize);
    if (result.status == Result::failed)
        reportError (result.text);
    return result;
}

bool SyncThread::fail (const juce::String& text)
{
    reportError (text);
    return false;
}

void SyncThread::run()
{
    beginDeadline (getTiming().passDeadline);
    postToMessageThread ([this] { startTimer (500); });
    status ({}, 0.0f, 2);
    status ({}, 0.0f, 3);

    if (getAccountEmail().isEmpty() && m_preferences != nullptr)
    {
        auto mail = m_preferences->getValue (mailKey());
        if (mail.indexOfChar ('@') != mail.lastIndexOfChar ('@'))
            mail = mail.upToLastOccurrenceOf ("@", false, false);
        setAccountEmail (mail);
    }

    [this]
    {
        // A copy left by an earlier pass that failed must never be swapped in by this one.
        for (const auto& handler : m_temporaryTables)
            if (! handler->dropCopy())
                return;
        if (! runSoundFiles())
        {
            // Once stopped the pass leaves the instance's services alone: they may be going.
            if (m_preferences != nullptr && ! isStopRequested())
                m_preferences->setValue (PreferenceKeys::downloadFileDialog(), {});
            return;
        }
        if (runUserName() && runUpload() && runImport() && runPresetFiles())
            runFinalize();
    }();

    endDeadline();
    // The pass is over: the heartbeat goes, so that no instance takes it for a pass still running. Once stopped the
    // pass leaves the instance's services alone.
    endHeartbeat (! isStopRequested());
    status ({}, 0.0f, 4);
    status ({}, 0.0f, 0);
}

bool SyncThread::runSoundFiles()
{
    using namespace SyncThreadDetail;
    auto* handler = getServiceProvider().findService<DownloadHandler> (ServiceDomain::shared);
    if (handler == nullptr)
        return true;

    status ("Download sound files", 0.0f, SyncStatusInWorkerWrapper::keepState);
    handler->recheckDownloadedFiles();

    auto counted = DatabaseSingleValueCollector<int>::count (handler->getView(), handler->fetchFilter());
    const int total = counted.hasValue() && counted.getValue() >= 2 ? counted.getValue() : 1;
    int done = 0;
    for (;;)
    {
        auto first = RowsCollector<DownloadableFile>::collectFirst (handler->getView(), handler->fetchFilter(), 0);
        if (! first.hasValue())
            return true;
        if (isStopRequested())
            return false;
        const auto row = first.getValue();
        const auto file = handler->localFile (row);
        status ("Download sound file: " + soundFileTitle (row.path),
                juce::jmin (static_cast<float> (done) / static_cast<float> (total), 1.0f),
                SyncStatusInWorkerWrapper::keepState);
        if (! file)
            return fail (TextManager::format (texts().errorCouldNotCreateFile, { { "file", row.path } }));

        const auto reply = sendRequest ("get_file", { { "kind", row.kind }, { "path", row.path } });
        if (! reply.succeeded())
            return false;
        if (! download (juce::URL (reply.text.trim()), *file, DownloadHandler::minimumFileSize).succeeded())
            return false;
        handler->setDownloaded (row, true);
        ++done;
    }
}

bool SyncThread::runUserName()
{
    status ("Contact server", 0.0f, SyncStatusInWorkerWrapper::keepState);
    const auto reply = sendRequest ("get_username", {});
    if (! reply.succeeded())
        return false;
    const auto name = reply.text == "Unknown" ? juce::String() : reply.text;
    postToMessageThread (
        [this, name]
        {
            if (m_owner.userName != nullptr)
                m_owner.userName->set (name);
        });
    if (m_preferences != nullptr && ! isStopRequested())
        m_preferences->setValue (PreferenceKeys::username(), name);
    return true;
}

bool SyncThread::runUpload()
{
    using namespace SyncThreadDetail;
    status ("Upload queue", 0.0f, SyncStatusInWorkerWrapper::keepState);
    const auto& queue = LibraryTableNames::queue();
    DatabaseMetaView meta (m_database, false);
    meta.execute ("UPDATE " + queue + " SET state = 1 WHERE TRUE");

    struct Collector : DatabaseResultCollector
    {
        void reset() override { rows.clear(); }
        void addRow (int count, char** values, char**) override
        {
            QueuedRow row;
            row.rowId = readCell (count, values, 0).getLargeIntValue();
            row.command.command = readCell (count, values, 1);
            row.command.tableName = readCell (count, values, 2);
            row.command.rowKey = readCell (count, values, 3);
            row.command.rowSubKey = readCell (count, values, 4);
            row.command.column = readCell (count, values, 5);
            row.command.value = readCell (count, values, 6);
            rows.push_back (std::move (row));
        }
        std::vector<QueuedRow> rows;
    } collector;
    DatabaseView view (m_database, false);
    const auto read =
        m_database.executeWithRetry (view,
                                     "SELECT rowid, command, table_name, row_key, row_subkey, column, value FROM "
                                         + queue + " WHERE state == 1 ORDER BY rowid LIMIT 2147483647;",
                                     &collector);
    if (! read.succeeded())
        return true;

    // Groups: a row ending in "__begin" takes the rows up to the first ending in "__end".
    std::vector<std::vector<const QueuedRow*>> groups;
    for (size_t i = 0; i < collector.rows.size(); ++i)
    {
        std::vector<const QueuedRow*> group{ &collector.rows[i] };
        if (collector.rows[i].command.command.endsWith ("__begin"))
            while (i + 1 < collector.rows.size())
            {
                group.push_back (&collector.rows[++i]);
                if (collector.rows[i].command.command.endsWith ("__end"))
                    break;
            }
        groups.push_back (std::move (group));
    }

    const int n = static_cast<int> (groups.size());
    for (int i = 0; i < n; ++i)
    {
        const auto& group = groups[static_cast<size_t> (i)];
        const auto& first = group.front()->command;
        status (SyncStatusInWorkerWrapper::keepMessage(),
                static_cast<float> (i) / static_cast<float> (n),
                SyncStatusInWorkerWrapper::keepState);

        const auto columns = fileColumns().find (first.tableName);
        if (columns == fileColumns().end())
        {
            // A row for a table this library does not synchronise is left queued and never blocks the upload.
            DBG ("Library sync: a queued command for the unknown table " << first.tableName << " was not sent");
            continue;
        }

        WebProtocol::Parameters parameters;
        const auto command = first.command.upToFirstOccurrenceOf ("__", false, false);
        parameters["command"] = command;
        parameters["table"] = first.tableName;
        parameters["row_key"] = first.rowKey;
        parameters["row_subkey"] = first.rowSubKey;
        for (const auto* row : group)
            if (row->command.column.isNotEmpty())
                parameters.emplace ("column_" + row->command.column, row->command.value);

        if (first.command != LibraryCommandQueue::remove() && columns->second.has_value())
        {
            const auto& column = *columns->second;
            const auto name = column.isKey ? juce::String ("row_key") : "column_" + column.name;
            const auto value = parameters.find (name);
            if (value != parameters.end() && (! column.isKey || command == "new") && value->second.isNotEmpty())
            {
                const auto file = presetDataFilePath (m_dataFolder, value->second);
                juce::MemoryBlock data;
                if (const auto outcome = BoundedInput::readFile (file, maxUploadFileBytes, data);
                    outcome == BoundedInput::ReadOutcome::ok)
                    parameters["file_data"] = WebProtocol::base64UrlEncode (data.getData(), data.getSize());
                else if (outcome != BoundedInput::ReadOutcome::missing)
                    juce::Logger::writeToLog ("Library sync: " + BoundedInput::describe (outcome, file));
            }
        }

        if (! sendRequest ("queue", parameters).succeeded())
            return false;

        juce::StringArray ids;
        for (const auto* row : group)
            ids.add (juce::String (row->rowId));
        meta.execute ("DELETE FROM " + queue + " WHERE rowid IN (" + ids.joinIntoString (", ") + ");");
    }
    return true;
}

bool SyncThread::runImport()
{
    using namespace SyncThreadDetail;
    status ("Download preset library", 0.0f, SyncStatusInWorkerWrapper::keepState);
    const auto reply = sendRequest ("get_db", { { "preset_version", "74" } });
    if (! reply.succeeded())
        return false;
    return importDump (reply.text);
}

bool SyncThread::importDump (const juce::String& dump)
{
    using namespace SyncThreadDetail;
    status ("Parse data", SyncStatusInWorkerWrapper::keepProgress, SyncStatusInWorkerWrapper::keepState);

    // One prepared INSERT per table; every value is bound, never written into the SQL.
    struct TableImport
    {
        const TemporaryTableHandler* handler = nullptr;
        std::vector<int> positions;
        juce::String statement;
    };
    std::vector<std::pair<juce::String, std::vector<juce::StringArray>>> pending;
    std::optional<TableImport> current;
    std::set<const TemporaryTableHandler*> imported;

    const auto lines = splitLines (dump);
    const int n = lines.size();
    for (int i = 0; i < n; ++i)
    {
        status (SyncStatusInWorkerWrapper::keepMessage(),
                static_cast<float> (i) / static_cast<float> (n),
                SyncStatusInWorkerWrapper::keepState);
        if (isStopRequested())
            return false;
        const auto& line = lines[i];
        if (line.isEmpty())
            continue;
        const auto fields = splitFields (line);
        if (fields.size() >= 2 && fields[0].isEmpty() && fields[1].startsWith ("table:"))
        {
            current.reset();
            const auto target = m_importTargets.find (fields[1].substring (6));
            if (target == m_importTargets.end())
                continue;
            const auto& handler = *target->second;
            if (! handler.createCopy())
                return fail (texts().errorInternetProtocolError.value);
            imported.insert (&handler);
            TableImport import;
            import.handler = &handler;
            juce::StringArray names, marks;
            for (const auto* column : handler.getDescriptor().getColumns())
            {
                int position = -1;
                for (int k = 2; k < fields.size(); ++k)
                    if (fields[k] == column->getName())
                    {
                        position = k - 2;
                        break;
                    }
                import.positions.push_back (position);
                names.add (column->getName());
                marks.add ("?");
            }
            import.statement = "INSERT INTO " + handler.getTableName() + "(" + names.joinIntoString (", ") + ") VALUES("
                               + marks.joinIntoString (", ") + ");";
            current = std::move (import);
            pending.push_back ({ current->statement, {} });
            continue;
        }
        if (! current)
            continue;

        juce::StringArray values;
        for (const auto position : current->positions)
            values.add (position >= 0 && position < fields.size() ? fields[position] : juce::String());
        // A data file name from the service becomes a path only when it is a content hash.
        if (const auto& fileColumn = current->handler->getFileColumn(); fileColumn.isNotEmpty())
        {
            const auto& columns = current->handler->getDescriptor().getColumns();
            for (size_t c = 0; c < columns.size(); ++c)
                if (columns[c]->getName() == fileColumn && values[static_cast<int> (c)].isNotEmpty()
                    && ! LibraryDataFiles::isContentHash (values[static_cast<int> (c)]))
                    return fail (texts().errorInternetProtocolError.value);
        }
        pending.back().second.push_back (std::move (values));
    }

    // A library without one of the synchronised tables would leave that table without its copy at the swap.
    if (imported.size() != m_temporaryTables.size())
        return fail (texts().errorInternetProtocolError.value);

    DatabaseMetaView meta (m_database);
    const auto result = meta.transaction (
        [&]
        {
            for (const auto& [statement, rows] : pending)
                if (const auto done = m_database.executeBound (statement, rows); ! done.succeeded())
                    throw DatabaseException (done.code, done.message);
        });
    return ! result.isError();
}

bool SyncThread::runPresetFiles()
{
    status ("Download preset files", 0.0f, SyncStatusInWorkerWrapper::keepState);
    struct Missing
    {
        juce::String name;
        juce::File file;
    };
    std::vector<Missing> missing;
    for (const auto& handler : m_temporaryTables)
        for (const auto& name : handler->getFileKeys())
        {
            if (name.isEmpty())
                continue;
            const auto file = presetDataFilePath (m_dataFolder, name);
            if (file == juce::File())
                return fail (texts().errorInternetProtocolError.value);
            if (! file.existsAsFile())
                missing.push_back ({ name, file });
        }

    const int n = static_cast<int> (missing.size());
    for (int i = 0; i < n; i += 50)
    {
        status ("Get file " + juce::String (i + 1) + "/" + juce::String (n),
                static_cast<float> (i) / static_cast<float> (n),
                SyncStatusInWorkerWrapper::keepState);
        juce::StringArray names;
        for (int k = i; k < juce::jmin (n, i + 50); ++k)
            names.add (missing[static_cast<size_t> (k)].name);
        const auto reply = sendRequest ("get_files", { { "file_hashes", names.joinIntoString (",") } });
        if (! reply.succeeded())
            return false;

        const auto files = readFileList (reply.text);
        for (size_t j = 0; j < files.size(); ++j)
        {
            const auto index = static_cast<size_t> (i) + j;
            const auto expected = index < missing.size() ? missing[index].name : juce::String();
            const auto& listed = files[j];
            if (expected.isEmpty() || listed.name != expected || ! listed.bytes)
                return fail (texts().errorInternetConnectionBroken.value);
            // A file that cannot be written stays missing and is asked for again in the next pass.
            missing[index].file.getParentDirectory().createDirectory();
            LibraryDataFiles::writeWhole (missing[index].file, listed.bytes->data(), listed.bytes->size());
        }
    }
    return true;
}

std::vector<SyncThread::ListedFile> SyncThread::readFileList (const juce::String& replyText)
{
    auto lines = SyncThreadDetail::splitLines (replyText);
    if (! lines.isEmpty() && lines[lines.size() - 1].isEmpty())
        lines.remove (lines.size() - 1);

    std::vector<ListedFile> files;
    files.reserve (static_cast<size_t> (lines.size()));
    for (const auto& line : lines)
        files.push_back (
            { juce::MD5 (line.toUTF8()).toHexString().toLowerCase(), WebProtocol::base64UrlDecode (line) });
    return files;
}

bool SyncThread::runFinalize()
{
    status ("Finalize", 0.0f, SyncStatusInWorkerWrapper::keepState);
    if (isStopRequested())
        return false;
    const auto result = LibrarySyncTables::finalize (m_database, m_temporaryTables);
    DatabaseMetaView (m_database).vacuum();
    return ! result.isError();
}
