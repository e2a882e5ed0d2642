#pragma once

#include "core/Deletable.h"
#include "core/JuceHeaders.h"
#include "core/Service.h"
#include "core/ServiceDomain.h"

#include <list>
#include <type_traits>
#include <unordered_map>

/** The handle of a plug-in instance's service registry.

    Copies share one registry; it is destroyed with the last handle, clearing the editor, message,
    audio and shared domains in that order. Services are registered under an identifier in one of four
    domains and found again by type. A deferred lookup waits for a service that does not exist yet and
    fires exactly once, on the registering thread.

    The registry takes no lock: it is used by the thread that builds or destroys the processor (and the
    message thread for the editor domain).
*/
class ServiceProvider : public Deletable
{
public:
    /** The registry's four domain records. */
    class Data
    {
    public:
        Data();
        ~Data();

        /** Releases every registration of the domain, newest first (owned services are destroyed),
            then forgets every entry: deferred lookups still waiting are destroyed without being called.
        */
        void clearDomain (ServiceDomain domain);

    private:
        friend class ServiceProvider;

        struct Entry
        {
            Service* service = nullptr;
            std::shared_ptr<Service> owner;
            std::vector<std::function<void (Service&)>> waiting;
        };

        struct IdentifierHash
        {
            size_t operator() (const juce::Identifier& identifier) const noexcept
            {
                return std::hash<const void*>{}(identifier.getCharPointer().getAddress());
            }
        };

        struct Domain
        {
            std::unordered_map<juce::Identifier, Entry, IdentifierHash> entries;
            std::list<Entry*> registrations;
        };

        Domain& getDomain (ServiceDomain domain);
        Entry& getOrCreateEntry (ServiceDomain domain, const juce::Identifier& identifier);
        void registerService (ServiceDomain domain,
                              const juce::Identifier& identifier,
                              Service* service,
                              std::shared_ptr<Service> owner);

        std::array<Domain, serviceDomainCount> m_domains;

        JUCE_DECLARE_NON_COPYABLE (Data)
    };

    /** Makes a new, empty registry. */
    ServiceProvider();
    ServiceProvider (const ServiceProvider&) = default;
    ServiceProvider& operator= (const ServiceProvider&) = default;
    ~ServiceProvider() override;

    /** Registers a service with ownership; an owned service registered earlier under the same identifier
        is released at once. Deferred lookups waiting for the identifier run before this returns.
    */
    void addService (ServiceDomain domain, const juce::Identifier& identifier, std::unique_ptr<Service> service) const;

    /** Registers a service under its class's identifier, with ownership. */
    template <class T>
    void addService (ServiceDomain domain, std::unique_ptr<T> service) const
    {
        addService (domain, T::getServiceIdentifier(), std::unique_ptr<Service> (service.release()));
    }

    /** Registers a service without ownership: the caller keeps it alive until the domain is cleared. */
    void addExternalService (ServiceDomain domain, const juce::Identifier& identifier, Service* service) const;

    /** Registers a service that stays owned elsewhere, under its class's identifier. */
    template <class T>
    void addExternalService (ServiceDomain domain, T* service) const
    {
        addExternalService (domain, T::getServiceIdentifier(), static_cast<Service*> (service));
    }

    /** The service registered under the identifier, or null. */
    Service* findServiceWithIdentifier (ServiceDomain domain, const juce::Identifier& identifier) const;

    /** The service of class T; it must be registered in the domain. */
    template <class T>
    T* getService (ServiceDomain domain) const
    {
        auto* service = findServiceWithIdentifier (domain, T::getServiceIdentifier());
        jassert (service != nullptr);
        return static_cast<T*> (service);
    }

    /** The service of class T, or null when it is not registered in the domain. */
    template <class T>
    T* findService (ServiceDomain domain) const
    {
        return static_cast<T*> (findServiceWithIdentifier (domain, T::getServiceIdentifier()));
    }

    /** The service of class T registered under an explicit identifier, or null. */
    template <class T>
    T* findService (ServiceDomain domain, const juce::Identifier& identifier) const
    {
        return static_cast<T*> (findServiceWithIdentifier (domain, identifier));
    }

    /** Calls back once with the service: now when it is registered, else inside its registration.
        The callback must not be empty.
    */
    template <class T>
    void addServiceListener (ServiceDomain domain, std::function<void (T&)> callback) const
    {
        addServiceListener<T> (domain, T::getServiceIdentifier(), std::move (callback));
    }

    /** As above, for a service registered under an explicit identifier. */
    template <class T>
    void addServiceListener (ServiceDomain domain,
                             const juce::Identifier& identifier,
                             std::function<void (T&)> callback) const
    {
        addDeferredLookup (domain,
                           identifier,
                           [callback = std::move (callback)] (Service& service)
                           { callback (static_cast<T&> (service)); });
    }

    /** Stores the service's address into target once it is available, then calls the callback if one
        was given. target must stay valid until then or until the domain is cleared.
    */
    template <class T>
    void fillServiceDelayed (T*& target,
                             ServiceDomain domain,
                             std::type_identity_t<std::function<void (T&)>> callback = {}) const
    {
        fillServiceDelayed<T> (target, domain, T::getServiceIdentifier(), std::move (callback));
    }

    /** As above, for a service registered under an explicit identifier. */
    template <class T>
    void fillServiceDelayed (T*& target,
                             ServiceDomain domain,
                             const juce::Identifier& identifier,
                             std::type_identity_t<std::function<void (T&)>> callback = {}) const
    {
        auto* targetAddress = &target;
        addDeferredLookup (domain,
                           identifier,
                           [targetAddress, callback = std::move (callback)] (Service& service)
                           {
                               auto& typed = static_cast<T&> (service);
                               *targetAddress = &typed;
                               if (callback)
                                   callback (typed);
                           });
    }

    /** Undoes an external registration: the identifier resolves to nothing again, but only while it still
        designates that service (a later registration under the identifier is left alone). */
    void removeExternalService (ServiceDomain domain, const juce::Identifier& identifier, Service* service) const;

    /** Releases every registration of the domain, newest first. */
    void clearDomain (ServiceDomain domain) const;

    /** True when no other handle shares this registry: destroying this one destroys the registry. */
    bool isLastHandle() const noexcept { return m_data.use_count() == 1; }

    /** The registry data shared by every copy of this handle. */
    Data& getData() const noexcept { return *m_data; }

private:
    void addDeferredLookup (ServiceDomain domain,
                            const juce::Identifier& identifier,
                            std::function<void (Service&)> callback) const;

    std::shared_ptr<Data> m_data;
};
