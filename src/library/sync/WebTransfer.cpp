#include "library/sync/WebTransfer.h"

#include <curl/curl.h>
#include <dlfcn.h>

namespace WebTransferDetail
{
/** How long one wait for the network lasts at most: the bound on how late a stop or the watchdog is seen. */
constexpr int pollMilliseconds = 50;

struct Sink
{
    juce::MemoryBlock& body;
    juce::int64 limit;
    const std::function<void (size_t)>& received;
    bool overLimit = false;
};

size_t writeBody (char* data, size_t size, size_t count, void* user)
{
    auto& sink = *static_cast<Sink*> (user);
    const auto bytes = size * count;
    if (static_cast<juce::int64> (sink.body.getSize() + bytes) > sink.limit)
    {
        sink.overLimit = true;
        return 0; // ends the transfer with a write error
    }
    sink.body.append (data, bytes);
    if (sink.received)
        sink.received (bytes);
    return bytes;
}

/** The easy handle of one exchange inside its multi handle, released together. */
struct Handles
{
    Handles()
        : multi (curl_multi_init())
        , easy (curl_easy_init())
    {
        if (multi != nullptr && easy != nullptr && curl_multi_add_handle (multi, easy) == CURLM_OK)
            added = true;
    }

    ~Handles()
    {
        if (added)
            curl_multi_remove_handle (multi, easy);
        if (easy != nullptr)
            curl_easy_cleanup (easy);
        if (multi != nullptr)
            curl_multi_cleanup (multi);
        if (headers != nullptr)
            curl_slist_free_all (headers);
    }

    CURLM* multi;
    CURL* easy;
    curl_slist* headers = nullptr;
    bool added = false;

