#include "ui/kit/CompositeControl.h"

CompositeControl::CompositeControl (const ServiceProvider& serviceProvider, ValueAdapterCarrier adapter)
    : ReactiveControl (serviceProvider, std::move (adapter))
{
}

CompositeControl::~CompositeControl()
{
    m_namedParts.clear();
    m_indexedParts.clear();
    m_parts.clear();
    m_layout.reset();
}

void CompositeControl::addPart (const ElementId& id, ControlElement* part)
{
    jassert (part != nullptr);
    if (id.isIndexed())
    {
        m_indexedParts.resize ((size_t) id.index + 1, nullptr);
        m_indexedParts[(size_t) id.index] = part;
    }
    else
        m_namedParts[id.name] = part;

    m_parts.push_back (part);
    addAndMakeVisible (part);
    part->setOwnerControl (this);
    partAdded();
}

ControlElement* CompositeControl::findPart (const ElementId& id) const
{
    if (id.isIndexed())
        return id.index < (int) m_indexedParts.size() ? m_indexedParts[(size_t) id.index] : nullptr;
    const auto found = m_namedParts.find (id.name);
    return found != m_namedParts.end() ? found->second : nullptr;
}

void CompositeControl::setLayout (std::unique_ptr<ControlLayout> layout)
{
    m_layout = std::move (layout);
    if (m_layout != nullptr)
        m_layout->setControl (this);
}

void CompositeControl::place (juce::Component& parent, const Placement& placement)
{
    const auto oldSize = getBounds().getBottomRight() - getPosition();
    ConfigurableElement::place (parent, placement);
    if (getBounds().getBottomRight() - getPosition() == oldSize)
        layOutNow();
}

std::optional<ElementSize> CompositeControl::getCombinedPartSize() const
{
    std::optional<ElementSize> combined;
    for (auto* part : m_parts)
    {
        if (part->getParentComponent() != this)
            continue;
        if (const auto size = part->getPreferredSize())
        {
            if (! combined.has_value())
                combined = ElementSize{};
            combined->width = std::max (combined->width, size->width);
            combined->height = std::max (combined->height, size->height);
        }
    }
    return combined;
}

std::optional<ElementSize> CompositeControl::getPreferredSize() const
{
    return m_layout != nullptr ? m_layout->getPreferredSize() : getCombinedPartSize();
}

void CompositeControl::resized()
{
    layOutNow();
}

void CompositeControl::layOutNow()
{
    m_inLayoutPass = true;
    layOutParts();
    m_inLayoutPass = false;
}

void CompositeControl::layOutParts()
{
    if (m_layout != nullptr)
    {
        m_layout->layOut();
        return;
    }
    for (auto* part : m_parts)
        if (part->getParentComponent() == this)
            part->setBounds (getLocalBounds());
}

void CompositeControl::controlStateChanged()
{
    juce::Component::SafePointer<juce::Component> self (this);
    ControlElement::controlStateChanged();
    const auto parts = m_parts;
    for (auto* part : parts)
    {
        if (self == nullptr)
            return;
        part->controlStateChanged();
    }
    if (self != nullptr && m_relayoutOnStateChange)
        layOutParts();
}

void CompositeControl::valueChanged (ValueAdapter& adapter, StateUpdateContext context)
{
    juce::Component::SafePointer<juce::Component> self (this);
    const auto parts = m_parts;
    for (auto* part : parts)
    {
        part->valueChanged (adapter, context);
        if (self == nullptr)
            return;
    }
    ReactiveControl::valueChanged (adapter, context);
    if (self != nullptr && m_relayoutOnValueChange)
        layOutParts();
}

void CompositeControl::selectedStyleChanged()
{
    juce::Component::SafePointer<juce::Component> self (this);
    const auto parts = m_parts;
    for (auto* part : parts)
    {
        const auto count = part->getNumStyles();
        if (count <= 0)
            continue;
        const auto index = getSelectedStyleIndex() % count;
        if (index != part->getSelectedStyleIndex())
            part->selectStyle (index);
        if (self == nullptr)
            return;
    }
}
