#pragma once

#include "core/MessageTimer.h"
#include "library/SyncStatus.h"
#include "library/database/TemporaryTableHandler.h"
#include "library/sync/SyncStatusInWorkerWrapper.h"
#include "library/sync/WebThread.h"

#include <mutex>
#include <unordered_map>

class Database;
class Preferences;
class PreferenceKey;

/** Brings the local preset library in line with the web service, one pass per start on its own thread: it checks
    and fetches the sound files, asks for the user's name, uploads the queued local edits, imports the server's table
    dump into the "_tmp" copies, fetches the preset data files they name, and replays the edits still queued onto the
    copies and swaps them in within one transaction. The live tables change only in that last step, so a pass that
    fails or is stopped leaves them as they were. While a pass runs a heartbeat in the preference "Sync" keeps other
    plug-in instances from starting one.

    Owned by the worker handler; its preset manager stops it before the database closes. Everything it posts to the
    message thread checks that its target still exists. */
class SyncThread : public WebThread, private MessageTimer
{
public:
    /** The preference that holds the account's e-mail address. */
    static const PreferenceKey& mailKey();

    /** The largest data file an upload sends along; a larger one (or one that grows past this while it is read)
        goes up without its data and stays on disk. */
    static constexpr juce::int64 maxUploadFileBytes = 2097152;

    /** What the pass hands to its owner on the message thread: the user's display name. */
    struct Owner
    {
        SimpleStateModel<juce::String>* userName = nullptr;
    };

    SyncThread (const ServiceProvider& services, Database& database, juce::File dataFolder, juce::String endpoint);
    ~SyncThread() override;

    /** Starts a pass unless another instance's heartbeat is younger than 2000 ms (then it posts
        "syncMessageOtherInstance" and returns false); a heartbeat of this instance's own, and one a pass cleared
        when it ended, refuse nothing. Message thread. */
    bool startSync();

    /** The progress of the current or last pass. Message thread. */
    SimpleStateModel<SyncStatus>& getStatus() noexcept { return m_statusModel; }

    /** Where the user's display name goes (the preset manager's state). Message thread, before a pass. */
    void setOwner (Owner owner);

    /** The account e-mail that every request carries. Any thread. */
    juce::String getAccountEmail() const;
    void setAccountEmail (const juce::String& email);

    /** Sends an action with the account e-mail added; a failure's text is posted as an error event. Worker thread. */
    Result sendRequest (const juce::String& action, const WebProtocol::Parameters& parameters);

    /** Fetches a sound file; a failure's text is posted as an error event. Worker thread. */
    Result download (const juce::URL& url, const juce::File& target, int minimumSize) override;

    /** One pass; it ends, with the timeout text, at the latest at the pass deadline (`Timing::passDeadline`).
        Worker thread. */
    void run() override;

    /** Ends the running request at once (within 50 ms) and the heartbeat with it, then waits up to the time-out for
        the thread. */
    bool stop (int timeoutMilliseconds) override;

    /** The steps of a pass, each true on success. Worker thread. */
    bool runSoundFiles();
    bool runUserName();
    bool runUpload();
    bool runImport();
    /** The import step after the download: reads the service's table dump into the "_tmp" copies, every value bound.
        False, with a clear text posted, when a row names an invalid data file. Worker thread. */
    bool importDump (const juce::String& dump);
    bool runPresetFiles();
    bool runFinalize();

    /** One document of a "get_files" reply: the name it is stored under (the MD5 digest of its line, as 32 lower-case
        hexadecimal digits) and its bytes; no bytes when the line is not base64url. */
    struct ListedFile
    {
        juce::String name;
        std::optional<std::string> bytes;
    };

    /** The documents of a "get_files" reply text, one a line as the service writes lines (a final empty line is no
        document). Any thread. */
    static std::vector<ListedFile> readFileList (const juce::String& replyText);

private:
    void timerCallback() override;
    /** Writes the heartbeat while a pass is on. Message thread. */
    void writeHeartbeat (juce::int64 now);
    /** Ends the heartbeat's writes; with `clearStored`, clears the stored heartbeat if it is still this instance's.
        Any thread. */
    void endHeartbeat (bool clearStored);
    void status (const juce::String& message, float progress, int state);
    void postToMessageThread (std::function<void()> call);
    /** Marks an import as broken with a clear text (a row naming an invalid data file). */
    bool fail (const juce::String& text);

    struct Alive
    {
        SyncThread* thread;
    };

    Database& m_database;
    juce::File m_dataFolder;
    Preferences* m_preferences = nullptr;
    SimpleStateModel<SyncStatus> m_statusModel;
    SyncStatusInWorkerWrapper m_status;
    Owner m_owner;
    mutable std::mutex m_emailLock;
    juce::String m_accountEmail;
    /** The synchronised tables' copies, in the order they are swapped in, and by live table name for the import. */
    std::vector<TemporaryTableHandler::Pointer> m_temporaryTables;
    std::unordered_map<juce::String, TemporaryTableHandler::Pointer> m_importTargets;
    std::shared_ptr<Alive> m_alive;
    std::mutex m_heartbeatLock;
    /** The heartbeat this instance wrote last, and whether a pass writes it now. */
    juce::String m_heartbeat;
    bool m_heartbeatOn = false;
};
