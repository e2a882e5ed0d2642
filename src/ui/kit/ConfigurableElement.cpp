#include "ui/kit/ConfigurableElement.h"

#include "ui/styles/StyleWrapper.h"

ConfigurableElement::ConfigurableElement (const ServiceProvider& serviceProvider)
    : BxComponent (serviceProvider)
{
}

ConfigurableElement::~ConfigurableElement()
{
    m_styleLists.clear();
    deleteOwnedChildren();
}

void ConfigurableElement::place (juce::Component& parent, const Placement& placement)
{
    if (const auto size = getPreferredSize())
        setSize (size->width, size->height);
    BxComponent::place (parent, placement);
}

void ConfigurableElement::setStyle (const StyleWrapper& style)
{
    applyStyle (style.resolve (getServiceProvider()));
}

void ConfigurableElement::setStyleWithOverrides (const StyleWrapper& style)
{
    applyStyleWithOverrides (style.resolve (getServiceProvider()));
}

void ConfigurableElement::applyStyle (const AttributeListSet& lists)
{
    if (lists.empty())
        return;
    takeStyleLists (lists);
}

void ConfigurableElement::applyStyleWithOverrides (const AttributeListSet& lists)
{
    if (lists.empty())
        return;

    AttributeListSet result;
    result.reserve (m_styleLists.size());
    for (size_t i = 0; i < m_styleLists.size(); ++i)
        result.push_back (i < lists.size() ? AttributeList (m_styleLists[i], lists[i]) : m_styleLists[i]);
    takeStyleLists (std::move (result));
}

void ConfigurableElement::takeStyleLists (AttributeListSet lists)
{
    m_styleLists = std::move (lists);
    const auto indexValid = m_selectedIndex >= 0 && m_selectedIndex < (int) m_styleLists.size();
    if (! indexValid)
    {
        m_selectedIndex = 0;
        juce::Component::SafePointer<juce::Component> self (this);
        selectedStyleChanged();
        if (self == nullptr)
            return;
    }
    styleChanged();
}
