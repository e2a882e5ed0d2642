#pragma once

#include "core/JuceHeaders.h"

/** Keeps a component at fixed distances from any subset of its parent's edges, through resizes of the parent and
    moves to another parent. Made with `new`; it deletes itself with its component and then stops listening to the
    parent. Message thread. */
class Padding : public juce::ComponentListener
{
public:
    /** An edge that is left alone. */
    static constexpr int unset = std::numeric_limits<int>::max();

    Padding (juce::Component& component, int left, int top, int right, int bottom);
    ~Padding() override;

    void componentMovedOrResized (juce::Component&, bool, bool) override { apply(); }
    void componentParentHierarchyChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component& component) override;

    /** Places the component from the parent's size; nothing without a parent. */
    void apply();

private:
    void listenTo (juce::Component* parent);

    juce::Component* m_component;
    juce::Component* m_parent = nullptr;
    int m_left, m_top, m_right, m_bottom;
};
