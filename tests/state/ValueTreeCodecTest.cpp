#include "StateTestTypes.h"

#include "state/ValueTreeCodec.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
void fillExample (Example& example)
{
    example.mix.set (0.75f);
    example.bands.get (0).set (true);
    example.bands.get (1).set (false);
    example.point = { 4096, -0.5f, 2 };
}

juce::ValueTree encodeExample()
{
    Example example;
    fillExample (example);
    ValueTreeTranscoderSettings settings;
    return ValueTreeEncoder (settings).encode (example);
}

juce::StringArray decodeInto (const juce::ValueTree& tree, Example& example)
{
    ValueTreeTranscoderSettings settings;
    ValueTreeDecoder (settings).decode (tree, example);
    return settings.getMessages();
}

void expectExampleValues (const Example& example)
{
    EXPECT_EQ (example.mix.getValue(), 0.75f);
    EXPECT_TRUE (example.bands.get (0).getValue());
    EXPECT_FALSE (example.bands.get (1).getValue());
    EXPECT_EQ (example.point.x, 4096);
    EXPECT_EQ (example.point.y, -0.5f);
    EXPECT_EQ (example.point.factor, 2);
}

/** One line per element: depth, type and properties in order, e.g. "1 float id=mix value=0.75". */
void describe (const juce::ValueTree& tree, int depth, std::vector<std::string>& lines)
{
    juce::String line = juce::String (depth) + " " + tree.getType().toString();
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        line << " " << name.toString() << "=" << tree.getProperty (name).toString();
    }
    lines.push_back (line.toStdString());
    for (const auto& child : tree)
        describe (child, depth + 1, lines);
}
} // namespace

TEST (ValueTreeCodec, WorkedExampleEncodesToTheElementTable)
{
    const auto tree = encodeExample();

    std::vector<std::string> lines;
    describe (tree, 0, lines);
    const std::vector<std::string> expected{ "0 Example",
                                             "1 float id=mix value=0.75",
                                             "1 enumeration id=bands",
                                             "2 bool value=1",
                                             "2 bool value=0",
                                             "1 Point id=point",
                                             "2 int id=x value=4096",
                                             "2 float id=y value=-0.5",
                                             "2 int id=factor value=2" };
    EXPECT_EQ (lines, expected);

    // Values are typed vars.
    EXPECT_TRUE (tree.getChild (0).getProperty ("value").isDouble());
    EXPECT_TRUE (tree.getChild (1).getChild (0).getProperty ("value").isBool());
    EXPECT_TRUE (tree.getChild (2).getChild (0).getProperty ("value").isInt());
}

TEST (ValueTreeCodec, RoundTripsThroughStreamAndXml)
{
    const auto tree = encodeExample();

    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    const auto fromStream = juce::ValueTree::readFromData (stream.getData(), stream.getDataSize());

    const auto xml = tree.createXml();
    ASSERT_NE (xml, nullptr);
    const auto fromXml = juce::ValueTree::fromXml (xml->toString());

    for (const auto& source : { tree, fromStream, fromXml })
    {
        Example decoded;
        EXPECT_TRUE (decodeInto (source, decoded).isEmpty());
        expectExampleValues (decoded);
    }
}

TEST (ValueTreeCodec, MissingAndWrongElementsAreReportedAndKeepTheirValues)
{
    auto tree = encodeExample();
    tree.removeChild (tree.getChildWithProperty ("id", "mix"), nullptr);

    // Wrong type for the composite "point": it keeps all its members.
    auto point = tree.getChildWithProperty ("id", "point");
    juce::ValueTree spot ("Spot");
    spot.copyPropertiesAndChildrenFrom (point, nullptr);
    tree.addChild (spot, tree.indexOf (point), nullptr);
    tree.removeChild (point, nullptr);

    Example decoded;
    decoded.point = { 1, 2.0f, 3 };
    const auto messages = decodeInto (tree, decoded);

    EXPECT_EQ (messages, juce::StringArray ({ "Example expects field mix", "Element Point expected, but found Spot" }));
    EXPECT_EQ (decoded.mix.getValue(), 0.0f);       // the default of a fresh object
    EXPECT_TRUE (decoded.bands.get (0).getValue()); // decoding went on after the messages
    EXPECT_EQ (decoded.point.x, 1);
    EXPECT_EQ (decoded.point.y, 2.0f);
    EXPECT_EQ (decoded.point.factor, 3);
}

TEST (ValueTreeCodec, EmptyArraySlotIsWrittenAsEmptyAndRefilledOnDecode)
{
    Example example;
    StandardPointerTypeDescriptor<BoolState>::getInstance().releasePointee (example.bands.getSlotAddress (1));

    ValueTreeTranscoderSettings settings;
    const auto tree = ValueTreeEncoder (settings).encode (example);
    const auto element = tree.getChildWithProperty ("id", "bands").getChild (1);
    EXPECT_EQ (element.getType().toString(), "bool");
    EXPECT_TRUE ((bool)element.getProperty ("empty"));

    Example decoded;
    decoded.bands.get (1).set (true);
    EXPECT_TRUE (decodeInto (tree, decoded).isEmpty());
    ASSERT_NE (decoded.bands.getElementPointer (1), nullptr);
    EXPECT_FALSE (decoded.bands.get (1).getValue()); // a new default element
}

