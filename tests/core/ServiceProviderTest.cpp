#include "core/ServiceProvider.h"
#include "core/ServiceProviderCarrier.h"

#include <gtest/gtest.h>

namespace
{
/** A service that records its destruction and what it could still find from its destructor. */
class RecordingService : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (RecordingService)

    RecordingService (std::vector<juce::String>& log, juce::String name)
        : m_log (log)
        , m_name (std::move (name))
    {
    }

    ~RecordingService() override
    {
        juce::String line = "destroyed " + m_name;

        if (m_probe != nullptr)
            for (auto& [label, identifier] : m_probeIdentifiers)
                line << " " << label << "="
                     << (m_probe->findServiceWithIdentifier (m_probeDomain, identifier) != nullptr ? "found" : "gone");

        m_log.push_back (line);
    }

    void probeOnDestruction (const ServiceProvider& provider,
                             ServiceDomain domain,
                             std::vector<std::pair<juce::String, juce::Identifier>> identifiers)
    {
        m_probe = &provider;
        m_probeDomain = domain;
        m_probeIdentifiers = std::move (identifiers);
    }

    const juce::String& getName() const { return m_name; }

private:
    std::vector<juce::String>& m_log;
    juce::String m_name;
    const ServiceProvider* m_probe = nullptr;
    ServiceDomain m_probeDomain = ServiceDomain::shared;
    std::vector<std::pair<juce::String, juce::Identifier>> m_probeIdentifiers;
};

class ProcessorBaseService : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (AudioProcessorBase)
};

/** A subclass without an identifier of its own is found under its base's. */
class DerivedProcessorService : public ProcessorBaseService
{
};

/** Destroys its flag's owner when destroyed, to observe that a waiter was destroyed uncalled. */
struct DestructionFlag
{
    explicit DestructionFlag (bool& flag)
        : m_flag (flag)
    {
    }
    ~DestructionFlag() { m_flag = true; }
    bool& m_flag;
};

const juce::Identifier firstId{ "First" };
const juce::Identifier secondId{ "Second" };
const juce::Identifier thirdId{ "Third" };
} // namespace

TEST (ServiceProvider, DeferredLookupRunsAtOnceWhenTheServiceExists)
{
    ServiceProvider provider;
    std::vector<juce::String> log;
    provider.addService (ServiceDomain::shared, std::make_unique<RecordingService> (log, "a"));

    int calls = 0;
    provider.addServiceListener<RecordingService> (ServiceDomain::shared,
                                                   [&] (RecordingService& service)
                                                   {
                                                       EXPECT_EQ (service.getName(), "a");
                                                       ++calls;
                                                   });
    EXPECT_EQ (calls, 1);
}

TEST (ServiceProvider, DeferredLookupsQueuedBeforeRegistrationFireOnceInQueueOrderInsideTheRegistration)
{
    ServiceProvider provider;
    std::vector<juce::String> log;
    std::vector<int> order;
    RecordingService* filled = nullptr;

    for (int i = 0; i < 3; ++i)
        provider.addServiceListener<RecordingService> (
            ServiceDomain::audio,
            [&, i] (RecordingService& service)
            {
                // The service is already findable when the waiter runs.
                EXPECT_EQ (provider.findService<RecordingService> (ServiceDomain::audio), &service);
                order.push_back (i);
            });
    provider.fillServiceDelayed (filled, ServiceDomain::audio, [&] (RecordingService&) { order.push_back (3); });

    EXPECT_TRUE (order.empty());
    EXPECT_EQ (filled, nullptr);

    auto owned = std::make_unique<RecordingService> (log, "a");
    auto* raw = owned.get();
    provider.addService (ServiceDomain::audio, std::move (owned));

    EXPECT_EQ (order, (std::vector<int>{ 0, 1, 2, 3 }));
    EXPECT_EQ (filled, raw);

    // A second registration under the same identifier runs no earlier waiter again.
    provider.addService (ServiceDomain::audio, std::make_unique<RecordingService> (log, "b"));
    EXPECT_EQ (order.size(), 4u);
    // ...and it released the first owned service at once.
    EXPECT_EQ (log, (std::vector<juce::String>{ "destroyed a" }));
}

TEST (ServiceProvider, FillServiceDelayedAcceptsAnEmptyCallbackAndAnExplicitIdentifier)
{
    ServiceProvider provider;
    std::vector<juce::String> log;
    RecordingService* filled = nullptr;
    provider.fillServiceDelayed<RecordingService> (filled, ServiceDomain::shared, secondId);

    RecordingService external (log, "x");
    provider.addExternalService (ServiceDomain::shared, secondId, &external);
    EXPECT_EQ (filled, &external);
    EXPECT_EQ (provider.findService<RecordingService> (ServiceDomain::shared), nullptr);
    EXPECT_EQ (provider.findService<RecordingService> (ServiceDomain::shared, secondId), &external);
}

