#include "ui/styles/StylesCache.h"

StylesCache::StylesCache (const ServiceProvider& provider)
{
    m_subcaches.max_load_factor (1.0f);
    provider.fillServiceDelayed<StylesBase> (m_styles, ServiceDomain::editor);
}

StylesCache& StylesCache::registerIn (const ServiceProvider& provider)
{
    auto cache = std::make_unique<StylesCache> (provider);
    auto& result = *cache;
    provider.addService<StylesCache> (ServiceDomain::editor, std::move (cache));
    return result;
}

const AttributeListSet& StylesCache::getEmptySet()
{
    static const AttributeListSet empty;
    return empty;
}
