#include "core/Preferences.h"

#include "core/FilePreferenceStore.h"

Preferences::Preferences (const ServiceProvider& serviceProvider,
                          const ProductInfo& productInfo,
                          std::shared_ptr<AbstractPreferenceStore> store)
    : ServiceProviderCarrier (serviceProvider)
    , m_productInfo (productInfo)
    , m_store (store != nullptr ? std::move (store) : FilePreferenceStore::getUserStore())
{
}

juce::String Preferences::getValue (const PreferenceKey& key) const
{
    return m_store->getValue (m_productInfo.productIdentifier, key.getKeyText());
}

void Preferences::setValue (const PreferenceKey& key, const juce::String& value) const
{
    m_store->setValue (m_productInfo.productIdentifier, key.getKeyText(), value);
}
