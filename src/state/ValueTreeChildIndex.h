#pragma once

#include "core/JuceHeaders.h"

#include <memory>
#include <unordered_map>

/** The children of one element by their "id", so that a lookup by name costs the same however many children the
    element has. A lookup gives the first child whose "id" is the name, as juce::ValueTree::getChildWithProperty does.
    The index follows the element as it changes (it listens to it): children added or removed and a child's "id"
    changed update it, and the rare change it cannot follow (a second child of the same "id") makes the next lookup
    build it anew. Used by one thread at a time, the thread that changes the element. */
class ValueTreeChildIndex : private juce::ValueTree::Listener
{
public:
    explicit ValueTreeChildIndex (juce::ValueTree element);
    ~ValueTreeChildIndex() override;

    ValueTreeChildIndex (const ValueTreeChildIndex&) = delete;
    ValueTreeChildIndex& operator= (const ValueTreeChildIndex&) = delete;

    const juce::ValueTree& getElement() const noexcept { return m_element; }

    /** The first child whose "id" is `name`, or an invalid tree. */
    juce::ValueTree find (const juce::String& name);

    /** The first child of `element` whose "id" is `name` (an invalid tree when there is none or the element is
        invalid). An element of few children is scanned; for one of many, the first lookup scans and makes `index`
        for the element, which the next lookups build and use: a lookup made once costs one scan, lookups made again
        and again cost one scan in all. */
    static juce::ValueTree
    findChild (const juce::ValueTree& element, const juce::String& name, std::shared_ptr<ValueTreeChildIndex>& index);

    /** Below this many children a scan costs no more than the index. */
    static constexpr int minChildren = 16;

private:
    void build();
    void add (const juce::ValueTree& child);

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

    juce::ValueTree m_element;
    std::unordered_map<juce::String, juce::ValueTree> m_children;
    /** Whether the index is true to the element (false: built anew at the next lookup). */
    bool m_built = false;
    /** Whether two children carry one "id": then which is first depends on the order, which the index does not
        follow. */
    bool m_duplicates = false;
};
