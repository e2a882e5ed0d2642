#include "ui/kit/Padding.h"

Padding::Padding (juce::Component& component, int left, int top, int right, int bottom)
    : m_component (&component)
    , m_left (left)
    , m_top (top)
    , m_right (right)
    , m_bottom (bottom)
{
    m_component->addComponentListener (this);
    listenTo (m_component->getParentComponent());
    apply();
}

Padding::~Padding()
{
    listenTo (nullptr);
    if (m_component != nullptr)
        m_component->removeComponentListener (this);
}

void Padding::listenTo (juce::Component* parent)
{
    if (parent == m_parent)
        return;
    if (m_parent != nullptr)
        m_parent->removeComponentListener (this);
    m_parent = parent;
    if (m_parent != nullptr)
        m_parent->addComponentListener (this);
}

void Padding::componentParentHierarchyChanged (juce::Component& component)
{
    if (&component != m_component || component.getParentComponent() == m_parent)
        return;
    listenTo (component.getParentComponent());
    apply();
}

void Padding::componentBeingDeleted (juce::Component& component)
{
    if (&component == m_parent)
    {
        // The parent goes first: forget it, the component follows with it or gets a new parent.
        m_parent->removeComponentListener (this);
        m_parent = nullptr;
        return;
    }
    if (&component != m_component)
        return;
    m_component->removeComponentListener (this);
    m_component = nullptr;
    delete this;
}

void Padding::apply()
{
    if (m_component == nullptr || m_parent == nullptr)
        return;

    auto bounds = m_component->getBounds();
    const auto pw = m_parent->getWidth();
    const auto ph = m_parent->getHeight();

    if (m_left == unset)
    {
        if (m_right != unset)
            bounds.setX (pw - m_right - bounds.getWidth());
    }
    else
    {
        bounds.setX (m_left);
        if (m_right != unset)
            bounds.setWidth (pw - m_left - m_right);
    }

    if (m_top == unset)
    {
        if (m_bottom != unset)
            bounds.setY (ph - m_bottom - bounds.getHeight());
    }
    else
    {
        bounds.setY (m_top);
        if (m_bottom != unset)
            bounds.setHeight (ph - m_top - m_bottom);
    }
    m_component->setBounds (bounds);
}
