#pragma once

#include "core/MemoryPreferenceStore.h"
#include "engine/ProductFactory.h"

/** The product with its preferences kept in memory, for the developer tools: they never read or write the user's
    configuration. */
class MemoryPreferencesProductFactory : public ProductFactory
{
public:
    std::shared_ptr<AbstractPreferenceStore> getPreferenceStore() override { return m_store; }

private:
    std::shared_ptr<MemoryPreferenceStore> m_store = std::make_shared<MemoryPreferenceStore>();
};
