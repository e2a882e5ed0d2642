#include "library/sync/WebThread.h"

#include "core/Preferences.h"
#include "core/ServiceProvider.h"
#include "library/LibraryDataFiles.h"
#include "ui/texts/Texts.h"

namespace WebThreadDetail
{
juce::String originOf (const juce::URL& url)
{
    return url.getScheme() + "://" + url.getDomain() + ":" + juce::String (url.getPort());
}

/** The result of a transfer that ends the operation whatever it was: stopped, stalled, too large, or sent elsewhere. */
std::optional<WebThread::Result> endingResult (WebTransfer::Outcome outcome)
{
    using Result = WebThread::Result;
    switch (outcome)
    {
        case WebTransfer::Outcome::stopped:
            return Result{ Result::stopped, {} };
        case WebTransfer::Outcome::stalled:
            return Result{ Result::failed, texts().errorInternetConnectionTimeout.value };
        case WebTransfer::Outcome::tooLarge:
            return Result{ Result::failed, texts().errorInternetConnectionBroken.value };
        case WebTransfer::Outcome::refusedRedirect:
            return Result{ Result::failed, texts().errorInternetProtocolError.value };
        case WebTransfer::Outcome::noConnection:
        case WebTransfer::Outcome::cutShort:
        case WebTransfer::Outcome::complete:
            break;
    }
    return std::nullopt;
}
} // namespace WebThreadDetail

const PreferenceKey& WebThread::endpointKey()
{
    static const PreferenceKey key{ "ServiceAddress" };
    return key;
}

const juce::String& WebThread::defaultEndpoint()
{
    static const juce::String address{ "https://library.brellinox.com/connect_2022/v1.py" };
    return address;
}

juce::String WebThread::endpointFrom (const Preferences* preferences)
{
    const auto stored = preferences != nullptr ? preferences->getValue (endpointKey()).trim() : juce::String();
    return stored.isNotEmpty() ? stored : defaultEndpoint();
}

WebThread::WebThread (const ServiceProvider& services, const juce::String& threadName, juce::String endpoint)
    : Worker (services, threadName)
    , m_endpoint (std::move (endpoint))
    , m_handler (services.findService<WorkerHandler> (ServiceDomain::shared))
{
}

WebThread::~WebThread() = default;

bool WebThread::isStopRequested() const
{
    return threadShouldExit() || (m_handler != nullptr && m_handler->isStopping());
}

bool WebThread::waitAndCheckStop (int milliseconds)
{
    // A wait never outlasts the deadline: the request ends with the timeout text when it is over.
    if (m_deadlineStart)
        milliseconds = static_cast<int> (juce::jlimit<juce::int64> (
            0,
            milliseconds,
            static_cast<juce::int64> (m_deadlineLength)
                - static_cast<juce::int64> (juce::Time::getMillisecondCounter() - *m_deadlineStart)));
    if (! isStopRequested() && milliseconds > 0)
        getThread().wait (milliseconds);
    return isStopRequested();
}

void WebThread::beginDeadline (int milliseconds)
{
    m_deadlineStart = juce::Time::getMillisecondCounter();
    m_deadlineLength = juce::jmax (0, milliseconds);
}

void WebThread::endDeadline()
{
    m_deadlineStart.reset();
}

bool WebThread::isPastDeadline() const
{
    return m_deadlineStart
           && juce::Time::getMillisecondCounter() - *m_deadlineStart >= static_cast<juce::uint32> (m_deadlineLength);
}

void WebThread::markProgress()
{
    m_progressMark = juce::Time::getMillisecondCounter();
    m_unmarkedBytes = 0;
}

void WebThread::received (size_t bytes)
{
    m_unmarkedBytes += bytes;
    if (m_unmarkedBytes >= progressBytes)
        markProgress();
}

bool WebThread::hasStalled() const
{
    return isPastDeadline()
           || juce::Time::getMillisecondCounter() - m_progressMark
                  > static_cast<juce::uint32> (m_timing.noProgressTimeout);
}

WebTransfer::Response WebThread::exchange (const juce::URL& url, bool parametersInAddress, juce::int64 maximumBytes)
{
    WebTransfer::Request request;
    request.address = url.toString (parametersInAddress);
    request.post = ! parametersInAddress;
    if (request.post)
        request.body = WebTransfer::formBody (url);
    request.connectionTimeoutMs = m_timing.connectionTimeout;
    request.maximumBytes = maximumBytes;

    WebTransfer::Control control;
    control.shouldStop = [this] { return isStopRequested(); };
    control.hasStalled = [this] { return hasStalled(); };
    control.received = [this] (size_t bytes) { received (bytes); };
    control.acceptsRedirect = [this, scheme = url.getScheme(), parametersInAddress] (const juce::URL& next)
    { return next.getScheme() == scheme && (! parametersInAddress || isAcceptedDownloadAddress (next)); };
    return WebTransfer::run (request, control);
}