TEST (ValueTreeCodec, ArraysAreRepairedToTheirFixedSize)
{
    struct Case
    {
        int elementsInDocument;
        juce::StringArray expectedMessages;
    };

    for (const auto& c : { Case{ 1, {} }, Case{ 4, {} } })
    {
        auto tree = encodeExample();
        auto bands = tree.getChildWithProperty ("id", "bands");
        while (bands.getNumChildren() > c.elementsInDocument)
            bands.removeChild (bands.getNumChildren() - 1, nullptr);
        while (bands.getNumChildren() < c.elementsInDocument)
            bands.appendChild (bands.getChild (0).createCopy(), nullptr);

        Example decoded;
        EXPECT_EQ (decodeInto (tree, decoded), c.expectedMessages);
        EXPECT_EQ (decoded.bands.getNumSlots(), 2);
        EXPECT_TRUE (decoded.bands.get (0).getValue());
    }
}

TEST (ValueTreeCodec, PointerElementOfUnknownTypeIsReported)
{
    auto tree = encodeExample();
    auto bands = tree.getChildWithProperty ("id", "bands");
    bands.getChild (0).getParent().addChild (juce::ValueTree ("float"), 0, nullptr);
    bands.removeChild (1, nullptr);

    Example decoded;
    EXPECT_EQ (decodeInto (tree, decoded), juce::StringArray ({ "Found unexpected element: float" }));
    EXPECT_FALSE (decoded.bands.get (0).getValue()); // emptied, then refilled with a default
    EXPECT_FALSE (decoded.bands.get (1).getValue());
}

TEST (ValueTreeCodec, TransientAndOptionalMembersAreNotExpected)
{
    struct Flagged
    {
        FloatState kept{ 0.1f };
        FloatState scratch{ 0.2f };
        FloatState optional{ 0.3f };

        static const TypeDescriptor& getStaticDescriptor()
        {
            static const auto descriptor =
                TypeDescriptorBuilder::build (ClassDescriptorBuilder<Flagged, ClassDescriptor<Flagged>> ("Flagged")
                                                  .withMember ("kept", &Flagged::kept)
                                                  .withMember ("scratch", &Flagged::scratch)
                                                  .withFlag (TransientFlag)
                                                  .withMember ("optional", &Flagged::optional)
                                                  .withFlag (OptionalMemberTag));
            return *descriptor;
        }
    };

    Flagged flagged;
    ValueTreeTranscoderSettings settings;
    auto tree = ValueTreeEncoder (settings).encode (flagged);
    EXPECT_EQ (tree.getNumChildren(), 2);
    EXPECT_FALSE (tree.getChildWithProperty ("id", "scratch").isValid());
    EXPECT_TRUE (tree.getChildWithProperty ("id", "optional").isValid()); // written like any other member

    tree.removeChild (tree.getChildWithProperty ("id", "optional"), nullptr);
    Flagged decoded;
    ValueTreeDecoder (settings).decode (tree, decoded);
    EXPECT_TRUE (settings.getMessages().isEmpty());
    EXPECT_EQ (decoded.optional.getValue(), 0.3f);
}

TEST (ValueTreeCodec, ChildOrderDoesNotMatter)
{
    auto tree = encodeExample();
    tree.moveChild (0, 2, nullptr);
    auto point = tree.getChildWithProperty ("id", "point");
    point.moveChild (2, 0, nullptr);

    Example decoded;
    EXPECT_TRUE (decodeInto (tree, decoded).isEmpty());
    expectExampleValues (decoded);
}

TEST (ValueTreeCodec, DecodedLeavesChangeWithoutBroadcast)
{
    Band band;
    band.mix.set (0.3f);
    ValueTreeTranscoderSettings settings;
    const auto tree = ValueTreeEncoder (settings).encode (band);

    Band decoded;
    BroadcastLog log (decoded.mix);
    ValueTreeDecoder (settings).decode (tree, decoded);
    EXPECT_EQ (decoded.mix.getValue(), 0.3f);
    EXPECT_EQ (log.size(), 0u);
    EXPECT_TRUE (settings.getMessages().isEmpty());
}

