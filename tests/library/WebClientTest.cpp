#include "LoopbackServer.h"
#include "core/Preferences.h"
#include "library/sync/UpdateCheck.h"
#include "library/sync/WebThread.h"
#include "support/MessageLoop.h"
#include "support/core/CoreMemoryPreferenceStore.h"
#include "support/core/CoreSharedServices.h"
#include "tables/PreferenceKeys.h"
#include "ui/texts/Texts.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
/** A web worker whose job is a function, so a test can drive requests on the worker's own thread. */
class JobWebThread : public WebThread
{
public:
    JobWebThread (const ServiceProvider& services, const juce::String& endpoint)
        : WebThread (services, "WebTest", endpoint)
    {
        WebThread::Timing timing;
        timing.retryWait = 20;
        timing.incompleteWait = 40;
        timing.holdWait = 30;
        setTiming (timing);
    }

    ~JobWebThread() override { stop (30000); }

    /** Runs `job` on the worker thread and waits for it. */
    void runJob (std::function<void (JobWebThread&)> job)
    {
        m_job = std::move (job);
        start();
        while (isRunning())
            juce::Thread::sleep (2);
    }

    void run() override
    {
        if (m_job)
            m_job (*this);
    }

private:
    std::function<void (JobWebThread&)> m_job;
};

juce::var scenario (std::initializer_list<std::pair<const char*, juce::var>> entries)
{
    auto* object = new juce::DynamicObject();
    for (const auto& [key, value] : entries)
        object->setProperty (key, value);
    return juce::var (object);
}

juce::var list (std::initializer_list<juce::var> values)
{
    return juce::var (juce::Array<juce::var> (values));
}

WebThread::Result
request (JobWebThread& worker, const juce::String& action, const WebProtocol::Parameters& parameters = {})
{
    WebThread::Result result;
    worker.runJob ([&] (JobWebThread& self) { result = self.performRequest (action, parameters); });
    return result;
}
} // namespace