TEST (ServiceProvider, WaiterStillQueuedAtClearIsDestroyedWithoutBeingCalled)
{
    ServiceProvider provider;
    bool called = false;
    bool destroyed = false;
    auto flag = std::make_shared<DestructionFlag> (destroyed);

    provider.addServiceListener<RecordingService> (ServiceDomain::message,
                                                   [&called, flag] (RecordingService&) { called = true; });
    flag.reset();
    EXPECT_FALSE (destroyed);

    provider.clearDomain (ServiceDomain::message);
    EXPECT_TRUE (destroyed);
    EXPECT_FALSE (called);

    // The cleared domain works like a fresh one: a new registration runs no forgotten waiter.
    std::vector<juce::String> log;
    provider.addService (ServiceDomain::message, std::make_unique<RecordingService> (log, "later"));
    EXPECT_FALSE (called);
    EXPECT_NE (provider.findService<RecordingService> (ServiceDomain::message), nullptr);
}

TEST (ServiceProvider, ClearingADomainReleasesNewestFirstAndForgetsExternalServices)
{
    ServiceProvider provider;
    std::vector<juce::String> log;

    auto first = std::make_unique<RecordingService> (log, "first");
    auto second = std::make_unique<RecordingService> (log, "second");
    auto third = std::make_unique<RecordingService> (log, "third");
    RecordingService external (log, "external");

    // While "second" is destroyed, it and everything registered before it still resolve.
    second->probeOnDestruction (provider,
                                ServiceDomain::shared,
                                { { "first", firstId }, { "second", secondId }, { "third", thirdId } });

    provider.addService (ServiceDomain::shared, firstId, std::move (first));
    provider.addExternalService (ServiceDomain::shared, RecordingService::getServiceIdentifier(), &external);
    provider.addService (ServiceDomain::shared, secondId, std::move (second));
    provider.addService (ServiceDomain::shared, thirdId, std::move (third));

    provider.clearDomain (ServiceDomain::shared);

    EXPECT_EQ (log,
               (std::vector<juce::String>{ "destroyed third",
                                           "destroyed second first=found second=found third=gone",
                                           "destroyed first" }));

    for (const auto& identifier : { firstId, secondId, thirdId, RecordingService::getServiceIdentifier() })
        EXPECT_EQ (provider.findServiceWithIdentifier (ServiceDomain::shared, identifier), nullptr);
}

TEST (ServiceProvider, RegisteringTheSameIdentifierTwiceReleasesEachServiceOnce)
{
    std::vector<juce::String> log;
    {
        ServiceProvider provider;
        RecordingService external (log, "external");
        provider.addService (ServiceDomain::shared, firstId, std::make_unique<RecordingService> (log, "a"));
        provider.addExternalService (ServiceDomain::shared, firstId, &external);
        EXPECT_EQ (log, (std::vector<juce::String>{ "destroyed a" }));
        provider.addService (ServiceDomain::shared, firstId, std::make_unique<RecordingService> (log, "b"));
        provider.clearDomain (ServiceDomain::shared);
        EXPECT_EQ (log, (std::vector<juce::String>{ "destroyed a", "destroyed b" }));
    }
    EXPECT_EQ (log, (std::vector<juce::String>{ "destroyed a", "destroyed b", "destroyed external" }));
}

TEST (ServiceProvider, DomainsAreSeparateAndTheLastHandleClearsThemEditorMessageAudioShared)
{
    std::vector<juce::String> log;
    {
        ServiceProvider provider;
        {
            ServiceProvider copy (provider);
            copy.addService (ServiceDomain::shared, std::make_unique<RecordingService> (log, "shared"));
            copy.addService (ServiceDomain::audio, std::make_unique<RecordingService> (log, "audio"));
            copy.addService (ServiceDomain::message, std::make_unique<RecordingService> (log, "message"));
            copy.addService (ServiceDomain::editor, std::make_unique<RecordingService> (log, "editor"));
        }
        EXPECT_TRUE (log.empty());

        auto* audio = provider.findService<RecordingService> (ServiceDomain::audio);
        auto* message = provider.findService<RecordingService> (ServiceDomain::message);
        ASSERT_NE (audio, nullptr);
        ASSERT_NE (message, nullptr);
        EXPECT_EQ (audio->getName(), "audio");
        EXPECT_EQ (message->getName(), "message");
    }
    EXPECT_EQ (
        log,
        (std::vector<juce::String>{ "destroyed editor", "destroyed message", "destroyed audio", "destroyed shared" }));
}

TEST (ServiceProvider, SubclassWithoutItsOwnIdentifierIsFoundUnderItsBase)
{
    ServiceProvider provider;
    auto derived = std::make_unique<DerivedProcessorService>();
    auto* raw = derived.get();
    provider.addService<ProcessorBaseService> (ServiceDomain::audio, std::move (derived));

    EXPECT_EQ (DerivedProcessorService::getServiceIdentifier().toString(), "AudioProcessorBase");
    EXPECT_EQ (provider.getService<DerivedProcessorService> (ServiceDomain::audio), raw);
    EXPECT_EQ (provider.findService<ProcessorBaseService> (ServiceDomain::audio), raw);
    EXPECT_EQ (provider.findService<ProcessorBaseService> (ServiceDomain::message), nullptr);
}

TEST (ServiceProvider, CarrierFindsServicesThroughTheHandleItWasBuiltWith)
{
    ServiceProvider provider;
    std::vector<juce::String> log;
    provider.addService (ServiceDomain::shared, std::make_unique<RecordingService> (log, "a"));

    ServiceProviderCarrier carrier (provider);
    EXPECT_EQ (&carrier.getServiceProvider(), &provider);
    EXPECT_NE (carrier.getServiceProvider().findService<RecordingService> (ServiceDomain::shared), nullptr);
}
