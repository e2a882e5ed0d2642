#include "state/ValueTreeAccessor.h"

#include "state/TypeDescriptor.h"
#include "state/ValueTreeChildIndex.h"
#include "tables/StateIdentifiers.h"

ValueTreeAccessor ValueTreeAccessor::getChild (const juce::String& name) const
{
    return { ValueTreeChildIndex::findChild (m_tree, name, m_index), m_settings };
}

ValueTreeAccessor ValueTreeAccessor::getChildAt (int index) const
{
    return { m_tree.getChild (index), m_settings };
}

void ValueTreeAccessor::setId (const juce::String& name)
{
    if (m_tree.isValid())
        m_tree.setProperty (StateIdentifiers::id, name, nullptr);
}

void ValueTreeAccessor::removeChild (const juce::String& name)
{
    auto child = getChild (name).m_tree;
    if (! child.isValid())
        return;
    m_tree.removeChild (child, nullptr);
    child.removeProperty (StateIdentifiers::id, nullptr);
}

void ValueTreeAccessor::replaceChild (const juce::String& name, const ValueTreeAccessor& child)
{
    if (! m_tree.isValid())
        return;

    auto old = getChild (name).m_tree;
    const auto index = old.isValid() ? m_tree.indexOf (old) : -1;
    if (old.isValid())
    {
        m_tree.removeChild (old, nullptr);
        old.removeProperty (StateIdentifiers::id, nullptr);
    }

    auto fresh = child.m_tree;
    if (! fresh.isValid())
        return;
    auto parent = fresh.getParent();
    if (parent.isValid())
        parent.removeChild (fresh, nullptr);
    fresh.setProperty (StateIdentifiers::id, name, nullptr);
    m_tree.addChild (fresh, index, nullptr);
}

void ValueTreeAccessor::setChild (const juce::String& name, juce::ValueTree child)
{
    replaceChild (name, ValueTreeAccessor (std::move (child), m_settings));
}

ValueTreeAccessor ValueTreeAccessor::renameChild (const juce::String& oldName, const juce::String& newName)
{
    auto child = getChild (oldName);
    child.setId (newName);
    return child;
}

void ValueTreeAccessor::setType (const juce::String& typeName)
{
    juce::ValueTree fresh{ juce::Identifier (typeName) };
    if (! m_tree.isValid())
    {
        m_tree = fresh;
        return;
    }

    while (m_tree.getNumChildren() > 0)
    {
        auto child = m_tree.getChild (0);
        m_tree.removeChild (0, nullptr);
        fresh.appendChild (child, nullptr);
    }
    for (int i = 0; i < m_tree.getNumProperties(); ++i)
    {
        const auto name = m_tree.getPropertyName (i);
        fresh.setProperty (name, m_tree.getProperty (name), nullptr);
    }

    auto parent = m_tree.getParent();
    if (parent.isValid())
    {
        const auto index = parent.indexOf (m_tree);
        parent.removeChild (index, nullptr);
        parent.addChild (fresh, index, nullptr);
    }
    m_tree = fresh;
}

void ValueTreeAccessor::replaceChildAt (int index, const juce::ValueTree& child)
{
    if (! m_tree.isValid())
        return;
    if (juce::isPositiveAndBelow (index, m_tree.getNumChildren()))
        m_tree.removeChild (index, nullptr);
    if (child.isValid())
        m_tree.addChild (child, index, nullptr);
}

void ValueTreeAccessor::appendChild (const juce::ValueTree& child)
{
    if (m_tree.isValid() && child.isValid())
        m_tree.appendChild (child, nullptr);
}

int ValueTreeAccessor::getInt() const
{
    int value = 0;
    ConcretePrimitiveTypeDescriptor<int>::getInstance().fromVar (m_tree.getProperty (StateIdentifiers::value), &value);
    return value;
}

float ValueTreeAccessor::getFloat() const
{
    float value = 0.0f;
    ConcretePrimitiveTypeDescriptor<float>::getInstance().fromVar (m_tree.getProperty (StateIdentifiers::value),
                                                                   &value);
    return value;
}

bool ValueTreeAccessor::getBool() const
{
    bool value = false;
    ConcretePrimitiveTypeDescriptor<bool>::getInstance().fromVar (m_tree.getProperty (StateIdentifiers::value), &value);
    return value;
}

juce::String ValueTreeAccessor::getString() const
{
    juce::String value;
    ConcretePrimitiveTypeDescriptor<juce::String>::getInstance().fromVar (m_tree.getProperty (StateIdentifiers::value),
                                                                          &value);
    return value;
}

void ValueTreeAccessor::setInt (int value)
{
    if (m_tree.isValid())
        m_tree.setProperty (StateIdentifiers::value, value, nullptr);
}

void ValueTreeAccessor::setFloat (float value)
{
    if (m_tree.isValid())
        m_tree.setProperty (StateIdentifiers::value, static_cast<double> (value), nullptr);
}

void ValueTreeAccessor::setBool (bool value)
{
    if (m_tree.isValid())
        m_tree.setProperty (StateIdentifiers::value, value, nullptr);
}

void ValueTreeAccessor::setString (const juce::String& value)
{
    if (m_tree.isValid())
        m_tree.setProperty (StateIdentifiers::value, value, nullptr);
}

//==============================================================================
juce::ValueTree makeIdValueTree (const juce::Identifier& type, const juce::String& name, const juce::var& value)
{
    juce::ValueTree tree (type);
    if (name.isNotEmpty())
        tree.setProperty (StateIdentifiers::id, name, nullptr);
    tree.setProperty (StateIdentifiers::value, value, nullptr);
    return tree;
}

juce::ValueTree makeIdValueTreeWithChildren (const juce::Identifier& type,
                                             const juce::String& name,
                                             std::initializer_list<juce::ValueTree> children)
{
    juce::ValueTree tree (type);
    if (name.isNotEmpty())
        tree.setProperty (StateIdentifiers::id, name, nullptr);
    for (auto child : children)
    {
        if (! child.isValid())
            continue;
        auto parent = child.getParent();
        if (parent.isValid())
            parent.removeChild (child, nullptr);
        tree.appendChild (child, nullptr);
    }
    return tree;
}

juce::ValueTree makePointTree (int x, int factor, float y)
{
    const auto storedX = x < 0 ? x + 8192 : x;
    return makeIdValueTreeWithChildren ("Point",
                                        {},
                                        { makeIdValueTree (StateIdentifiers::intType, "x", storedX),
                                          makeIdValueTree (StateIdentifiers::floatType, "y", static_cast<double> (y)),
                                          makeIdValueTree (StateIdentifiers::intType, "factor", factor) });
}