TEST (WebProtocol, Base64UrlUsesTheUrlSafeAlphabetWithoutPaddingBothWays)
{
    struct Case
    {
        std::vector<juce::uint8> bytes;
        const char* text;
    };
    const Case cases[]{
        { { 0xfb, 0xef, 0xff }, "--__" },     { { 0xfb, 0xff }, "-_8" }, { { 0xff }, "_w" }, { {}, "" },
        { { 'M', 'a', 'n', 'M' }, "TWFuTQ" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (WebProtocol::base64UrlEncode (c.bytes.data(), c.bytes.size()), c.text);
        const auto decoded = WebProtocol::base64UrlDecode (c.text);
        ASSERT_TRUE (decoded.has_value()) << c.text;
        EXPECT_EQ (std::vector<juce::uint8> (decoded->begin(), decoded->end()), c.bytes) << c.text;
    }
    // Characters outside the alphabet (standard base64's, padding, a line feed, non-ASCII) make the text unreadable.
    for (const auto* bad : { "+w", "/w", "_w==", "_w\n", "\xc3\xa9w" })
        EXPECT_FALSE (WebProtocol::base64UrlDecode (juce::String::fromUTF8 (bad)).has_value()) << bad;
}

TEST (WebProtocol, RepliesAreReadByTheirStatusLineAndADigestOverTheWholeText)
{
    using Outcome = WebProtocol::Reply::Outcome;
    const auto body = [] (const juce::String& text)
    {
        const auto mb = juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
        return mb;
    };
    const auto good = WebProtocol::makeReplyBody ("OK", "payload\nsecond line");
    const auto ok = WebProtocol::parseReply (body (good));
    EXPECT_EQ (ok.outcome, Outcome::ok);
    EXPECT_EQ (ok.payload, "payload\nsecond line");

    struct Case
    {
        juce::String body;
        Outcome expected;
    };
    const auto accented = WebProtocol::makeReplyBody ("OK", juce::String::fromUTF8 ("caf\xc3\xa9 \xe2\x82\xac"));
    const Case cases[]{
        { good.upToFirstOccurrenceOf ("\n", false, false), Outcome::incomplete },
        { {}, Outcome::incomplete },
        { good + "\n", Outcome::broken }, // the digest line then holds a character outside the alphabet
        { good.upToFirstOccurrenceOf ("\n", true, false)
              + (good.fromFirstOccurrenceOf ("\n", false, false)[0] == 'A' ? "B" : "A")
              + good.fromFirstOccurrenceOf ("\n", false, false).substring (1),
          Outcome::broken },
        { "x!!!!\n" + good.fromFirstOccurrenceOf ("\n", false, false), Outcome::broken },
        { WebProtocol::makeReplyBody ("ok", ""), Outcome::protocol },
        { WebProtocol::makeReplyBody ("OK ", ""), Outcome::protocol },
        { WebProtocol::makeReplyBody ("OK", ""), Outcome::ok },
        { WebProtocol::makeReplyBody ("HOLD", "17"), Outcome::hold },
        { WebProtocol::makeReplyBody ("Error", "no"), Outcome::error },
        { accented, Outcome::ok },
    };
    for (const auto& c : cases)
        EXPECT_EQ (WebProtocol::parseReply (body (c.body)).outcome, c.expected) << c.body;
    EXPECT_EQ (WebProtocol::parseReply (body (accented)).payload, juce::String::fromUTF8 ("caf\xc3\xa9 \xe2\x82\xac"));
}

TEST (WebThread, RequestsReachTheServiceDecodedWithTheActionFirstAndAMatchingDigest)
{
    CoreSharedServices services;
    LoopbackServer server (scenario ({ { "username", "Night Owl" } }));
    JobWebThread worker (services.provider, server.endpoint());

    const auto result = request (
        worker,
        "get_username",
        { { "zeta", "last" }, { "email", "me@example.org" }, { "alpha", juce::String::fromUTF8 ("caf\xc3\xa9") } });
    EXPECT_EQ (result.status, WebThread::Result::success);
    EXPECT_EQ (result.text, "Night Owl");

    const auto log = server.log();
    ASSERT_EQ (log.size(), 1u);
    const auto& entry = log.front();
    EXPECT_EQ (juce::JSON::toString (entry["fields"], true), R"(["crc1", "data2"])");
    EXPECT_EQ (juce::JSON::toString (entry["keys"], true), R"(["action", "alpha", "email", "zeta"])");
    EXPECT_TRUE (static_cast<bool> (entry["digest_ok"]));
    EXPECT_TRUE (static_cast<bool> (entry["zero_byte"]));
    EXPECT_EQ (entry["request"]["alpha"].toString(), juce::String::fromUTF8 ("caf\xc3\xa9"));
    // JUCE's multi-line form, pure ASCII.
    EXPECT_TRUE (entry["text"].toString().containsChar ('\n'));
    EXPECT_TRUE (entry["text"].toString().containsOnly (
        juce::String::charToString (' ') + "\n\t\r!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
        + "abcdefghijklmnopqrstuvwxyz{|}~"));
}

TEST (WebThread, FailuresEndInTheirTextsAfterThreeRetries)
{
    struct Case
    {
        const char* name;
        juce::var scenario;
        const Text& expected;
        size_t requests;
    };
    const Case cases[]{
        { "corrupted digest", scenario ({ { "corrupt_digest", true } }), texts().errorInternetConnectionBroken, 4 },
        { "reply cut short",
          scenario ({ { "cut_short", list ({ "get_username" }) } }),
          texts().errorInternetConnectionTimeout,
          4 },
        { "service error",
          scenario ({ { "error", scenario ({ { "get_username", "No account" } }) } }),
          texts().errorInternetServerError,
          1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CoreSharedServices services;
        LoopbackServer server (c.scenario);
        JobWebThread worker (services.provider, server.endpoint());
        const auto result = request (worker, "get_username");
        EXPECT_EQ (result.status, WebThread::Result::failed);
        if (&c.expected == &texts().errorInternetServerError)
            EXPECT_EQ (result.text, TextManager::format (c.expected, { { "serverResponse", "No account" } }));
        else
            EXPECT_EQ (result.text, c.expected.value);
        EXPECT_EQ (server.log().size(), c.requests);
    }

    // Nobody listening: no connection, after the same retries.
    CoreSharedServices services;
    juce::String endpoint;
    {
        LoopbackServer gone;
        endpoint = gone.endpoint();
    }
    JobWebThread worker (services.provider, endpoint);
    const auto result = request (worker, "get_username");
    EXPECT_EQ (result.status, WebThread::Result::failed);
    EXPECT_EQ (result.text, texts().errorInternetNoConnection.value);
}

TEST (WebThread, WaitingRepliesArePolledWithTheLastIdUpToABoundAndAStopEndsTheWait)
{
    CoreSharedServices services;
    LoopbackServer server (
        scenario ({ { "hold", scenario ({ { "check_for_update", 2 } }) }, { "update", "3.7 is out" } }));
    JobWebThread worker (services.provider, server.endpoint());
    const auto result = request (worker, "check_for_update");
    EXPECT_EQ (result.status, WebThread::Result::success);
    EXPECT_EQ (result.text, "3.7 is out");
    const auto polls = server.requests ("get_request");
    ASSERT_EQ (polls.size(), 2u);
    EXPECT_EQ (polls[0]["request"]["request_id"].toString(), "check_for_update-1");
    EXPECT_EQ (polls[1]["request"]["request_id"].toString(), "check_for_update-1+");
    EXPECT_EQ (juce::JSON::toString (polls[0]["keys"], true), R"(["action", "request_id"])");

    // A service that never stops waiting is given up after the bound.
    {
        LoopbackServer endless (scenario ({ { "hold", scenario ({ { "get_db", 1000 } }) } }));
        JobWebThread bounded (services.provider, endless.endpoint());
        auto timing = WebThread::Timing{};
        timing.holdWait = 5;
        timing.maximumHolds = 3;
        bounded.setTiming (timing);
        const auto gaveUp = request (bounded, "get_db");
        EXPECT_EQ (gaveUp.status, WebThread::Result::failed);
        EXPECT_EQ (endless.requests ("get_request").size(), 3u);
    }

    // A stop request ends a long wait at once.
    LoopbackServer slow (scenario ({ { "hold", scenario ({ { "get_db", 5 } }) } }));
    JobWebThread waiting (services.provider, slow.endpoint());
    auto timing = WebThread::Timing{};
    timing.holdWait = 600000;
    waiting.setTiming (timing);
    std::atomic<int> status{ -1 };
    std::thread runner (
        [&] { waiting.runJob ([&] (JobWebThread& self) { status = self.performRequest ("get_db", {}).status; }); });
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return slow.log().size() == 1; }));
    const auto asked = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (waiting.stop (TestSupport::generousWaitMs));
    runner.join();
    EXPECT_EQ (status.load(), WebThread::Result::stopped);
    EXPECT_LT (juce::Time::getMillisecondCounter() - asked, static_cast<juce::uint32> (TestSupport::generousWaitMs));
}