    JUCE_DECLARE_NON_COPYABLE (Handles)
};

/** Keeps libcurl loaded for the life of the process. A transfer that ends while the host name is still being looked
    up leaves the lookup to finish on libcurl's own thread (so that a stop never waits for the name service); that
    thread must not find the library unloaded under it when the host unloads the plug-in. */
void keepLibraryLoaded()
{
    [[maybe_unused]] static const bool pinned = []
    {
        Dl_info library{};
        if (dladdr (reinterpret_cast<void*> (&curl_easy_init), &library) == 0 || library.dli_fname == nullptr
            || ! juce::String (library.dli_fname).contains ("curl"))
            return false;
        return dlopen (library.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
    }();
}

bool isRedirect (int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

const juce::String& userAgent()
{
    static const juce::String agent = juce::String ("curl/") + curl_version_info (CURLVERSION_NOW)->version;
    return agent;
}

/** One request and its reply, without following a redirect; `location` receives the redirect's target. */
WebTransfer::Response exchange (const juce::String& address,
                                bool post,
                                const WebTransfer::Request& request,
                                const WebTransfer::Control& control,
                                juce::String& location)
{
    using Outcome = WebTransfer::Outcome;
    WebTransfer::Response response;
    // Only the web: libcurl would read a "file:" address from the disk.
    const auto scheme = juce::URL (address).getScheme();
    if (scheme != "https" && scheme != "http")
        return response;

    keepLibraryLoaded();
    Handles handles;
    if (! handles.added)
        return response;
    auto* easy = handles.easy;
    Sink sink{ response.body, request.maximumBytes, control.received };
    const auto maximum = static_cast<curl_off_t> (request.maximumBytes);
    bool ready = curl_easy_setopt (easy, CURLOPT_URL, address.toRawUTF8()) == CURLE_OK
                 && curl_easy_setopt (easy, CURLOPT_PROTOCOLS_STR, scheme.toRawUTF8()) == CURLE_OK
                 && curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
                 && curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK
                 && curl_easy_setopt (easy, CURLOPT_USERAGENT, userAgent().toRawUTF8()) == CURLE_OK
                 && curl_easy_setopt (easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long> (request.connectionTimeoutMs))
                        == CURLE_OK
                 && curl_easy_setopt (easy, CURLOPT_MAXFILESIZE_LARGE, maximum) == CURLE_OK
                 && curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, &writeBody) == CURLE_OK
                 && curl_easy_setopt (easy, CURLOPT_WRITEDATA, &sink) == CURLE_OK;
    // No "Expect: 100-continue" before a larger body: a service that ignores it would cost a second per request.
    if (post && (handles.headers = curl_slist_append (nullptr, "Expect:")) != nullptr)
        ready = ready && curl_easy_setopt (easy, CURLOPT_HTTPHEADER, handles.headers) == CURLE_OK;
    if (post)
        ready =
            ready && curl_easy_setopt (easy, CURLOPT_POST, 1L) == CURLE_OK
            && curl_easy_setopt (easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t> (request.body.getSize()))
                   == CURLE_OK
            && curl_easy_setopt (easy, CURLOPT_COPYPOSTFIELDS, request.body.getData()) == CURLE_OK;
    else
        ready = ready && curl_easy_setopt (easy, CURLOPT_HTTPGET, 1L) == CURLE_OK;
    if (! ready)
        return response;
    // libcurl would otherwise join its name lookup when the transfer ends, so a stop (a host closing the plug-in)
    // would wait for a slow name service, tens of seconds. With this it leaves the lookup to end on its own.
    curl_easy_setopt (easy, CURLOPT_QUICK_EXIT, 1L);

    for (;;)
    {
        int running = 0;
        if (curl_multi_perform (handles.multi, &running) != CURLM_OK)
            return response;
        if (running == 0)
            break;
        if (control.shouldStop && control.shouldStop())
            return { Outcome::stopped, 0, -1, {} };
        if (control.hasStalled && control.hasStalled())
            return { Outcome::stalled, 0, -1, {} };
        curl_multi_poll (handles.multi, nullptr, 0, pollMilliseconds, nullptr);
    }

    auto result = CURLE_OK;
    int left = 0;
    while (auto* message = curl_multi_info_read (handles.multi, &left))
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
            result = message->data.result;

    long status = 0;
    if (curl_easy_getinfo (easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK)
        response.statusCode = static_cast<int> (status);
    curl_off_t announced = -1;
    if (curl_easy_getinfo (easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK)
        response.announcedLength = static_cast<juce::int64> (announced);
    char* redirect = nullptr;
    if (curl_easy_getinfo (easy, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect != nullptr)
        location = juce::String::fromUTF8 (redirect);

    if (sink.overLimit || result == CURLE_FILESIZE_EXCEEDED)
        response.outcome = Outcome::tooLarge;
    else if (result == CURLE_OK)
        response.outcome = Outcome::complete;
    else
        response.outcome = response.statusCode > 0 ? Outcome::cutShort : Outcome::noConnection;
    if (response.outcome != Outcome::complete)
        response.body.reset();
    return response;
}
} // namespace WebTransferDetail

juce::MemoryBlock WebTransfer::formBody (const juce::URL& url)
{
    const auto& names = url.getParameterNames();
    const auto& values = url.getParameterValues();
    juce::String text;
    for (int i = 0; i < names.size(); ++i)
    {
        if (i > 0)
            text << '&';
        text << juce::URL::addEscapeChars (names[i], true);
        if (values[i].isNotEmpty())
            text << '=' << juce::URL::addEscapeChars (values[i], true);
    }
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

WebTransfer::Response WebTransfer::run (const Request& request, const Control& control)
{
    using namespace WebTransferDetail;
    auto address = request.address;
    auto post = request.post;
    for (int redirects = 0;; ++redirects)
    {
        juce::String location;
        auto response = exchange (address, post, request, control, location);
        if (response.outcome != Outcome::complete || ! isRedirect (response.statusCode) || location.isEmpty())
            return response;
        if (redirects >= request.maximumRedirects)
            return { Outcome::noConnection, response.statusCode, -1, {} };
        if (! control.acceptsRedirect || ! control.acceptsRedirect (juce::URL (location)))
            return { Outcome::refusedRedirect, response.statusCode, -1, {} };
        // As browsers do: a "see other", and a moved POST, continue as a GET without the body.
        if (response.statusCode == 303 || (post && (response.statusCode == 301 || response.statusCode == 302)))
            post = false;
        address = location;
    }
}
