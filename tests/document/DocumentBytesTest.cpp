#include "document/DocumentBytes.h"
#include "support/document/DocumentBytesBuilders.h"

#include <gtest/gtest.h>

using DocumentBytesBuilders::streamOf;

TEST (DocumentBytes, Adler32MatchesTheZlibDefinition)
{
    EXPECT_EQ (DocumentBytes::adler32 ("", 0), 1u);
    EXPECT_EQ (DocumentBytes::adler32 ("Wikipedia", 9), 0x11E60398u);
    std::vector<char> ones (100000, (char) 0xff); // long runs exercise the deferred modulo
    juce::uint32 a = 1, b = 0;
    for (auto c : ones)
    {
        a = (a + (juce::uint8) c) % 65521;
        b = (b + a) % 65521;
    }
    EXPECT_EQ (DocumentBytes::adler32 (ones.data(), ones.size()), (b << 16) | a);
}

TEST (DocumentBytes, StreamCheckAcceptsWrittenTreesAndRejectsEveryTruncation)
{
    juce::ValueTree root ("PluginState");
    root.setProperty ("name", "text", nullptr)
        .setProperty ("number", 3, nullptr)
        .setProperty ("big", (juce::int64) 1 << 40, nullptr);
    root.setProperty ("list", juce::Array<juce::var> ({ 1, "two", 3.0 }), nullptr);
    juce::ValueTree child ("float");
    child.setProperty ("value", 0.5, nullptr);
    root.appendChild (child, nullptr);
    const auto block = streamOf (root);

    EXPECT_TRUE (DocumentBytes::isWellFormedValueTreeStream (block.getData(), block.getSize()));
    for (size_t n = 0; n < block.getSize(); ++n)
        EXPECT_FALSE (DocumentBytes::isWellFormedValueTreeStream (block.getData(), n)) << n;
}

TEST (DocumentBytes, StreamCheckRejectsCountsBeyondTheData)
{
    // "T", zero; 4-byte property count 0x7fffffff.
    const juce::uint8 hugeProperties[] = { 'T', 0, 4, 0xff, 0xff, 0xff, 0x7f, 0 };
    EXPECT_FALSE (DocumentBytes::isWellFormedValueTreeStream (hugeProperties, sizeof (hugeProperties)));
    // No properties, then a huge child count.
    const juce::uint8 hugeChildren[] = { 'T', 0, 0, 4, 0xff, 0xff, 0xff, 0x7f };
    EXPECT_FALSE (DocumentBytes::isWellFormedValueTreeStream (hugeChildren, sizeof (hugeChildren)));
    // One property whose binary value claims 2 GB.
    const juce::uint8 hugeBinary[] = { 'T', 0, 1, 1, 'p', 0, 4, 0xff, 0xff, 0xff, 0x7f, 8, 0, 0 };
    EXPECT_FALSE (DocumentBytes::isWellFormedValueTreeStream (hugeBinary, sizeof (hugeBinary)));
    // Negative counts and compressed integers wider than four bytes.
    const juce::uint8 negative[] = { 'T', 0, 0x81, 1, 0 };
    EXPECT_FALSE (DocumentBytes::isWellFormedValueTreeStream (negative, sizeof (negative)));
    const juce::uint8 wide[] = { 'T', 0, 5, 1, 0, 0, 0, 0, 0 };
    EXPECT_FALSE (DocumentBytes::isWellFormedValueTreeStream (wide, sizeof (wide)));

    // Nesting deeper than the limit.
    juce::ValueTree deep ("T");
    auto inner = deep;
    for (int i = 0; i < 20; ++i)
    {
        juce::ValueTree c ("T");
        inner.appendChild (c, nullptr);
        inner = c;
    }
    const auto block = streamOf (deep);
    EXPECT_TRUE (
        DocumentBytes::isWellFormedValueTreeStream (block.getData(), block.getSize(), BoundedInput::TreeLimits{ 20 }));
    EXPECT_FALSE (
        DocumentBytes::isWellFormedValueTreeStream (block.getData(), block.getSize(), BoundedInput::TreeLimits{ 19 }));
}

