#include "ui/styles/StyleWrapper.h"

StyleWrapper::StyleWrapper()
    : m_resolve ([] (const StylesCache&) -> const AttributeListSet& { return StylesCache::getEmptySet(); })
{
}

const AttributeListSet& StyleWrapper::resolve (const ServiceProvider& provider) const
{
    const auto* cache = provider.findService<StylesCache> (ServiceDomain::editor);
    if (cache == nullptr)
        return StylesCache::getEmptySet();
    return m_resolve (*cache);
}
