#include "ui/kit/Padding.h"

#include <gtest/gtest.h>

namespace
{
constexpr auto unset = Padding::unset;
}

TEST (Padding, PinsTheChosenEdgesThroughResizes)
{
    struct PaddingCase
    {
        const char* name;
        int left, top, right, bottom;
        juce::Rectangle<int> atStart, afterResize; // parent 300 x 500, then 400 x 600
    };
    const PaddingCase cases[] = {
        { "all four", 0, 0, 0, 0, { 0, 0, 300, 500 }, { 0, 0, 400, 600 } },
        { "top and bottom", unset, 0, unset, 90, { 7, 0, 50, 410 }, { 7, 0, 50, 510 } },
        { "left and right", 0, unset, 0, unset, { 0, 8, 300, 20 }, { 0, 8, 400, 20 } },
        { "right only", unset, unset, 10, unset, { 240, 8, 50, 20 }, { 340, 8, 50, 20 } },
        { "left and bottom", 5, unset, unset, 5, { 5, 475, 50, 20 }, { 5, 575, 50, 20 } },
    };
    for (const auto& c : cases)
    {
        juce::Component parent;
        parent.setSize (300, 500);
        auto child = std::make_unique<juce::Component>();
        child->setBounds (7, 8, 50, 20);
        parent.addAndMakeVisible (*child);
        new Padding (*child, c.left, c.top, c.right, c.bottom);
        EXPECT_EQ (child->getBounds(), c.atStart) << c.name;
        parent.setSize (400, 600);
        EXPECT_EQ (child->getBounds(), c.afterResize) << c.name;
    }
}

TEST (Padding, FollowsANewParentAndEndsWithItsComponent)
{
    juce::Component first, second;
    first.setSize (300, 100);
    second.setSize (200, 100);
    auto child = std::make_unique<juce::Component>();
    child->setSize (50, 20);
    new Padding (*child, unset, unset, 10, unset);
    first.addAndMakeVisible (*child);
    EXPECT_EQ (child->getX(), 240) << "it starts listening once the component has a parent";

    second.addAndMakeVisible (*child);
    EXPECT_EQ (child->getX(), 140);
    first.setSize (500, 100);
    EXPECT_EQ (child->getX(), 140) << "the old parent no longer moves it";

    child.reset();
    second.setSize (250, 100); // the padding is gone and no longer listens
    SUCCEED();
}