// A stream is bounded as an XML text is: elements (with the items of array values), properties per element, distinct
// names; each limit holds at its figure and refuses one more.
TEST (DocumentBytes, StreamCheckBoundsElementsPropertiesAndNames)
{
    const BoundedInput::TreeLimits limits{ 8, 5, 2, 4 };
    const auto check = [&limits] (const juce::ValueTree& tree)
    {
        const auto block = streamOf (tree);
        return DocumentBytes::isWellFormedValueTreeStream (block.getData(), block.getSize(), limits);
    };
    const auto withChildren = [] (int count, const char* type)
    {
        juce::ValueTree root ("R");
        for (int i = 0; i < count; ++i)
            root.appendChild (juce::ValueTree (type), nullptr);
        return root;
    };

    EXPECT_TRUE (check (withChildren (4, "a")));
    EXPECT_FALSE (check (withChildren (5, "a")));

    auto list = withChildren (1, "a");
    list.setProperty ("p", juce::Array<juce::var> ({ 1, 2, 3 }), nullptr);
    EXPECT_TRUE (check (list)); // two elements and three items
    list.setProperty ("p", juce::Array<juce::var> ({ 1, 2, 3, 4 }), nullptr);
    EXPECT_FALSE (check (list));

    // Texts and binary values up to the value bound, as XML values are.
    BoundedInput::TreeLimits shortValues;
    shortValues.maxValueBytes = 8;
    for (const auto& [value, within] : { std::pair<juce::var, bool> ("1234567", true),
                                         std::pair<juce::var, bool> ("12345678", false),
                                         std::pair<juce::var, bool> (juce::MemoryBlock (8, true), true),
                                         std::pair<juce::var, bool> (juce::MemoryBlock (9, true), false) })
    {
        auto tree = withChildren (0, "a");
        tree.setProperty ("p", value, nullptr);
        const auto block = streamOf (tree);
        EXPECT_EQ (DocumentBytes::isWellFormedValueTreeStream (block.getData(), block.getSize(), shortValues), within)
            << value.toString();
    }

    auto properties = withChildren (0, "a");
    properties.setProperty ("p", 1, nullptr).setProperty ("q", 2, nullptr);
    EXPECT_TRUE (check (properties));
    properties.setProperty ("p", 1, nullptr).setProperty ("r", 3, nullptr);
    EXPECT_FALSE (check (properties));

    // "R", "a", "b", "p": four names; "c" is a fifth.
    auto names = withChildren (1, "a");
    names.appendChild (juce::ValueTree ("b"), nullptr);
    names.setProperty ("p", 1, nullptr);
    EXPECT_TRUE (check (names));
    names.getChild (0).setProperty ("c", 1, nullptr);
    EXPECT_FALSE (check (names));

    // Children of one element, and properties of all elements together.
    const BoundedInput::TreeLimits wide{ 8, 100, 2, 100, 3, 3 };
    const auto checkWide = [&wide] (const juce::ValueTree& tree)
    {
        const auto block = streamOf (tree);
        return DocumentBytes::isWellFormedValueTreeStream (block.getData(), block.getSize(), wide);
    };
    EXPECT_TRUE (checkWide (withChildren (3, "a")));
    EXPECT_FALSE (checkWide (withChildren (4, "a")));
    auto spread = withChildren (3, "a");
    spread.setProperty ("p", 1, nullptr);
    spread.getChild (0).setProperty ("p", 1, nullptr);
    spread.getChild (2).setProperty ("p", 1, nullptr);
    EXPECT_TRUE (checkWide (spread));
    spread.getChild (1).setProperty ("p", 1, nullptr);
    EXPECT_FALSE (checkWide (spread));
}