TEST (WebThread, DownloadsAreWholeOrNothingAndOnlyFromTheServicesOrigin)
{
    CoreSharedServices services;
    juce::MemoryBlock sound;
    for (int i = 0; i < 20000; ++i)
        sound.append (&i, 1);
    auto downloads = scenario ({ { "sound.wav", juce::Base64::toBase64 (sound.getData(), sound.getSize()) },
                                 { "tiny.wav", juce::Base64::toBase64 ("abc", 3) } });
    LoopbackServer server (scenario ({ { "downloads", downloads } }));
    JobWebThread worker (services.provider, server.endpoint());
    const auto target = server.folder().getChildFile ("out/noise/sound.wav");

    const auto fetch = [&] (const juce::String& url, const juce::File& file, int minimum)
    {
        WebThread::Result result;
        worker.runJob ([&] (JobWebThread& self) { result = self.download (juce::URL (url), file, minimum); });
        return result;
    };

    // A folder that does not exist is made first; the file arrives whole.
    EXPECT_TRUE (fetch (server.origin() + "/dl/sound.wav", target, 10240).succeeded());
    EXPECT_EQ (target.getSize(), 20000);

    struct Case
    {
        const char* name;
        juce::String url;
        int minimum;
        const Text& expected;
    };
    const Case cases[]{
        { "below the minimum", server.origin() + "/dl/tiny.wav", 10240, texts().errorInternetUnknownError },
        { "missing", server.origin() + "/dl/none.wav", 0, texts().errorInternet404 },
        { "a local file", "file:///etc/hostname", 0, texts().errorInternetProtocolError },
        { "another origin", "http://127.0.0.2:9/dl/sound.wav", 0, texts().errorInternetProtocolError },
    };
    for (const auto& c : cases)
    {
        const auto result = fetch (c.url, target, c.minimum);
        EXPECT_EQ (result.status, WebThread::Result::failed) << c.name;
        EXPECT_EQ (result.text, c.expected.value) << c.name;
        EXPECT_EQ (target.getSize(), 20000) << c.name << ": the earlier file stays";
    }

    // A transfer that ends before the length it announced leaves the target as it was.
    server.setScenario (scenario ({ { "downloads", downloads }, { "short_downloads", true } }));
    const auto fresh = server.folder().getChildFile ("out/other.wav");
    const auto cut = fetch (server.origin() + "/dl/sound.wav", fresh, 0);
    EXPECT_EQ (cut.status, WebThread::Result::failed);
    EXPECT_EQ (cut.text, texts().errorInternetNoConnection.value);
    EXPECT_FALSE (fresh.exists());
    EXPECT_EQ (fresh.getParentDirectory().findChildFiles (juce::File::findFiles, false).size(), 0)
        << "no temporary file is left behind";
}

