#pragma once

#include "library/sync/WebThread.h"

/** Asks the web service whether a newer version exists, at most every 48 hours after a check that worked (30 minutes
    after one that failed), and keeps its answer as the update message that the main menu shows. One check per start
    of its thread. Registered as "UpdateCheck" (shared domain). The message is written by the worker and read on the
    message thread; a change is announced by an action event (id 8). */
class UpdateCheck : public WebThread, public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (UpdateCheck)

    UpdateCheck (const ServiceProvider& services, juce::String endpoint);
    ~UpdateCheck() override;

    /** The current update message (empty: none). Any thread. */
    juce::String getMessage() const;

    /** Starts the check the first time it is called for this plug-in instance; later calls do nothing. Message
        thread. */
    void startOnce();

    /** One check. Worker thread. */
    void run() override;

    /** The longest update message kept; a longer payload is no message and counts as a failed check. */
    static constexpr int maximumMessageBytes = 4096;
    /** Whether an "OK" reply's payload can become the update message. Any thread. */
    static bool isAcceptableMessage (const juce::String& payload);

private:
    Preferences* m_preferences = nullptr;
    EventFactory* m_events = nullptr;
    mutable std::mutex m_lock;
    juce::String m_message;
    bool m_started = false;
};
