#include "state/ValueTreeChildIndex.h"
#include "state/ValueTreeAccessor.h"

#include <gtest/gtest.h>

namespace
{
juce::ValueTree childIndexTestChild (const juce::String& id)
{
    juce::ValueTree child ("c");
    if (id.isNotEmpty())
        child.setProperty ("id", id, nullptr);
    return child;
}
} // namespace

// A lookup through the index gives what a scan gives, the first child of the name, through every kind of change an
// upgrade step makes to the element, by the accessor or on the tree itself: children added anywhere, removed, moved,
// renamed, given an "id" another child has, or losing theirs.
TEST (ValueTreeChildIndex, LookupsAgreeWithAScanThroughEveryChangeOfTheElement)
{
    const juce::StringArray names{ "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l" };
    juce::Random random (75);
    juce::ValueTree element ("root");
    for (int i = 0; i < 40; ++i)
        element.appendChild (childIndexTestChild (names[i % names.size()] + juce::String (i)), nullptr);
    for (int i = 0; i < 8; ++i)
        element.appendChild (childIndexTestChild (names[i]), nullptr);

    ValueTreeAccessor accessor (element, nullptr);
    const auto expectAgreement = [&]
    {
        for (const auto& name : names)
        {
            const auto expected = element.getChildWithProperty ("id", name);
            EXPECT_EQ (accessor.getChild (name).getTree(), expected) << name;
            auto copy = accessor; // copies share the index
            EXPECT_EQ (copy.getChild (name).getTree(), expected) << name;
        }
    };

    for (int step = 0; step < 2000; ++step)
    {
        const auto name = names[random.nextInt (names.size())];
        const auto count = element.getNumChildren();
        switch (random.nextInt (7))
        {
            case 0:
                element.addChild (childIndexTestChild (name), random.nextInt (count + 1), nullptr);
                break;
            case 1:
                if (count > 20)
                    element.removeChild (random.nextInt (count), nullptr);
                break;
            case 2:
                element.moveChild (random.nextInt (count), random.nextInt (count), nullptr);
                break;
            case 3:
                element.getChild (random.nextInt (count)).setProperty ("id", name, nullptr);
                break;
            case 4:
                element.getChild (random.nextInt (count)).removeProperty ("id", nullptr);
                break;
            case 5:
                accessor.renameChild (name, names[random.nextInt (names.size())]);
                break;
            default:
                accessor.removeChild (name);
                break;
        }
        expectAgreement();
        if (testing::Test::HasFailure())
            FAIL() << "after step " << step;
    }
}

// Once an element's index is built, a lookup costs the same however many children the element has.
TEST (ValueTreeChildIndex, AnElementOfManyChildrenIsLookedUpWithoutAScanPerLookup)
{
    juce::ValueTree element ("root");
    for (int i = 0; i < 200000; ++i)
        element.appendChild (juce::ValueTree ("a"), nullptr);
    element.appendChild (childIndexTestChild ("last"), nullptr);

    std::shared_ptr<ValueTreeChildIndex> index;
    EXPECT_EQ (ValueTreeChildIndex::findChild (element, "last", index), element.getChild (200000));
    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < 100000; ++i)
        ASSERT_FALSE (ValueTreeChildIndex::findChild (element, "missing", index).isValid());
    // A scan per lookup would take minutes; the index takes milliseconds.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 5000.0);
}