namespace
{
/** Shared services with a preferences store and a responder for the update event. */
struct UpdateCheckFixture : CoreSharedServices
{
    struct Events : EventResponder
    {
        explicit Events (AbstractEventDispatcher& dispatcher)
            : EventResponder (&dispatcher)
        {
            dispatcher.addResponder (this, EventIds::updateCheckFinished);
        }
        void respond (const Event& event) override
        {
            if (event.kind == Event::actionKind)
                ++count;
        }
        int count = 0;
    };

    UpdateCheckFixture()
    {
        provider.addService (
            ServiceDomain::shared,
            std::make_unique<Preferences> (provider, info, std::make_shared<CoreMemoryPreferenceStore>()));
        preferences = provider.getService<Preferences> (ServiceDomain::shared);
        events = std::make_unique<Events> (*dispatcher);
    }

    /** One run of a fresh check, as a new plug-in instance would make it. */
    void check (const juce::String& endpoint)
    {
        UpdateCheck updateCheck (provider, endpoint);
        updateCheck.start();
        while (updateCheck.isRunning())
            juce::Thread::sleep (2);
        message = updateCheck.getMessage();
        drain();
    }

    ProductInfo info;
    Preferences* preferences = nullptr;
    std::unique_ptr<Events> events;
    juce::String message;
};
} // namespace

TEST (UpdateCheck, StoresItsAnswerAnnouncesAChangeAndDoesNotAskAgainWithinItsInterval)
{
    UpdateCheckFixture fixture;
    LoopbackServer server (scenario ({ { "update", "Version 3.7 is available" } }));
    const auto before = juce::Time::currentTimeMillis() / 1000;

    fixture.check (server.endpoint());
    EXPECT_EQ (server.requests ("check_for_update").size(), 1u);
    EXPECT_EQ (fixture.message, "Version 3.7 is available");
    EXPECT_EQ (fixture.preferences->getValue (PreferenceKeys::lastUpdateCheckMessage()), "Version 3.7 is available");
    EXPECT_EQ (fixture.preferences->getValue (PreferenceKeys::lastUpdateCheckWorked()), "Y");
    EXPECT_GE (fixture.preferences->getValue (PreferenceKeys::lastUpdateCheck()).getLargeIntValue(), before);
    EXPECT_EQ (fixture.events->count, 1);

    // Within 48 hours of a check that worked nothing is asked.
    fixture.check (server.endpoint());
    EXPECT_EQ (server.requests ("check_for_update").size(), 1u);
    EXPECT_EQ (fixture.message, "Version 3.7 is available") << "the stored message is the new instance's";

    // 48 hours later it asks; the same answer is stored as working but announced no more.
    const auto daysAgo = juce::String (juce::Time::currentTimeMillis() / 1000 - 172800);
    fixture.preferences->setValue (PreferenceKeys::lastUpdateCheck(), daysAgo);
    fixture.check (server.endpoint());
    EXPECT_EQ (server.requests ("check_for_update").size(), 2u);
    EXPECT_EQ (fixture.events->count, 1);

    // A refused check counts as not working: 30 minutes later it asks again, and the message stays.
    server.setScenario (scenario ({ { "error", scenario ({ { "check_for_update", "busy" } }) } }));
    fixture.preferences->setValue (PreferenceKeys::lastUpdateCheck(), daysAgo);
    fixture.check (server.endpoint());
    EXPECT_EQ (fixture.preferences->getValue (PreferenceKeys::lastUpdateCheckWorked()), "N");
    EXPECT_EQ (fixture.message, "Version 3.7 is available");
    fixture.preferences->setValue (PreferenceKeys::lastUpdateCheck(),
                                   juce::String (juce::Time::currentTimeMillis() / 1000 - 1700));
    fixture.check (server.endpoint());
    EXPECT_EQ (server.requests ("check_for_update").size(), 3u);
    fixture.preferences->setValue (PreferenceKeys::lastUpdateCheck(),
                                   juce::String (juce::Time::currentTimeMillis() / 1000 - 1800));

    // An empty answer clears the message and is announced.
    server.setScenario (scenario ({ { "update", "" } }));
    fixture.check (server.endpoint());
    EXPECT_EQ (server.requests ("check_for_update").size(), 4u);
    EXPECT_EQ (fixture.message, "");
    EXPECT_EQ (fixture.preferences->getValue (PreferenceKeys::lastUpdateCheckMessage()), "");
    EXPECT_EQ (fixture.events->count, 2);
}

