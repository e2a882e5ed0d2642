#include "StateTestTypes.h"

#include "state/ValueTreeCodec.h"

#include <gtest/gtest.h>

namespace
{
/** A versioned root: current version "3"; "1" → "2" renames the member "old" to "gain"; "2" → "3" halves "gain";
    a step from "0" points at an unregistered "missing" version. Each step logs the version the root reads while it
    runs. */
struct Root
{
    FloatState gain{ 0.5f };

    static std::vector<juce::String>& stepLog()
    {
        static std::vector<juce::String> log;
        return log;
    }

    static const TypeDescriptor& getStaticDescriptor()
    {
        static const auto descriptor = TypeDescriptorBuilder::build (
            ClassDescriptorBuilder<Root, ClassDescriptor<Root>> ("Root")
                .withMember ("gain", &Root::gain)
                .withCurrentVersion ("3")
                .translatorVt (
                    "2",
                    [] (ValueTreeAccessor& a)
                    {
                        stepLog().push_back ("2>3 at " + a.getTree()["version"].toString());
                        auto gainTree = a.getTree().getChildWithProperty ("id", "gain");
                        gainTree.setProperty ("value", (double) gainTree.getProperty ("value") / 2.0, nullptr);
                    },
                    "3")
                .translatorVt (
                    "1",
                    [] (ValueTreeAccessor& a)
                    {
                        stepLog().push_back ("1>2 at " + a.getTree()["version"].toString());
                        a.getTree().getChildWithProperty ("id", "old").setProperty ("id", "gain", nullptr);
                    },
                    "2")
                .translatorVt (
                    "0",
                    [] (ValueTreeAccessor&) { stepLog().push_back ("0>?"); },
                    "missing"));
        return *descriptor;
    }
};

juce::ValueTree documentWith (const juce::String& version, const juce::String& gainKey, double gain)
{
    juce::ValueTree tree ("Root");
    if (version.isNotEmpty())
        tree.setProperty ("version", version, nullptr);
    juce::ValueTree leaf ("float");
    leaf.setProperty ("id", gainKey, nullptr).setProperty ("value", gain, nullptr);
    tree.appendChild (leaf, nullptr);
    return tree;
}

struct Decoded
{
    Root root;
    juce::StringArray messages;
};

std::unique_ptr<Decoded> decode (juce::ValueTree tree)
{
    auto result = std::make_unique<Decoded>();
    ValueTreeTranscoderSettings settings;
    Root::stepLog().clear();
    ValueTreeDecoder (settings).decode (tree, result->root);
    result->messages = settings.getMessages();
    return result;
}
} // namespace

TEST (VersionedDescriptor, EncoderStampsTheCurrentVersionOnTheRootOnly)
{
    Root root;
    ValueTreeTranscoderSettings settings;
    const auto tree = ValueTreeEncoder (settings).encode (root);
    EXPECT_EQ (tree.getProperty ("version").toString(), "3");
    for (const auto& child : tree)
        EXPECT_FALSE (child.hasProperty ("version"));
}

TEST (VersionedDescriptor, OlderDocumentsRunTheirStepsInOrder)
{
    struct Case
    {
        const char* version;
        const char* gainKey;
        std::vector<juce::String> steps;
        float expectedGain;
    };

    for (const auto& c : { Case{ "3", "gain", {}, 0.8f },
                           Case{ "2", "gain", { "2>3 at 2" }, 0.4f },
                           Case{ "1", "old", { "1>2 at 1", "2>3 at 2" }, 0.4f } })
    {
        SCOPED_TRACE (c.version);
        auto tree = documentWith (c.version, c.gainKey, 0.8);
        const auto result = decode (tree);
        EXPECT_EQ (Root::stepLog(), c.steps);
        EXPECT_TRUE (result->messages.isEmpty());
        EXPECT_FLOAT_EQ (result->root.gain.getValue(), c.expectedGain);
        EXPECT_EQ (tree.getProperty ("version").toString(), "3"); // the caller's tree is upgraded in place
    }
}

TEST (VersionedDescriptor, StepToAnUnregisteredVersionDecodesWithoutUpgrade)
{
    auto tree = documentWith ("0", "gain", 0.8);
    const auto result = decode (tree);
    EXPECT_EQ (Root::stepLog(), std::vector<juce::String>{});
    EXPECT_FLOAT_EQ (result->root.gain.getValue(), 0.8f);
}

TEST (VersionedDescriptor, UnknownOrMissingVersionIsReportedAndChangesNothing)
{
    const auto unknown = decode (documentWith ("99", "gain", 0.8));
    EXPECT_EQ (unknown->messages, juce::StringArray ({ "Unknown document version: 99" }));
    EXPECT_EQ (unknown->root.gain.getValue(), 0.5f);

    // Without a version no step can be chosen: nothing is decoded (not even as the oldest version, whose tree
    // would otherwise be read), and the load must not look successful.
    const auto missing = decode (documentWith ({}, "gain", 0.8));
    EXPECT_EQ (missing->messages, juce::StringArray ({ "Missing document version" }));
    EXPECT_EQ (Root::stepLog(), std::vector<juce::String>{});
    EXPECT_EQ (missing->root.gain.getValue(), 0.5f);
}
