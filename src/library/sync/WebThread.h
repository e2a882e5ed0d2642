#pragma once

#include "core/Worker.h"
#include "library/sync/WebProtocol.h"
#include "library/sync/WebTransfer.h"

#include <optional>

class Preferences;
class PreferenceKey;

/** The base of the workers that talk to the web service (the library sync and the update check): one request at a
    time on the worker's own thread, with the service's retries and waiting replies, and file downloads written whole
    or not at all. Network and server failures never throw: they end in a `Result` whose text is one of the
    catalogue's. Worker thread only, apart from construction.

    The service is reached over HTTPS with libcurl's certificate checks. Plain HTTP is used only for an address that
    is configured with "http://" (a local test service); a secure address never falls back to it, and a redirect
    never changes the scheme. A stop request ends the running transfer within 50 ms. */
class WebThread : public Worker
{
public:
    struct Result
    {
        enum Status
        {
            success = 0,
            stopped = 1,
            failed = 2,
        };

        int status = success;
        /** The reply payload on success (empty for a download); the message to show on failure. */
        juce::String text;

        bool succeeded() const noexcept { return status == success; }
    };

    /** The waits of a request, in milliseconds, and the bound on consecutive waiting replies. */
    struct Timing
    {
        int retryWait = 1000;
        int incompleteWait = 4000;
        int holdWait = 10000;
        /** Retries of one request between two waiting replies (so up to four attempts). */
        int retries = 3;
        /** How many "HOLD" replies in a row a request follows before it gives up (about ten minutes). */
        int maximumHolds = 60;
        int connectionTimeout = 30000;
        /** A pass that receives nothing (less than `progressBytes`, and no whole reply) for this long ends with the
            timeout text. */
        int noProgressTimeout = 30000;
        /** A sync pass ends with the timeout text at the latest this long after it began (`beginDeadline`): a
            service that trickles just enough to count as progress cannot keep it going for days. An hour lets a
            slow connection fetch the whole library; what a cut pass fetched stays for the next. */
        int passDeadline = 60 * 60 * 1000;
        /** An update check (one small request) ends the same way this long after it began: a service that trickles
            its answer cannot keep a worker and a connection of every instance open; the check counts as failed and
            is tried again after the shorter interval. */
        int checkDeadline = 60 * 1000;
        /** The largest reply a request accepts (the library dump is the largest the service sends) and the
            largest file a download accepts (the library lists no file sizes; its sound files are far smaller).
            Anything larger is refused as damaged. */
        juce::int64 maximumReplyBytes = 64 * 1024 * 1024;
        juce::int64 maximumDownloadBytes = 64 * 1024 * 1024;
    };

    /** What counts as progress of a transfer for the no-progress watchdog, besides a whole reply. */
    static constexpr size_t progressBytes = 1024;

    /** The preference that holds the service's address; empty means `defaultEndpoint`. */
    static const PreferenceKey& endpointKey();
    static const juce::String& defaultEndpoint();
    /** The address the preferences name, or the default. */
    static juce::String endpointFrom (const Preferences* preferences);

    WebThread (const ServiceProvider& services, const juce::String& threadName, juce::String endpoint);
    ~WebThread() override;

    /** Sends `action` with `parameters` and returns the decoded reply's payload. Worker thread. */
    virtual Result performRequest (const juce::String& action, const WebProtocol::Parameters& parameters);

    /** Fetches `url` into `target`, which is written through a temporary file beside it and renamed, so it is
        whole or untouched. A reply shorter than `minimumSize`, or one that does not deliver the length it announced,
        fails; a stop ends it with `Result::stopped`. Only an https address (or one on the configured service's own
        plain-HTTP origin) is fetched. Worker thread. */
    virtual Result download (const juce::URL& url, const juce::File& target, int minimumSize);

    /** Whether `url` may be fetched: https, or the same scheme, host and port as a plain-HTTP service address. */
    bool isAcceptedDownloadAddress (const juce::URL& url) const;

    const juce::String& getEndpoint() const noexcept { return m_endpoint; }
    void setTiming (const Timing& timing) noexcept { m_timing = timing; }
    const Timing& getTiming() const noexcept { return m_timing; }

    /** True once the worker was asked to stop or the plug-in shuts down. Any thread. */
    bool isStopRequested() const;

protected:
    /** Waits on the worker thread's wake-up event (a stop ends it early); true when a stop is requested after. */
    bool waitAndCheckStop (int milliseconds);

    /** Runs one HTTP exchange: a POST with the form fields in its body, or a GET with the parameters in the
        address. A stop request or the no-progress watchdog ends it within 50 ms; a redirect is followed only when it
        keeps the scheme (and, for a download, leads to an accepted address). */
    WebTransfer::Response exchange (const juce::URL& url, bool parametersInAddress, juce::int64 maximumBytes);

    /** Starts the no-progress watchdog afresh: a new request or a whole reply moves the pass on. */
    void markProgress();

    /** From now on every request, download and wait of this worker ends with the timeout text once `milliseconds`
        have passed (the pass's or the check's deadline), until `endDeadline`. Worker thread. */
    void beginDeadline (int milliseconds);
    void endDeadline();
    bool isPastDeadline() const;

private:
    void received (size_t bytes);
    bool hasStalled() const;

    juce::String m_endpoint;
    Timing m_timing;
    WorkerHandler* m_handler = nullptr;
    juce::uint32 m_progressMark = 0;
    size_t m_unmarkedBytes = 0;
    std::optional<juce::uint32> m_deadlineStart;
    int m_deadlineLength = 0;
};