namespace
{
/** Runs one request or download on the worker's thread in the background, so that the test can stop it. */
struct BackgroundTransfer
{
    BackgroundTransfer (JobWebThread& worker, std::function<WebThread::Result (JobWebThread&)> transfer)
        : runner ([&worker, transfer, this]
                  { worker.runJob ([&, transfer] (JobWebThread& self) { result = transfer (self); }); })
    {
    }

    ~BackgroundTransfer()
    {
        if (runner.joinable())
            runner.join();
    }

    WebThread::Result wait()
    {
        runner.join();
        return result;
    }

    WebThread::Result result;
    std::thread runner;
};

juce::uint32 millisecondsSince (juce::uint32 start)
{
    return juce::Time::getMillisecondCounter() - start;
}

/** A service that never answers or sends its reply (or file) a byte at a time, and the transfer that meets it. */
struct FaultyTransfer
{
    const char* name;
    const char* fault;
    bool download;

    juce::var scenario() const
    {
        return ::scenario ({ { fault, list ({ download ? "/dl/sound.wav" : "get_username" }) },
                             { "username", juce::String::repeatedString ("x", 4000) } });
    }

    WebThread::Result run (JobWebThread& worker, const LoopbackServer& server, const juce::File& target) const
    {
        return download ? worker.download (juce::URL (server.origin() + "/dl/sound.wav"), target, 0)
                        : worker.performRequest ("get_username", {});
    }
};

/** A loopback service with one of those faults, a worker that talks to it and the file a download would write. */
struct FaultyService
{
    explicit FaultyService (const FaultyTransfer& transfer)
        : fault (transfer)
        , server (transfer.scenario())
        , worker (services.provider, server.endpoint())
        , target (server.folder().getChildFile ("sound.wav"))
    {
    }

    WebThread::Result run (JobWebThread& self) const { return fault.run (self, server, target); }

    const FaultyTransfer& fault;
    CoreSharedServices services;
    LoopbackServer server;
    JobWebThread worker;
    juce::File target;
};
} // namespace

TEST (WebThread, AStopEndsASilentOrTricklingReplyOrDownloadAtOnce)
{
    const FaultyTransfer cases[]{
        { "a silent service", "silent", false },
        { "a trickling reply", "trickle", false },
        { "a silent download", "silent", true },
        { "a trickling download", "trickle", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FaultyService service (c);
        BackgroundTransfer transfer (service.worker, [&] (JobWebThread& self) { return service.run (self); });
        ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return ! service.server.log().empty(); }));
        juce::Thread::sleep (700); // well into the transfer

        const auto asked = juce::Time::getMillisecondCounter();
        EXPECT_TRUE (service.worker.stop (TestSupport::generousWaitMs));
        // A stop that waited for the transfer would wait for its timeout without progress, or for ever.
        EXPECT_LT (millisecondsSince (asked),
                   TestSupport::faultSeparatingBoundMs (WebThread::Timing{}.noProgressTimeout));
        EXPECT_EQ (transfer.wait().status, WebThread::Result::stopped);
        EXPECT_FALSE (service.target.exists());
        EXPECT_EQ (service.server.log().size(), 1u) << "nothing is tried again after a stop";
    }
}