// The tree of a document's XML as JUCE makes it from its own reader's elements (properties with their types, base64
// values, children in order; text left out), read by the system's reader and taken apart as it goes.
TEST (DocumentBytes, TreeFromXmlIsJucesTree)
{
    const juce::uint8 bytes[] = { 0, 1, 2 };
    const juce::String text = "<R a=\"1\" b=\"x\" base64:c=\"" + juce::MemoryBlock (bytes, 3).toBase64Encoding()
                              + "\"><s id=\"one\"><t v=\"0.5\"/>text</s><![CDATA[skipped]]><s id=\"two\"/>"
                                "<u><v><w z=\"&lt;\"/></v></u></R>";
    // JUCE's own, of the text without its text runs (which it asserts against).
    const auto expected =
        juce::ValueTree::fromXml (*juce::parseXML (text.replace ("text", {}).replace ("<![CDATA[skipped]]>", {})));
    std::unique_ptr<juce::XmlElement> element;
    ASSERT_EQ (BoundedInput::readXml (text.toRawUTF8(),
                                      text.getNumBytesAsUTF8(),
                                      element,
                                      DocumentBytes::documentLimits,
                                      BoundedInput::TextEncoding::latin1),
               BoundedInput::XmlOutcome::ok);
    const auto made = DocumentBytes::treeFromXml (std::move (element));
    EXPECT_TRUE (made.isEquivalentTo (expected)) << made.toXmlString() << expected.toXmlString();
    EXPECT_EQ (made.getNumChildren(), 3);
    ASSERT_TRUE (made.getProperty ("c").isBinaryData());
    EXPECT_EQ (*made.getProperty ("c").getBinaryData(), juce::MemoryBlock (bytes, 3));
    EXPECT_FALSE (DocumentBytes::treeFromXml (nullptr).isValid());
}

TEST (DocumentBytes, InflateNeedsACompleteIntactStreamWithinTheLimit)
{
    juce::MemoryBlock content;
    for (int i = 0; i < 5000; ++i)
        content.append (juce::String (i).toRawUTF8(), (size_t) juce::String (i).length());
    juce::MemoryBlock packed;
    {
        juce::MemoryOutputStream out (packed, false);
        juce::GZIPCompressorOutputStream zip (out, -1, 0);
        zip.write (content.getData(), content.getSize());
    }

    juce::MemoryBlock out;
    EXPECT_EQ (DocumentBytes::inflateZlib (packed.getData(), packed.getSize(), 1 << 20, out),
               DocumentBytes::InflateOutcome::ok);
    EXPECT_EQ (out, content);

    EXPECT_EQ (
        DocumentBytes::inflateZlib (packed.getData(), packed.getSize(), (juce::int64) content.getSize() - 1, out),
        DocumentBytes::InflateOutcome::tooLarge);
    EXPECT_EQ (out.getSize(), 0u);

    for (size_t cut : { (size_t) 1, (size_t) 4, packed.getSize() / 2 })
    {
        SCOPED_TRACE (cut);
        EXPECT_EQ (DocumentBytes::inflateZlib (packed.getData(), packed.getSize() - cut, 1 << 20, out),
                   DocumentBytes::InflateOutcome::broken);
        EXPECT_EQ (out.getSize(), 0u);
    }

    auto damaged = packed;
    static_cast<juce::uint8*> (damaged.getData())[packed.getSize() - 2] ^= 1; // the checksum itself
    EXPECT_EQ (DocumentBytes::inflateZlib (damaged.getData(), damaged.getSize(), 1 << 20, out),
               DocumentBytes::InflateOutcome::broken);
    const char notZlib[] = "plain text, no zlib header";
    EXPECT_EQ (DocumentBytes::inflateZlib (notZlib, sizeof (notZlib), 1 << 20, out),
               DocumentBytes::InflateOutcome::broken);
}
