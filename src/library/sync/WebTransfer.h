#pragma once

#include "core/JuceHeaders.h"

#include <functional>

/** One HTTP exchange (a POST with a form body, or a GET), run on the calling thread with libcurl, under the
    control of its caller: it looks at the caller's stop test and watchdog at least every 50 ms, so a stop ends even
    a silent or trickling transfer at once; it refuses a body over its byte limit, whether announced or streamed; and
    it follows redirects itself, each one only where the caller's test allows. The peer's certificate and host name
    are checked (libcurl's defaults). Worker thread. */
class WebTransfer
{
public:
    enum class Outcome
    {
        /** The exchange ended with a reply (any HTTP status). */
        complete,
        /** No reply: nothing listens, the address is unusable or the connection broke before any status. */
        noConnection,
        /** The reply began but the connection broke before its end. */
        cutShort,
        /** The caller's stop test said stop. */
        stopped,
        /** The caller's watchdog ran out. */
        stalled,
        /** The body was, or announced itself as, larger than the limit. */
        tooLarge,
        /** A redirect led where the caller's test does not allow. */
        refusedRedirect,
    };

    struct Request
    {
        /** The address to open; for a GET it carries the query string. */
        juce::String address;
        /** A POST with this body (form-encoded) when true, else a GET. */
        bool post = false;
        juce::MemoryBlock body;
        int connectionTimeoutMs = 30000;
        int maximumRedirects = 5;
        juce::int64 maximumBytes = 0;
    };

    struct Response
    {
        Outcome outcome = Outcome::noConnection;
        int statusCode = 0;
        /** The length the reply announced, -1 when it announced none. */
        juce::int64 announcedLength = -1;
        juce::MemoryBlock body;
    };

    struct Control
    {
        /** True when the transfer must end (polled). */
        std::function<bool()> shouldStop;
        /** True when the caller's watchdog ran out (polled). */
        std::function<bool()> hasStalled;
        /** Told of every piece of the body that arrives, with its size. */
        std::function<void (size_t)> received;
        /** Whether a redirect to this address is followed. */
        std::function<bool (const juce::URL&)> acceptsRedirect;
    };

    /** The request's form body as the service reads it: the URL's parameters, escaped and joined by "&". */
    static juce::MemoryBlock formBody (const juce::URL& url);

    static Response run (const Request& request, const Control& control);
};