TEST (WebThread, ATransferWithoutProgressEndsWithTheTimeoutTextAndIsNotTriedAgain)
{
    EXPECT_EQ (WebThread::Timing{}.noProgressTimeout, 30000);
    const FaultyTransfer cases[]{
        { "a silent service", "silent", false },
        { "a trickling reply", "trickle", false },
        { "a trickling download", "trickle", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FaultyService service (c);
        auto timing = WebThread::Timing{};
        timing.noProgressTimeout = 1500;
        service.worker.setTiming (timing);
        const auto started = juce::Time::getMillisecondCounter();
        WebThread::Result result;
        service.worker.runJob ([&] (JobWebThread& self) { result = service.run (self); });
        EXPECT_EQ (result.status, WebThread::Result::failed);
        EXPECT_EQ (result.text, texts().errorInternetConnectionTimeout.value);
        EXPECT_GE (millisecondsSince (started), 1400u);
        EXPECT_LT (millisecondsSince (started), 10000u);
        EXPECT_EQ (service.server.log().size(), 1u);
        EXPECT_FALSE (service.target.exists());
    }
}

TEST (WebThread, RepliesAndDownloadsOverTheLimitAreRefusedAsDamaged)
{
    EXPECT_EQ (WebThread::Timing{}.maximumReplyBytes, 64 * 1024 * 1024);
    EXPECT_EQ (WebThread::Timing{}.maximumDownloadBytes, 64 * 1024 * 1024);
    for (const bool announced : { true, false })
        for (const bool download : { false, true })
        {
            SCOPED_TRACE (juce::String (announced ? "announced " : "unannounced ") + (download ? "download" : "reply"));
            CoreSharedServices services;
            LoopbackServer server (
                scenario ({ { "oversize", scenario ({ { download ? "/dl/big.wav" : "get_db", 3 * 1024 * 1024 } }) },
                            { "announce_size", announced } }));
            JobWebThread worker (services.provider, server.endpoint());
            auto timing = WebThread::Timing{};
            timing.maximumReplyBytes = 1024 * 1024;
            timing.maximumDownloadBytes = 1024 * 1024;
            worker.setTiming (timing);
            const auto target = server.folder().getChildFile ("big.wav");
            WebThread::Result result;
            worker.runJob (
                [&] (JobWebThread& self)
                {
                    result = download ? self.download (juce::URL (server.origin() + "/dl/big.wav"), target, 0)
                                      : self.performRequest ("get_db", {});
                });
            EXPECT_EQ (result.status, WebThread::Result::failed);
            EXPECT_EQ (result.text, texts().errorInternetConnectionBroken.value);
            EXPECT_EQ (server.log().size(), 1u) << "the same reply is not asked for again";
            EXPECT_FALSE (target.exists());
        }
}

TEST (WebThread, RedirectsAreFollowedOnlyWhenTheyKeepTheScheme)
{
    CoreSharedServices services;
    juce::MemoryBlock sound;
    for (int i = 0; i < 20000; ++i)
        sound.append (&i, 1);
    LoopbackServer server;
    const auto other = "https://127.0.0.1:" + server.origin().fromLastOccurrenceOf (":", false, false);
    server.setScenario (scenario (
        { { "username", "Night Owl" },
          { "downloads", scenario ({ { "sound.wav", juce::Base64::toBase64 (sound.getData(), sound.getSize()) } }) },
          { "redirect_code", 307 },
          { "redirect",
            scenario ({ { "get_username", server.origin() + "/moved/v1.py" },
                        { "check_for_update", other + "/connect_2022/v1.py" },
                        { "get_db", "file:///etc/hostname" },
                        { "/dl/moved.wav", server.origin() + "/dl/sound.wav" },
                        { "/dl/secure.wav", other + "/dl/sound.wav" },
                        { "/dl/away.wav",
                          "http://127.0.0.2:" + juce::String (server.origin().getTrailingIntValue())
                              + "/dl/sound.wav" } }) } }));
    JobWebThread worker (services.provider, server.endpoint());

    // The same scheme: followed, the request with its body.
    const auto moved = request (worker, "get_username");
    EXPECT_EQ (moved.status, WebThread::Result::success);
    EXPECT_EQ (moved.text, "Night Owl");
    ASSERT_EQ (server.requests ("get_username").size(), 2u);
    EXPECT_EQ (server.requests ("get_username")[1]["path"].toString(), "/moved/v1.py");

    // Another scheme: refused without a request to the new address.
    for (const auto* action : { "check_for_update", "get_db" })
    {
        const auto refused = request (worker, action);
        EXPECT_EQ (refused.status, WebThread::Result::failed) << action;
        EXPECT_EQ (refused.text, texts().errorInternetProtocolError.value) << action;
        EXPECT_EQ (server.requests (action).size(), 1u) << action;
    }

    const auto fetch = [&] (const juce::String& path)
    {
        WebThread::Result result;
        const auto target = server.folder().getChildFile ("out.wav");
        target.deleteFile();
        worker.runJob ([&] (JobWebThread& self)
                       { result = self.download (juce::URL (server.origin() + path), target, 0); });
        return std::pair{ result, target.getSize() };
    };
    const auto [fetched, size] = fetch ("/dl/moved.wav");
    EXPECT_TRUE (fetched.succeeded());
    EXPECT_EQ (size, 20000);
    for (const auto* path : { "/dl/secure.wav", "/dl/away.wav" })
    {
        const auto [result, stored] = fetch (path);
        EXPECT_EQ (result.text, texts().errorInternetProtocolError.value) << path;
        EXPECT_EQ (stored, 0) << path;
    }
}

// A reply of a few kilobytes can inflate to gigabytes: the reply text is refused once it passes its cap, and a reply
// right at the cap is still read.
TEST (WebProtocol, AReplyThatInflatesPastItsCapIsBroken)
{
    using Outcome = WebProtocol::Reply::Outcome;
    const auto bodyOf = [] (const juce::String& status, size_t payloadBytes)
    {
        const auto payload = juce::String::repeatedString ("0", (int) payloadBytes);
        const auto body = WebProtocol::makeReplyBody (status, payload);
        return juce::MemoryBlock (body.toRawUTF8(), body.getNumBytesAsUTF8());
    };

    const auto atCap = (size_t) WebProtocol::maxReplyTextBytes - 3; // "OK\n" and the payload
    EXPECT_EQ (WebProtocol::parseReply (bodyOf ("OK", atCap)).outcome, Outcome::ok);
    const auto over = bodyOf ("OK", atCap + 1);
    EXPECT_LT (over.getSize(), 1024u * 1024u);
    EXPECT_EQ (WebProtocol::parseReply (over).outcome, Outcome::broken);
}

// Found by fuzzing replies: a reply whose text is empty handed JUCE's digest a null pointer (undefined behaviour, which
// the sanitizer suite reports). It is read as a reply without a known status line.
TEST (WebProtocol, AnEmptyReplyTextIsAProtocolFault)
{
    const auto empty = WebProtocol::deflate ("", 0);
    const auto digest = WebProtocol::md5 ("", 0);
    EXPECT_EQ (juce::String::toHexString (digest.getData(), (int) digest.getSize(), 0),
               "d41d8cd98f00b204e9800998ecf8427e");
    const auto body = "x" + WebProtocol::base64UrlEncode (empty.getData(), empty.getSize()) + "\n"
                      + WebProtocol::base64UrlEncode (digest.getData(), digest.getSize());
    const auto reply = WebProtocol::parseReply (juce::MemoryBlock (body.toRawUTF8(), body.getNumBytesAsUTF8()));
    EXPECT_EQ (reply.outcome, WebProtocol::Reply::Outcome::protocol);
    EXPECT_TRUE (reply.payload.isEmpty());
}

// The update message goes into the preferences file that every instance reads at start: a reply too long to be a
// message is a failed check and leaves the stored message as it was.
TEST (UpdateCheck, AnAnswerTooLongToBeAMessageCountsAsAFailedCheck)
{
    UpdateCheckFixture fixture;
    LoopbackServer server (scenario ({ { "update", "Version 3.7 is available" } }));
    fixture.check (server.endpoint());
    ASSERT_EQ (fixture.message, "Version 3.7 is available");

    server.setScenario (
        scenario ({ { "update", juce::String::repeatedString ("x", UpdateCheck::maximumMessageBytes + 1) } }));
    fixture.preferences->setValue (PreferenceKeys::lastUpdateCheck(), "0");
    fixture.check (server.endpoint());
    EXPECT_EQ (server.requests ("check_for_update").size(), 2u);
    EXPECT_EQ (fixture.preferences->getValue (PreferenceKeys::lastUpdateCheckWorked()), "N");
    EXPECT_EQ (fixture.preferences->getValue (PreferenceKeys::lastUpdateCheckMessage()), "Version 3.7 is available");
    EXPECT_EQ (fixture.message, "Version 3.7 is available");
    EXPECT_EQ (fixture.events->count, 1);

    EXPECT_TRUE (
        UpdateCheck::isAcceptableMessage (juce::String::repeatedString ("x", UpdateCheck::maximumMessageBytes)));
}

#include "SlowNameService.h"
#include "library/PresetManager.h"
#include "library/sync/SyncThread.h"
#include "support/engine/ProductTestInstance.h"

// The host's close of a plug-in must not wait for the name service: with a lookup of 25 s in flight (a network
// whose name service times out), each web worker the plug-in started lets the take-down go at once (within a second:
// the latency benchmark's figure). The lookup is the system's own, against a name server of the test in a network of
// the test's own.
TEST (WebThread, ClosingThePluginWhileTheServicesNameIsLookedUpDoesNotWaitForTheLookup)
{
    if (! IsolatedNetwork::isInside())
        return IsolatedNetwork::runThisTestInside();

    constexpr int lookupMs = 25000;
    TestSupport::ScratchFolder scratch;
    IsolatedNetwork::enter ("nameserver 127.0.0.1\noptions timeout:30 attempts:1\n", scratch);
    ASSERT_FALSE (HasFatalFailure());
    SlowNameServer names (lookupMs);
    LoopbackServer server;
    const auto endpoint = server.endpoint().replace ("127.0.0.1", "library.kestrelon.test");

    struct Case
    {
        const char* name;
        std::function<void (const ServiceProvider&)> start;
    };
    const Case cases[]{
        { "the update check the editor starts",
          [] (const ServiceProvider& services)
          { services.getService<UpdateCheck> (ServiceDomain::shared)->startOnce(); } },
        { "a sync pass",
          [] (const ServiceProvider& services)
          { EXPECT_TRUE (services.getService<PresetManager> (ServiceDomain::shared)->getSyncThread()->startSync()); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto instance = std::make_unique<ProductTestInstance> (
            juce::String(),
            48000.0,
            512,
            std::initializer_list<std::pair<juce::String, juce::String>>{ { "ServiceAddress", endpoint } });
        const auto& services = instance->processor->getProductFactory();
        const int asked = names.questions();
        c.start (services);
        ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return names.questions() > asked; }))
            << "the service's name never reached the name server";
        TestSupport::runMessageLoopUntil ([] { return false; }, 500);
        EXPECT_TRUE (server.log().empty()) << "the name is still being looked up";

        const auto started = juce::Time::getMillisecondCounter();
        instance.reset();
        const auto took = juce::Time::getMillisecondCounter() - started;
        EXPECT_LT (took, TestSupport::faultSeparatingBoundMs (lookupMs));
        std::cout << "closing during a " << lookupMs << " ms lookup, " << c.name << ": " << took << " ms" << std::endl;
        EXPECT_EQ (WorkerHandler::releaseParkedWorkers(), 0) << "no worker is left behind";
        // The posted status and heartbeat calls of the stopped workers find nothing and do nothing.
        TestSupport::runMessageLoopUntil ([] { return false; }, 300);
    }
}

