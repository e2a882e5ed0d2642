#include "state/ValueTreeAccessor.h"
#include "tables/StateIdentifiers.h"

#include <gtest/gtest.h>

namespace
{
juce::ValueTree accessorTestTree()
{
    juce::ValueTree root ("R");
    for (auto name : { "a", "b", "c", "b" })
        root.appendChild (makeIdValueTree ("int", name, juce::String (name) == "b" ? 2 : 1), nullptr);
    root.getChild (3).setProperty ("value", 22, nullptr);
    return root;
}

juce::String accessorTestIds (const juce::ValueTree& tree)
{
    juce::StringArray ids;
    for (const auto& child : tree)
        ids.add (child.getProperty (StateIdentifiers::id, "-").toString());
    return ids.joinIntoString (" ");
}
} // namespace

TEST (ValueTreeAccessor, NamedOperationsActOnTheFirstChildOfThatName)
{
    auto root = accessorTestTree();
    ValueTreeAccessor accessor (root, nullptr);

    EXPECT_EQ (accessor.getChild ("b").getInt(), 2);
    auto removed = accessor.getChild ("b");
    accessor.removeChild ("b");
    EXPECT_EQ (accessorTestIds (root), "a c b");
    EXPECT_FALSE (removed.getTree().hasProperty (StateIdentifiers::id));
    EXPECT_EQ (accessor.getChild ("b").getInt(), 22);

    auto renamed = accessor.renameChild ("a", "z");
    EXPECT_EQ (accessorTestIds (root), "z c b");
    EXPECT_EQ (renamed.getInt(), 1);
    EXPECT_TRUE (accessor.renameChild ("absent", "y").isNull());
    EXPECT_EQ (accessorTestIds (root), "z c b");
}

TEST (ValueTreeAccessor, ReplacingKeepsThePlaceOrAppends)
{
    auto root = accessorTestTree();
    ValueTreeAccessor accessor (root, nullptr);
    auto old = root.getChild (2);

    accessor.setChild ("c", makeIdValueTree ("float", "ignored", 0.5));
    EXPECT_EQ (accessorTestIds (root), "a b c b");
    EXPECT_EQ (root.getChild (2).getType().toString(), "float");
    EXPECT_FALSE (old.getParent().isValid());
    EXPECT_FALSE (old.hasProperty (StateIdentifiers::id));

    accessor.setChild ("new", makeIdValueTree ("int", {}, 7));
    EXPECT_EQ (accessorTestIds (root), "a b c b new");

    // A child of the same element moves: it leaves its old place, and the index was taken before it left.
    accessor.replaceChild ("c", accessor.getChild ("a"));
    EXPECT_EQ (accessorTestIds (root), "b b c new");

    accessor.replaceChildAt (9, makeIdValueTree ("int", "tail", 1));
    EXPECT_EQ (accessorTestIds (root), "b b c new tail");
    accessor.replaceChildAt (0, makeIdValueTree ("int", {}, 1));
    EXPECT_EQ (accessorTestIds (root), "- b c new tail");
}

TEST (ValueTreeAccessor, RetypingKeepsChildrenPropertiesAndPlace)
{
    juce::ValueTree root ("R");
    root.appendChild (makeIdValueTree ("int", "first", 1), nullptr);
    auto target = makeIdValueTree ("Old", "target", 3);
    for (auto name : { "a", "b", "c" })
        target.appendChild (makeIdValueTree ("int", name, 0), nullptr);
    root.appendChild (target, nullptr);
    root.appendChild (makeIdValueTree ("int", "last", 1), nullptr);

    ValueTreeAccessor accessor (root, nullptr);
    auto child = accessor.getChild ("target");
    auto held = child.getChild ("b");
    child.setType ("New");

    const auto retyped = root.getChild (1);
    EXPECT_EQ (retyped.getType().toString(), "New");
    EXPECT_EQ (retyped, child.getTree());
    EXPECT_EQ (accessorTestIds (retyped), "a b c");
    EXPECT_EQ (retyped.getPropertyName (0).toString(), "id");
    EXPECT_EQ (retyped.getPropertyName (1).toString(), "value");
    EXPECT_EQ (held.getTree().getParent(), retyped);
    EXPECT_EQ (target.getNumChildren(), 0);
    EXPECT_FALSE (target.getParent().isValid());

    // A null accessor ends on a new element outside the document.
    auto absent = accessor.getChild ("absent");
    absent.setType ("Other");
    absent.appendChild (makeIdValueTree ("int", "x", 1));
    EXPECT_EQ (root.getNumChildren(), 3);
}

TEST (ValueTreeAccessor, BuildersAndPoints)
{
    const auto unnamed = makeIdValueTree ("int", {}, 4);
    EXPECT_EQ (unnamed.getNumProperties(), 1);
    const auto named = makeIdValueTree ("int", "n", 4);
    EXPECT_EQ (named.getPropertyName (0).toString(), "id");
    EXPECT_EQ (named.getPropertyName (1).toString(), "value");

    struct Case
    {
        int x, storedX;
    };
    for (auto c : { Case{ -1, 8191 }, Case{ 0, 0 }, Case{ 8192, 8192 } })
    {
        const auto point = makePointTree (c.x, 3, 0.4f);
        EXPECT_EQ (point.getType().toString(), "Point");
        EXPECT_EQ ((int) point.getChild (0)["value"], c.storedX);
        EXPECT_EQ ((double) point.getChild (1)["value"], (double) 0.4f);
        EXPECT_EQ ((int) point.getChild (2)["value"], 3);
    }
}