TEST (ValueTreeCodec, UnusableValuesBecomeDefaultsWithAMessage)
{
    Band band;
    ValueTreeTranscoderSettings settings;
    auto tree = ValueTreeEncoder (settings).encode (band);

    tree.getChildWithProperty ("id", "colour").setProperty ("value", 7, nullptr);
    tree.getChildWithProperty ("id", "steps").setProperty ("value", -1, nullptr);
    tree.getChildWithProperty ("id", "mix").setProperty ("value", std::numeric_limits<double>::infinity(), nullptr);
    tree.getChildWithProperty ("id", "section")
        .getChildWithProperty ("id", "amount")
        .setProperty ("value", std::numeric_limits<double>::quiet_NaN(), nullptr);

    Band decoded;
    decoded.colour.set (Colour::red);
    decoded.steps.set (4);
    ValueTreeDecoder (settings).decode (tree, decoded);

    EXPECT_EQ (decoded.colour.getValue(), Colour::green);
    EXPECT_EQ (decoded.steps.getValue(), 2);
    EXPECT_EQ (decoded.mix.getValue(), 1.0f);
    EXPECT_EQ (decoded.section.amount.getValue(), 0.25f);
    EXPECT_EQ (settings.getMessages(),
               juce::StringArray ({ "BandState field mix has unusable value inf, default used",
                                    "BandState field colour has unusable value 7, default used",
                                    "BandState field steps has unusable value -1, default used",
                                    "SectionState field amount has unusable value nan, default used" }));
}

TEST (ValueTreeCodec, DamagedDocumentsNeverThrowAndNeverStopEarly)
{
    Band reference;
    reference.links.get (2).set (true);
    ValueTreeTranscoderSettings encodeSettings;
    const auto original = ValueTreeEncoder (encodeSettings).encode (reference);

    std::mt19937 random (1234);
    const char* junkTypes[] = { "int", "float", "bool", "string", "enumeration", "SectionState", "Junk", "BandState" };

    for (int round = 0; round < 300; ++round)
    {
        auto tree = original.createCopy();

        // Collect every element, then damage a few of them.
        std::vector<juce::ValueTree> elements;
        std::function<void (juce::ValueTree)> collect = [&] (juce::ValueTree t)
        {
            elements.push_back (t);
            for (auto child : t)
                collect (child);
        };
        collect (tree);

        for (int damage = 0; damage < 4; ++damage)
        {
            auto element = elements[(size_t)(random() % elements.size())];
            switch (random() % 6)
            {
                case 0:
                    if (element.getParent().isValid())
                        element.getParent().removeChild (element, nullptr);
                    break;
                case 1:
                    element.setProperty ("value", juce::String ("garbage"), nullptr);
                    break;
                case 2:
                    element.removeAllProperties (nullptr);
                    break;
                case 3:
                    element.appendChild (juce::ValueTree (junkTypes[random() % 8]), nullptr);
                    break;
                case 4:
                    element.setProperty ("empty", true, nullptr);
                    break;
                default:
                    element.removeAllChildren (nullptr);
                    break;
            }
        }

        Band decoded;
        ValueTreeTranscoderSettings settings;
        EXPECT_NO_THROW (ValueTreeDecoder (settings).decode (tree, decoded));
        EXPECT_EQ (decoded.links.getNumSlots(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_NE (decoded.links.getElementPointer (i), nullptr);
        EXPECT_TRUE (decoded.steps.getValue() >= 0 && decoded.steps.getValue() < 5);
    }

    // Several problems in one document: each is reported, the members after them are still read.
    auto tree = original.createCopy();
    tree.removeChild (tree.getChildWithProperty ("id", "mix"), nullptr);
    tree.removeChild (tree.getChildWithProperty ("id", "steps"), nullptr);
    Band decoded;
    ValueTreeTranscoderSettings settings;
    ValueTreeDecoder (settings).decode (tree, decoded);
    EXPECT_EQ (settings.getMessages(),
               juce::StringArray ({ "BandState expects field mix", "BandState expects field steps" }));
    EXPECT_TRUE (decoded.links.get (2).getValue());
}

TEST (ValueTreeCodec, InvalidTreeIsReportedAsMissing)
{
    Band decoded;
    ValueTreeTranscoderSettings settings;
    ValueTreeDecoder (settings).decode (juce::ValueTree(), decoded);
    EXPECT_EQ (settings.getMessages(), juce::StringArray ({ "Missing element: BandState" }));
}

TEST (ValueTreeCodec, EmptyCompositeElementLeavesTheInstanceUntouched)
{
    auto tree = encodeExample();
    auto point = tree.getChildWithProperty ("id", "point");
    point.removeAllChildren (nullptr);
    point.removeAllProperties (nullptr);

    Example decoded;
    decoded.point = { 9, 9.0f, 9 };
    // The element has lost its "id" too, so the member is missing.
    EXPECT_EQ (decodeInto (tree, decoded), juce::StringArray ({ "Example expects field point" }));

    // An element with neither properties nor children as the root: untouched, no message.
    Point value{ 5, 6.0f, 7 };
    ValueTreeTranscoderSettings settings;
    ValueTreeDecoder (settings).decode (juce::ValueTree ("Point"), value);
    EXPECT_TRUE (settings.getMessages().isEmpty());
    EXPECT_EQ (value.x, 5);
}
