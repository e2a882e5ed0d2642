#include "state/ValueTreeChildIndex.h"

#include "tables/StateIdentifiers.h"

namespace
{
/** The "id" of a child as text, as getChildWithProperty compares it with a name; empty for none. */
juce::String childIndexKeyOf (const juce::ValueTree& child)
{
    const auto& id = child.getProperty (StateIdentifiers::id);
    return id.isVoid() || id.isObject() || id.isArray() || id.isBinaryData() ? juce::String() : id.toString();
}
} // namespace

ValueTreeChildIndex::ValueTreeChildIndex (juce::ValueTree element)
    : m_element (std::move (element))
{
    m_element.addListener (this);
}

ValueTreeChildIndex::~ValueTreeChildIndex()
{
    m_element.removeListener (this);
}

juce::ValueTree ValueTreeChildIndex::find (const juce::String& name)
{
    if (! m_built)
        build();
    const auto found = m_children.find (name);
    return found != m_children.end() ? found->second : juce::ValueTree();
}

juce::ValueTree ValueTreeChildIndex::findChild (const juce::ValueTree& element,
                                                const juce::String& name,
                                                std::shared_ptr<ValueTreeChildIndex>& index)
{
    if (! element.isValid())
        return {};
    if (element.getNumChildren() < minChildren)
        return element.getChildWithProperty (StateIdentifiers::id, name);
    if (index == nullptr || index->getElement() != element)
    {
        // The first lookup scans; the index is built when a second one comes.
        index = std::make_shared<ValueTreeChildIndex> (element);
        return element.getChildWithProperty (StateIdentifiers::id, name);
    }
    return index->find (name);
}

void ValueTreeChildIndex::build()
{
    m_children.clear();
    m_duplicates = false;
    m_children.reserve ((size_t) m_element.getNumChildren());
    for (const auto& child : m_element)
        add (child);
    m_built = true;
}

void ValueTreeChildIndex::add (const juce::ValueTree& child)
{
    const auto key = childIndexKeyOf (child);
    if (key.isNotEmpty() && ! m_children.emplace (key, child).second)
        m_duplicates = true;
}

void ValueTreeChildIndex::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property != StateIdentifiers::id || ! m_built || tree.getParent() != m_element)
        return;
    if (m_duplicates)
    {
        m_built = false;
        return;
    }
    // The child's old "id" is no longer known: find it by the child.
    for (auto entry = m_children.begin(); entry != m_children.end(); ++entry)
    {
        if (entry->second == tree)
        {
            m_children.erase (entry);
            break;
        }
    }
    const auto key = childIndexKeyOf (tree);
    // Another child of the new "id" may come before or after this one: only a new build knows.
    if (key.isNotEmpty() && m_children.count (key) != 0)
        m_built = false;
    else
        add (tree);
}

void ValueTreeChildIndex::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (! m_built || parent != m_element)
        return;
    const auto key = childIndexKeyOf (child);
    if (key.isNotEmpty() && m_children.count (key) != 0)
        m_built = false;
    else
        add (child);
}

void ValueTreeChildIndex::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (! m_built || parent != m_element)
        return;
    if (m_duplicates)
    {
        m_built = false;
        return;
    }
    const auto key = childIndexKeyOf (child);
    if (const auto found = m_children.find (key); found != m_children.end() && found->second == child)
        m_children.erase (found);
}

void ValueTreeChildIndex::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    if (parent == m_element && m_duplicates)
        m_built = false;
}

void ValueTreeChildIndex::valueTreeRedirected (juce::ValueTree&)
{
    m_built = false;
}