WebThread::Result WebThread::performRequest (const juce::String& action, const WebProtocol::Parameters& parameters)
{
    using Outcome = WebProtocol::Reply::Outcome;
    const auto buildUrl = [this] (const juce::String& name, const WebProtocol::Parameters& values)
    {
        WebProtocol::Parameters fields;
        for (const auto& [field, value] : WebProtocol::requestFields (name, values))
            fields[field] = value;
        // In key order: "crc1", then "data2".
        return WebProtocol::withUrlParameters (juce::URL (m_endpoint), fields);
    };

    // Only the web: JUCE would read a "file:" address from the disk.
    const auto scheme = juce::URL (m_endpoint).getScheme();
    if (scheme != "https" && scheme != "http")
        return { Result::failed, texts().errorInternetNoConnection.value };

    auto url = buildUrl (action, parameters);
    markProgress();
    int budget = m_timing.retries;
    int holds = 0;
    for (;;)
    {
        if (isStopRequested())
            return { Result::stopped, {} };
        if (isPastDeadline())
            return { Result::failed, texts().errorInternetConnectionTimeout.value };

        // No connection at all is retried like a broken reply, but fails with its own text.
        auto response = exchange (url, false, m_timing.maximumReplyBytes);
        if (const auto ended = WebThreadDetail::endingResult (response.outcome))
            return *ended;
        const bool connected = response.outcome != WebTransfer::Outcome::noConnection;
        auto outcome = Outcome::broken;
        juce::String payload;
        if (response.outcome == WebTransfer::Outcome::cutShort)
        {
            // The service answered, but the transfer broke off: a reply cut short, like one that arrives incomplete.
            outcome = Outcome::incomplete;
        }
        else if (response.outcome == WebTransfer::Outcome::complete)
        {
            markProgress();
            if (isStopRequested())
                return { Result::stopped, {} };
            const auto reply = WebProtocol::parseReply (response.body);
            outcome = reply.outcome;
            payload = reply.payload;
        }
        if (isStopRequested())
            return { Result::stopped, {} };

        switch (outcome)
        {
            case Outcome::ok:
                return { Result::success, payload };
            case Outcome::error:
                return { Result::failed,
                         TextManager::format (texts().errorInternetServerError, { { "serverResponse", payload } }) };
            case Outcome::hold:
                if (++holds > m_timing.maximumHolds)
                    return { Result::failed, texts().errorInternetConnectionTimeout.value };
                url = buildUrl ("get_request", { { "request_id", payload } });
                budget = m_timing.retries;
                if (waitAndCheckStop (m_timing.holdWait))
                    return { Result::stopped, {} };
                // The service asked for the wait: it is not the pass standing still.
                markProgress();
                continue;
            case Outcome::incomplete:
            case Outcome::broken:
            case Outcome::protocol:
                break;
        }

        if (budget == 0)
        {
            if (! connected)
                return { Result::failed, texts().errorInternetNoConnection.value };
            if (outcome == Outcome::incomplete)
                return { Result::failed, texts().errorInternetConnectionTimeout.value };
            if (outcome == Outcome::protocol)
                return { Result::failed, texts().errorInternetProtocolError.value };
            return { Result::failed, texts().errorInternetConnectionBroken.value };
        }
        --budget;
        if (waitAndCheckStop (outcome == Outcome::incomplete ? m_timing.incompleteWait : m_timing.retryWait))
            return { Result::stopped, {} };
    }
}

bool WebThread::isAcceptedDownloadAddress (const juce::URL& url) const
{
    const auto scheme = url.getScheme();
    if (scheme == "https")
        return url.getDomain().isNotEmpty();
    const juce::URL service (m_endpoint);
    return scheme == "http" && service.getScheme() == "http"
           && WebThreadDetail::originOf (url) == WebThreadDetail::originOf (service);
}

WebThread::Result WebThread::download (const juce::URL& url, const juce::File& target, int minimumSize)
{
    if (! isAcceptedDownloadAddress (url))
        return { Result::failed, texts().errorInternetProtocolError.value };
    if (isPastDeadline())
        return { Result::failed, texts().errorInternetConnectionTimeout.value };

    markProgress();
    const auto response = exchange (url, true, m_timing.maximumDownloadBytes);
    if (const auto ended = WebThreadDetail::endingResult (response.outcome))
        return *ended;
    if (response.statusCode == 404)
        return { Result::failed, texts().errorInternet404.value };
    if (response.outcome != WebTransfer::Outcome::complete)
        return { Result::failed, texts().errorInternetNoConnection.value };

    const auto announced = response.announcedLength;
    const auto& body = response.body;
    if (announced < 0 || static_cast<juce::int64> (body.getSize()) != announced || response.statusCode / 100 != 2)
        return { Result::failed, texts().errorInternetNoConnection.value };
    if (announced < minimumSize)
        return { Result::failed, texts().errorInternetUnknownError.value };

    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return { Result::failed,
                 TextManager::format (texts().errorCouldNotCreateDirectory,
                                      { { "directory", folder.getFullPathName() } }) };

    const auto failed = [&target]
    {
        return Result{ Result::failed,
                       TextManager::format (texts().errorCouldNotCreateFile,
                                            { { "file", target.getFullPathName() } }) };
    };
    if (body.isEmpty())
    {
        target.deleteFile();
        return target.create().wasOk() ? Result{} : failed();
    }

    return LibraryDataFiles::writeWhole (target, body.getData(), body.getSize()) ? Result{} : failed();
}
