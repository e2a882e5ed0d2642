#include "core/ServiceProvider.h"

ServiceProvider::Data::Data() = default;

ServiceProvider::Data::~Data()
{
    clearDomain (ServiceDomain::editor);
    clearDomain (ServiceDomain::message);
    clearDomain (ServiceDomain::audio);
    clearDomain (ServiceDomain::shared);
}

ServiceProvider::Data::Domain& ServiceProvider::Data::getDomain (ServiceDomain domain)
{
    const auto index = static_cast<size_t> (domain);
    jassert (index < m_domains.size());
    return m_domains[index];
}

ServiceProvider::Data::Entry& ServiceProvider::Data::getOrCreateEntry (ServiceDomain domain,
                                                                       const juce::Identifier& identifier)
{
    return getDomain (domain).entries[identifier];
}

void ServiceProvider::Data::registerService (ServiceDomain domain,
                                             const juce::Identifier& identifier,
                                             Service* service,
                                             std::shared_ptr<Service> owner)
{
    auto& entry = getOrCreateEntry (domain, identifier);
    entry.service = service;

    // The previous owner goes at once; swapping first keeps the entry consistent while it is destroyed.
    std::swap (entry.owner, owner);
    owner.reset();

    getDomain (domain).registrations.push_back (&entry);

    if (entry.waiting.empty())
        return;

    // Callbacks may register or wait for other services; entries are stable nodes, so the reference holds.
    auto waiting = std::move (entry.waiting);
    entry.waiting.clear();

    for (auto& callback : waiting)
        callback (*service);

    while (!waiting.empty())
        waiting.pop_back();
}

void ServiceProvider::Data::clearDomain (ServiceDomain domain)
{
    auto& record = getDomain (domain);

    for (auto it = record.registrations.rbegin(); it != record.registrations.rend(); ++it)
    {
        auto* entry = *it;

        // The service pointer stays set while the service is destroyed, so its own identifier (and the
        // ones registered before it) still resolve from its destructor.
        auto owner = std::move (entry->owner);
        owner.reset();
        entry->service = nullptr;
    }

    record.registrations.clear();

    auto entries = std::move (record.entries);
    record.entries.clear();
    entries.clear();
}

ServiceProvider::ServiceProvider()
    : m_data (std::make_shared<Data>())
{
}

ServiceProvider::~ServiceProvider() = default;

void ServiceProvider::addService (ServiceDomain domain,
                                  const juce::Identifier& identifier,
                                  std::unique_ptr<Service> service) const
{
    auto* raw = service.get();
    m_data->registerService (domain, identifier, raw, std::shared_ptr<Service> (std::move (service)));
}

void ServiceProvider::addExternalService (ServiceDomain domain,
                                          const juce::Identifier& identifier,
                                          Service* service) const
{
    jassert (service != nullptr);
    m_data->registerService (domain, identifier, service, {});
}

Service* ServiceProvider::findServiceWithIdentifier (ServiceDomain domain, const juce::Identifier& identifier) const
{
    auto& entries = m_data->getDomain (domain).entries;
    const auto found = entries.find (identifier);
    return found != entries.end() ? found->second.service : nullptr;
}

void ServiceProvider::addDeferredLookup (ServiceDomain domain,
                                         const juce::Identifier& identifier,
                                         std::function<void (Service&)> callback) const
{
    auto& entry = m_data->getOrCreateEntry (domain, identifier);

    if (entry.service != nullptr)
    {
        callback (*entry.service);
        return;
    }

    entry.waiting.push_back (std::move (callback));
}

void ServiceProvider::removeExternalService (ServiceDomain domain,
                                             const juce::Identifier& identifier,
                                             Service* service) const
{
    auto& record = m_data->getDomain (domain);
    const auto found = record.entries.find (identifier);
    if (found == record.entries.end() || found->second.service != service || found->second.owner != nullptr)
        return;
    auto* entry = &found->second;
    entry->service = nullptr;
    record.registrations.remove (entry);
}

void ServiceProvider::clearDomain (ServiceDomain domain) const
{
    m_data->clearDomain (domain);
}
