#include "ui/kit/Configurable.h"

Configurable::Configurable()
{
    m_styleLists.emplace_back();
}

Configurable::~Configurable() = default;

const ConfigurableClass& Configurable::getConfigurableClass() const
{
    return Base::initConfigurableClass();
}

const AttributeList& Configurable::getStyle() const noexcept
{
    static const AttributeList empty;
    return m_selectedIndex >= 0 && m_selectedIndex < (int) m_styleLists.size() ? m_styleLists[(size_t) m_selectedIndex]
                                                                               : empty;
}

void Configurable::selectStyle (int index)
{
    if (index < 0 || index >= (int) m_styleLists.size() || index == m_selectedIndex)
        return;
    m_selectedIndex = index;
    selectedStyleChanged();
    styleChanged();
}

void Configurable::resetStyleLists()
{
    m_styleLists.assign (2, AttributeList{});
    if (m_selectedIndex != 0)
    {
        m_selectedIndex = 0;
        selectedStyleChanged();
    }
    styleChanged();
}
