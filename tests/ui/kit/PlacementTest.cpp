#include "support/ui/KitTestEditor.h"

#include "ui/kit/ConfigurableElement.h"
#include "ui/kit/Placement.h"

#include <gtest/gtest.h>

namespace PlacementTestDetail
{
constexpr int u = Placement::unset;

/** An element that asks for a size of its own. */
struct SizedElement : ConfigurableElement
{
    using ConfigurableElement::ConfigurableElement;
    std::optional<ElementSize> getPreferredSize() const override { return ElementSize{ 30, 12 }; }
};
} // namespace PlacementTestDetail

using namespace PlacementTestDetail;

TEST (Placement, EachKindSetsTheRectangleItDescribesAndKeepsWhatIsUnset)
{
    struct Case
    {
        const char* name;
        std::function<void (juce::Component&)> apply;
        juce::Rectangle<int> expected;
    };
    // Every case starts from a component at (7, 9) sized 40 x 20.
    const std::vector<Case> cases{
        { "Bounds all given", [] (juce::Component& c) { Bounds (1, 2, 3, 4).apply (c); }, { 1, 2, 3, 4 } },
        { "Bounds all unset", [] (juce::Component& c) { Bounds (u, u, u, u).apply (c); }, { 7, 9, 40, 20 } },
        { "Bounds width unset", [] (juce::Component& c) { Bounds (1, 2, u, 4).apply (c); }, { 1, 2, 40, 4 } },
        { "TopLeft", [] (juce::Component& c) { TopLeft (10, 5).apply (c); }, { 10, 5, 40, 20 } },
        { "TopLeft x unset", [] (juce::Component& c) { TopLeft (u, 5).apply (c); }, { 7, 5, 40, 20 } },
        { "TopRight anchors the right edge", [] (juce::Component& c) { TopRight (300, 3).apply (c); }, { 260, 3, 40, 20 } },
        { "TopRight x unset", [] (juce::Component& c) { TopRight (u, 3).apply (c); }, { 7, 3, 40, 20 } },
        { "TopLeftWidth", [] (juce::Component& c) { TopLeftWidth (10, 5, 60).apply (c); }, { 10, 5, 60, 20 } },
        { "TopRightWidth", [] (juce::Component& c) { TopRightWidth (100, 5, 60).apply (c); }, { 40, 5, 60, 20 } },
        { "TopRightWidth width unset stays put", [] (juce::Component& c) { TopRightWidth (100, 5, u).apply (c); }, { 7, 5, 40, 20 } },
        { "TopCenterHeight", [] (juce::Component& c) { TopCenterHeight (100, 4, 21).apply (c); }, { 80, 4, 40, 21 } },
        { "TopCenterHeight x unset", [] (juce::Component& c) { TopCenterHeight (u, 4, 21).apply (c); }, { 7, 4, 40, 21 } },
    };
    for (const auto& c : cases)
    {
        juce::Component component;
        component.setBounds (7, 9, 40, 20);
        c.apply (component);
        EXPECT_EQ (component.getBounds(), c.expected) << c.name;
    }

    juce::Component odd;
    odd.setBounds (0, 0, 41, 10);
    TopCenterHeight (100, 0, 10).apply (odd);
    EXPECT_EQ (odd.getX(), 80) << "41 / 2 truncates to 20";
}

TEST (Placement, ConversionsDescribeTheSameRectangleAndPropagateUnset)
{
    const TopLeft topLeft (10, 5);
    EXPECT_EQ (topLeft.toTopRight (30).x, 40);
    EXPECT_EQ (topLeft.toBounds (30, 8).width, 30);
    EXPECT_EQ (TopRight (40, 5).toTopLeft (30).x, 10);
    EXPECT_EQ (TopRight (40, 5).toTopRightWidth (30).width, 30);
    EXPECT_EQ (TopLeftWidth (10, 5, 30).toTopRight().x, 40);
    EXPECT_EQ (TopRightWidth (40, 5, 30).toBounds (8).x, 10);
    EXPECT_EQ (TopCenterHeight (100, 4, 21).toBounds (41).x, 80);

    const TopLeft unsetX (u, 5);
    EXPECT_EQ (unsetX.toTopRight (30).x, u) << "a derived coordinate with an unset part is unset";
    const auto widthOnly = unsetX.toTopLeftWidth (30);
    EXPECT_EQ (widthOnly.x, u) << "a copied coordinate stays unset";
    EXPECT_EQ (widthOnly.width, 30);
    EXPECT_EQ (TopRightWidth (40, 5, u).toTopLeft().x, u);
    EXPECT_EQ (TopCenterHeight (u, 4, 21).toBounds (41).x, u);
}

TEST (Placement, PlacingAnElementTakesItsPreferredSizeUnlessTheBoundsAreGiven)
{
    KitTestEditor editor;
    juce::Component parent;
    juce::Component other;
    parent.addAndMakeVisible (other);

    auto* element = new SizedElement (editor.provider);
    element->place (parent, TopLeft (10, 5));
    EXPECT_EQ (element->getBounds(), juce::Rectangle<int> (10, 5, 30, 12));
    EXPECT_TRUE (element->isVisible());
    EXPECT_EQ (parent.getChildComponent (parent.getNumChildComponents() - 1), element) << "placed on top";

    element->place (parent, Bounds (1, 2, 3, 4));
    EXPECT_EQ (element->getBounds(), juce::Rectangle<int> (1, 2, 3, 4));
    parent.removeChildComponent (element);
    delete element;
}