// A service that trickles its answer just fast enough to count as progress (40 bytes a second) kept the update
// check of every instance running, with its worker and its connection, past 150 s: the check ends at its deadline,
// as a failed check that is tried again after the shorter interval.
TEST (UpdateCheck, ACheckAgainstATricklingAnswerEndsAtItsDeadlineAsAFailedCheck)
{
    EXPECT_EQ (WebThread::Timing{}.checkDeadline, 60 * 1000);
    constexpr int deadline = 1500;
    // An answer that does not compress: its reply is over 3 KB, a byte every 25 ms, more than a minute in all.
    juce::Random random (75);
    juce::String longAnswer;
    for (int i = 0; i < 4000; ++i)
        longAnswer << juce::String::charToString (static_cast<juce::juce_wchar> ('a' + random.nextInt (26)));
    LoopbackServer server (
        scenario ({ { "trickle", list ({ "check_for_update" }) }, { "trickle_ms", 25 }, { "update", longAnswer } }));
    ProductTestInstance instance (
        juce::String(),
        48000.0,
        512,
        std::initializer_list<std::pair<juce::String, juce::String>>{ { "ServiceAddress", server.endpoint() } });
    const auto& services = instance.processor->getProductFactory();
    auto* check = services.getService<UpdateCheck> (ServiceDomain::shared);
    auto* preferences = services.getService<Preferences> (ServiceDomain::shared);
    auto timing = WebThread::Timing{};
    timing.checkDeadline = deadline;
    check->setTiming (timing);

    const auto started = juce::Time::getMillisecondCounter();
    check->startOnce();
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return ! server.requests ("check_for_update").empty(); }));
    const bool ended = TestSupport::runMessageLoopUntil ([&] { return ! check->isRunning(); }, 20000);
    const auto took = juce::Time::getMillisecondCounter() - started;
    std::printf ("an update check against a trickling answer ended after %u ms\n", took);
    EXPECT_TRUE (ended) << "still running";
    EXPECT_GE (took, static_cast<juce::uint32> (deadline - 100));
    EXPECT_LT (took, static_cast<juce::uint32> (deadline + 3000));
    EXPECT_EQ (preferences->getValue (PreferenceKeys::lastUpdateCheckWorked()), "N");
    EXPECT_EQ (check->getMessage(), "");
    EXPECT_EQ (server.requests ("check_for_update").size(), 1u) << "nothing is tried again after the deadline";
}
