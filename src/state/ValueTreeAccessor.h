#pragma once

#include "core/JuceHeaders.h"

#include <initializer_list>
#include <memory>

class ValueTreeChildIndex;
class ValueTreeTranscoderSettings;

/** What an upgrade step receives: one element of the tree being upgraded (sharing its element with the caller's
    tree) and the codec settings of the decode. Every operation treats an invalid tree as a null accessor: lookups
    give null accessors and writes do nothing (re-typing excepted, see setType). Copies refer to the same element.
    Used by one thread at a time. */
class ValueTreeAccessor
{
public:
    ValueTreeAccessor() = default;
    ValueTreeAccessor (juce::ValueTree tree, ValueTreeTranscoderSettings& settings)
        : m_tree (std::move (tree))
        , m_settings (&settings)
    {
    }
    ValueTreeAccessor (juce::ValueTree tree, ValueTreeTranscoderSettings* settings)
        : m_tree (std::move (tree))
        , m_settings (settings)
    {
    }

    juce::ValueTree& getTree() noexcept { return m_tree; }
    const juce::ValueTree& getTree() const noexcept { return m_tree; }
    /** The codec settings of the load; only valid when the accessor was made with settings. */
    ValueTreeTranscoderSettings& getSettings() const noexcept { return *m_settings; }
    ValueTreeTranscoderSettings* getContext() const noexcept { return m_settings; }
    bool isNull() const noexcept { return ! m_tree.isValid(); }

    /** The first child whose "id" is `name` (a null accessor when there is none). Repeated lookups on an element of
        many children go through an index of its children that this accessor and its copies share. */
    ValueTreeAccessor getChild (const juce::String& name) const;
    /** The child at a position (a null accessor past the last child). */
    ValueTreeAccessor getChildAt (int index) const;
    /** Sets this element's "id". */
    void setId (const juce::String& name);
    /** Removes the first child named `name` and takes its "id" away. */
    void removeChild (const juce::String& name);
    /** Puts `child` in the place of the first child named `name` (appended when there is none), carrying that name. */
    void replaceChild (const juce::String& name, const ValueTreeAccessor& child);
    void setChild (const juce::String& name, juce::ValueTree child);
    /** Gives the first child named `oldName` the name `newName`; returns it (null when absent). */
    ValueTreeAccessor renameChild (const juce::String& oldName, const juce::String& newName);
    /** Re-types this element: a new element of the type takes over its children and properties and its place in the
        parent; this accessor then refers to the new element. On a null accessor the accessor is left on a new, empty,
        parentless element of that type. */
    void setType (const juce::String& typeName);
    /** Replaces the child at `index` (appends when the index is outside the children); nothing is written on it. */
    void replaceChildAt (int index, const juce::ValueTree& child);
    /** Appends a child (nothing happens on a null accessor or with an invalid child). */
    void appendChild (const juce::ValueTree& child);

    int getNumChildren() const { return m_tree.getNumChildren(); }

    /** The element's "value" read as the primitive codec reads it: 0, 0.0, false or empty when absent. */
    int getInt() const;
    float getFloat() const;
    bool getBool() const;
    juce::String getString() const;
    /** Writes the element's "value" (only when the element exists): an int, a float widened to double, a bool or a
        text. */
    void setInt (int value);
    void setFloat (float value);
    void setBool (bool value);
    void setString (const juce::String& value);

private:
    juce::ValueTree m_tree;
    ValueTreeTranscoderSettings* m_settings = nullptr;
    mutable std::shared_ptr<ValueTreeChildIndex> m_index;
};

/** A new parentless element of `type` with "id" = `name` (none when empty) and then "value" = `value`. */
juce::ValueTree makeIdValueTree (const juce::Identifier& type, const juce::String& name, const juce::var& value);
/** A new parentless element of `type` with "id" = `name` (none when empty) holding `children` in order. */
juce::ValueTree makeIdValueTreeWithChildren (const juce::Identifier& type,
                                             const juce::String& name,
                                             std::initializer_list<juce::ValueTree> children);
/** One wave point: "x" (a negative x is taken modulo 8192), "y" and "factor". */
juce::ValueTree makePointTree (int x, int factor, float y);
