#pragma once

#include "core/AbstractPreferenceStore.h"
#include "core/PreferenceKey.h"
#include "core/ProductInfo.h"
#include "core/Service.h"
#include "core/ServiceProviderCarrier.h"

/** The user settings that outlive a plug-in instance, as text under preference keys, stored for the
    application identifier of the product information. Absent keys read as the empty string. Any thread.
*/
class Preferences : public ServiceProviderCarrier, public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (Preferences)

    /** Stores in the user's configuration folder unless another store is given. The product information must
        outlive the service (it is the factory's own record).
    */
    Preferences (const ServiceProvider& serviceProvider,
                 const ProductInfo& productInfo,
                 std::shared_ptr<AbstractPreferenceStore> store = {});

    /** The stored text, or the empty string. */
    juce::String getValue (const PreferenceKey& key) const;

    /** Stores the text and writes it through at once. */
    void setValue (const PreferenceKey& key, const juce::String& value) const;

private:
    const ProductInfo& m_productInfo;
    std::shared_ptr<AbstractPreferenceStore> m_store;
};
