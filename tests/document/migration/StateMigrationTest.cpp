#include "MigrationDocuments.h"
#include "document/FxpFile.h"
#include "document/migration/LegacyBankState.h"
#include "state/VersionedTypeDescriptor.h"
#include "support/HangGuard.h"
#include "support/MessageLoop.h"
#include "support/ScratchFolder.h"
#include "support/document/DocumentBytesBuilders.h"
#include "support/document/RootDocumentRoad.h"
#include "support/engine/ProductTestInstance.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <map>
#include <thread>
#include <tuple>

using namespace MigrationDocuments;
using Format = PluginStateTransmitter::Format;

namespace
{
/** The version "14" document of the distinct-valued legacy record. */
juce::ValueTree legacyDocument()
{
    const auto record = legacyRecord();
    juce::String error;
    auto tree = LegacyBank::convertToDocument (record.getData(), record.getSize(), error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return tree;
}

juce::ValueTree documentAt (const juce::String& version)
{
    auto tree = legacyDocument();
    upgradeTo (tree, version);
    return tree;
}

/** Every "value" in the tree that is a number and not finite, as "type id" texts. */
void collectNonFinite (const juce::ValueTree& tree, juce::StringArray& found)
{
    const auto& value = tree[StateIdentifiers::value];
    if ((value.isDouble() || value.isInt()) && ! std::isfinite ((double) value))
        found.add (tree.getType().toString() + " " + tree[StateIdentifiers::id].toString());
    for (const auto& child : tree)
        collectNonFinite (child, found);
}

/** Loads a document into a fresh road; the live tree written back as a stream, or empty when the load failed. */
juce::MemoryBlock loadAndWriteMigrated (const juce::MemoryBlock& document, juce::StringArray* errors = nullptr)
{
    RootDocumentRoad road;
    const auto loaded = road.transmitter->loadAndTransmit (RootDocumentRoad::sourceOf (document));
    if (errors != nullptr)
        *errors = loaded ? juce::StringArray() : juce::StringArray ("failed");
    road.audioQueue.processTasks();
    return loaded ? road.write (Format::Stream) : juce::MemoryBlock();
}

juce::ValueTree migrationTreeOf (const juce::MemoryBlock& block)
{
    return juce::ValueTree::readFromData (block.getData(), block.getSize());
}
} // namespace

TEST (UpgradeChain, PluginStateCarriesEveryVersionNewestFirstThenLegacy)
{
    const auto& descriptor = dynamic_cast<const VersionedTypeDescriptor&> (PluginState::getStaticDescriptor());
    const auto& versions = descriptor.getVersions();
    ASSERT_EQ (versions.size(), 62u);
    for (int i = 0; i <= 60; ++i)
        EXPECT_EQ (versions[(size_t) i]->getName(), juce::String (74 - i));
    EXPECT_EQ (versions.back()->getName(), "Legacy");
    EXPECT_TRUE (versions.back()->isObjectVersion());

    const auto* legacy =
        dynamic_cast<const VersionedTypeDescriptor::ToValueTreeVersion<LegacyBankState>*> (versions.back().get());
    ASSERT_NE (legacy, nullptr);
    EXPECT_EQ (legacy->getNext(), descriptor.findVersion ("14"));
    for (int v = 14; v < 74; ++v)
    {
        const auto* entry =
            dynamic_cast<const VersionedTypeDescriptor::ValueTreeVersion*> (descriptor.findVersion (juce::String (v)));
        ASSERT_NE (entry, nullptr);
        EXPECT_EQ (entry->getNext(), descriptor.findVersion (juce::String (v + 1)));
    }
    EXPECT_EQ (
        dynamic_cast<const VersionedTypeDescriptor::ValueTreeVersion*> (descriptor.findVersion ("74"))->getNext(),
        nullptr);
}

TEST (UpgradeChain, TheToolEntryRefusesWhatHasNoRoad)
{
    struct Case
    {
        const char* version;
        const char* target;
        const char* error;
    };
    const Case cases[] = {
        { nullptr, "74", "Document version not found." },
        { "13", "74", "Unknown document version: 13" },
        { "Legacy", "74", "Unknown document version: Legacy" },
        { "40", "30", "Version 30 cannot be reached from version 40." },
        { "40", "99", "Version 99 cannot be reached from version 40." },
    };
    for (const auto& c : cases)
    {
        auto tree = document ("0", {});
        if (c.version == nullptr)
            tree.removeProperty (StateIdentifiers::version, nullptr);
        else
            tree.setProperty (StateIdentifiers::version, c.version, nullptr);
        juce::String error;
        EXPECT_FALSE (StateMigration::upgrade (tree, c.target, error));
        EXPECT_EQ (error, c.error);
    }

    auto current = document ("74", { intLeaf ("x", 1) });
    const auto before = current.createCopy();
    juce::String error;
    EXPECT_TRUE (StateMigration::upgrade (current, {}, error));
    EXPECT_TRUE (current.isEquivalentTo (before));
}

TEST (UpgradeChain, TheToolReadsEveryDocumentForm)
{
    RootDocumentRoad road;
    road.messageTree.masterMix.set (0.3f);
    const auto record = legacyRecord();
    const juce::MemoryBlock forms[] = { road.write (Format::Stream),
                                        road.write (Format::Zip),
                                        road.write (Format::Xml),
                                        road.write (Format::ZipFile),
                                        record };
    for (const auto& bytes : forms)
    {
        juce::String error;
        auto tree = StateMigration::readDocument (bytes.getData(), bytes.getSize(), error);
        ASSERT_TRUE (tree.isValid()) << error;
        ASSERT_TRUE (StateMigration::upgrade (tree, "74", error)) << error;
        EXPECT_EQ (tree[StateIdentifiers::version].toString(), "74");
    }

    juce::String error;
    EXPECT_FALSE (StateMigration::readDocument ("xy", 2, error).isValid());
    EXPECT_FALSE (error.isEmpty());
}

namespace
{
/** Runs the migrate tool with the arguments: its exit code and everything it printed; -1 and the reason when it did
    not start or did not finish in time (then it is ended). */
std::pair<int, juce::String> runMigrateTool (const juce::StringArray& arguments)
{
    juce::StringArray command{ KESTRELON_MIGRATE_TOOL };
    command.addArray (arguments);
    juce::ChildProcess tool;
    if (! tool.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, "the tool did not start" };

    // Read beside the wait, so that a tool that never ends is ended and reported rather than waited for.
    juce::String output;
    std::thread reader ([&tool, &output] { output = tool.readAllProcessOutput(); });
    const bool finished = tool.waitForProcessToFinish (TestSupport::generousWaitMs);
    if (! finished)
        tool.kill();
    reader.join();
    if (! finished)
        return { -1, "the tool did not finish within " + juce::String (TestSupport::generousWaitMs) + " ms" };
    return { (int) tool.getExitCode(), output };
}
} // namespace

// JUCE's XML parser expands the entities of an internal DTD without a bound; the road refuses every declaration.
TEST (UpgradeChain, TheToolRefusesDocumentsThatDeclareEntitiesInEveryForm)
{
    using namespace DocumentBytesBuilders;
    const auto loop = bytesOf (entityLoopDocument());
    for (const auto& [name, bytes] : entityDocumentForms())
    {
        SCOPED_TRACE (name);
        const TestSupport::HangGuard guard (name, std::chrono::seconds (TestSupport::generousWaitMs / 1000));
        juce::String error;
        EXPECT_FALSE (StateMigration::readDocument (bytes.getData(), bytes.getSize(), error).isValid());
        EXPECT_EQ (error, "errorPresetFailedToLoadBinaryData");
    }

    // The tool prints the product's damaged-data text, for a document and for a preset file; both files stay.
    const TestSupport::ScratchFolder scratch ("kestrelon-migrate");
    const auto document = scratch.folder.getChildFile ("entities.xml");
    const auto preset = scratch.folder.getChildFile ("entities.fxp");
    ASSERT_TRUE (document.replaceWithData (loop.getData(), loop.getSize()));
    juce::MemoryBlock fxp = FxpFile::makeHeader ((juce::uint32) loop.getSize());
    fxp.append (loop.getData(), loop.getSize());
    ASSERT_TRUE (preset.replaceWithData (fxp.getData(), fxp.getSize()));
    for (const auto& file : { document, preset })
    {
        SCOPED_TRACE (file.getFileName());
        const auto [exitCode, output] = runMigrateTool ({ file.getFullPathName() });
        EXPECT_EQ (exitCode, 1);
        EXPECT_TRUE (output.contains ("The preset data is damaged and could not be read.")) << output;
        EXPECT_TRUE (file.existsAsFile());
    }
}

// A few kilobytes of packed elements, or an element of many attributes, took the tool tens of seconds to minutes; zero
// bytes read as an empty legacy program; a plain document past the unpacked limit was read whole. All are refused at
// once, as a document and as a preset file; and so is every reader trick the plug-in refuses (the road reads with the
// same reader and bounds).
TEST (UpgradeChain, TheToolRefusesDocumentsTooLargeToReadAndZeroBytes)
{
    using namespace DocumentBytesBuilders;
    std::vector<std::pair<const char*, juce::MemoryBlock>> forms = {
        { "a million elements", manyElementsDocument (1000000) },
        { "300,000 attributes", manyAttributesDocument (300000, false) },
        { "100,000 element names", manyNamesDocument (100000) },
        { "a million elements in a stream", manyElementsStream (1000000) },
        { "a million zero bytes", juce::MemoryBlock (1000000, true) },
        { "one child more than an element may have",
          manyChildrenDocument (DocumentBytes::documentLimits.maxChildren + 1) },
        { "307,200 attributes spread over 4,800 elements", spreadAttributesDocument (2, 2400) },
        { "a plain document larger than the unpacked limit", largePlainDocument() },
    };
    for (auto& form : readerTrickForms())
        forms.push_back (std::move (form));
    const TestSupport::ScratchFolder scratch ("kestrelon-migrate");
    for (const auto& [name, bytes] : forms)
    {
        SCOPED_TRACE (name);
        {
            const TestSupport::HangGuard guard (name, std::chrono::seconds (TestSupport::generousWaitMs / 1000));
            juce::String error;
            EXPECT_FALSE (StateMigration::readDocument (bytes.getData(), bytes.getSize(), error).isValid());
            EXPECT_FALSE (error.isEmpty());
        }

        const auto document = scratch.folder.getChildFile ("document");
        ASSERT_TRUE (document.replaceWithData (bytes.getData(), bytes.getSize()));
        EXPECT_EQ (runMigrateTool ({ document.getFullPathName() }).first, 1);

        const auto preset = scratch.folder.getChildFile ("preset.fxp");
        auto fxp = FxpFile::makeHeader ((juce::uint32) bytes.getSize());
        fxp.append (bytes.getData(), bytes.getSize());
        ASSERT_TRUE (preset.replaceWithData (fxp.getData(), fxp.getSize()));
        const auto [exitCode, output] = runMigrateTool ({ preset.getFullPathName() });
        EXPECT_EQ (exitCode, 1);
        EXPECT_TRUE (output.contains ("The preset data is damaged and could not be read.")) << output;
    }
}

// A packed form may hold another, at any depth: the tool unpacks as the plug-in does.
TEST (UpgradeChain, TheToolReadsDocumentsPackedInsidePackedForms)
{
    using namespace DocumentBytesBuilders;
    const auto plain = streamOf (documentAt ("74"));
    auto eightDeep = plain;
    for (int i = 0; i < 8; ++i)
        eightDeep = i % 2 == 0 ? zipOf (eightDeep) : zipFileOf (eightDeep);
    const std::pair<const char*, juce::MemoryBlock> forms[] = {
        { "packed twice", zipOf (zipOf (plain)) },
        { "a zip file inside a zip", zipOf (zipFileOf (plain)) },
        { "eight levels", eightDeep },
    };
    const TestSupport::ScratchFolder scratch ("kestrelon-migrate");
    for (const auto& [name, bytes] : forms)
    {
        SCOPED_TRACE (name);
        juce::String error;
        EXPECT_TRUE (StateMigration::readDocument (bytes.getData(), bytes.getSize(), error).isValid()) << error;
        const auto document = scratch.folder.getChildFile ("document");
        ASSERT_TRUE (document.replaceWithData (bytes.getData(), bytes.getSize()));
        const auto [exitCode, output] = runMigrateTool ({ document.getFullPathName() });
        EXPECT_EQ (exitCode, 0) << output;
        EXPECT_TRUE (output.contains ("<PluginState")) << output;
    }
}

// A packed document the tool refuses is told with the bound it met: too large unpacked, or packed so deep that its
// levels together cost as much; or broken.
TEST (UpgradeChain, TheToolTellsWhichBoundAPackedDocumentMet)
{
    using namespace DocumentBytesBuilders;
    auto deep = streamOf (documentAt ("74"));
    for (int i = 0; i < 600; ++i)
        deep = zipOf (deep);
    auto broken = zipOf (streamOf (documentAt ("74")));
    broken.setSize (broken.getSize() / 2);
    const auto* tooLarge = "The packed document cannot be unpacked: its levels of packing together unpack to more "
                           "than 16 MB (each level counts at least 32 KB).";
    const std::tuple<const char*, juce::MemoryBlock, const char*> forms[] = {
        { "too large unpacked", zipOf (largePlainDocument()), tooLarge },
        { "600 levels deep", deep, tooLarge },
        { "cut in half",
          broken,
          "The packed document cannot be unpacked: a level of packing is truncated, damaged, empty or without its "
          "entry." },
    };
    const TestSupport::ScratchFolder scratch ("kestrelon-migrate");
    for (const auto& [name, bytes, text] : forms)
    {
        SCOPED_TRACE (name);
        juce::String error;
        EXPECT_FALSE (StateMigration::readDocument (bytes.getData(), bytes.getSize(), error).isValid());
        EXPECT_EQ (error, text);
        const auto document = scratch.folder.getChildFile ("document");
        ASSERT_TRUE (document.replaceWithData (bytes.getData(), bytes.getSize()));
        const auto [exitCode, output] = runMigrateTool ({ document.getFullPathName() });
        EXPECT_EQ (exitCode, 1);
        EXPECT_TRUE (output.contains (text)) << output;
    }
}

// Outside bytes become text only as valid UTF-8, on the road as everywhere: a stray byte is one U+FFFD.
TEST (UpgradeChain, TheToolReadsOutsideBytesAsValidUtf8)
{
    const char xml[] = "<?xml version=\"1.0\"?>\n<PluginState version=\"74\" ProgramName=\"Caf\xc3\xa9 \xff\xfe!\"/>";
    juce::String error;
    const auto tree = StateMigration::readDocument (xml, sizeof (xml) - 1, error);
    ASSERT_TRUE (tree.isValid()) << error;
    EXPECT_EQ (tree["ProgramName"].toString(),
               juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xef\xbf\xbd\xef\xbf\xbd!")));

    // The tool's arguments are UTF-8 too: a file whose name is not plain ASCII is found.
    const TestSupport::ScratchFolder scratch ("kestrelon-migrate");
    const auto file = scratch.folder.getChildFile (juce::CharPointer_UTF8 ("Nacht \xc3\x9c"
                                                                           "ber.xml"));
    RootDocumentRoad road;
    ASSERT_TRUE (file.replaceWithData (road.write (Format::Xml).getData(), road.write (Format::Xml).getSize()));
    const auto [exitCode, output] = runMigrateTool ({ file.getFullPathName() });
    EXPECT_EQ (exitCode, 0) << output;
    EXPECT_TRUE (output.contains ("<PluginState")) << output;
}

TEST (LegacyBank, ConversionBuildsTheVersion14Lists)
{
    const auto tree = legacyDocument();
    EXPECT_EQ (childIds (tree),
               "metaData parameters waves userWaves linkLfos linkMixes selectedWaveGroups noises reverbs");
    EXPECT_EQ (at (tree, { "parameters" }).getNumChildren(), 7800);
    EXPECT_FLOAT_EQ ((float) (double) valueAt (tree, { "parameters", "#3" }), 0.10f); // (3 * 37) % 101 / 100
    EXPECT_EQ (at (tree, { "waves" }).getNumChildren(), 39);
    EXPECT_EQ (at (tree, { "waves", "#2", "points" }).getNumChildren(), 3);
    EXPECT_EQ ((int) valueAt (tree, { "waves", "#2", "points", "#1", "x" }), 1002);
    EXPECT_EQ ((int) valueAt (tree, { "userWaves", "#0", "targetWave" }), -1);
    EXPECT_EQ (at (tree, { "userWaves", "#4", "waveStateModel", "points" }).getNumChildren(), 1);
    EXPECT_FALSE ((bool) valueAt (tree, { "linkLfos", "#0", "#0" }));
    EXPECT_TRUE ((bool) valueAt (tree, { "linkLfos", "#0", "#1" }));
    EXPECT_EQ (at (tree, { "linkMixes" }).getNumChildren(), 10);
}

TEST (LegacyBank, RecordsAndChunksLoadAndBrokenOnesFailWithAnError)
{
    const auto record = legacyRecord ("Bass");
    juce::MemoryBlock chunk (static_cast<const char*> (record.getData()) + 4, record.getSize() - 4);
    for (const auto* bytes : std::initializer_list<const juce::MemoryBlock*>{ &record, &chunk })
    {
        RootDocumentRoad road;
        const auto result = road.transmitter->loadDocument (RootDocumentRoad::sourceOf (*bytes));
        ASSERT_TRUE (result.success) << result.errors.joinIntoString ("; ");
        auto& state = static_cast<PluginState&> (*result.state);
        EXPECT_EQ (state.metaData.programName.getValue(), "Bass");
        EXPECT_EQ (state.metaData.version.getValue(), "legacy 13");
        EXPECT_FLOAT_EQ (state.masterMix.getValue(), 0.13f); // parameter 14 of the record: (14 * 37) % 101 / 100
    }

    // A program that plays anything loads, however little else it sets: one module on, or one band's mix above zero.
    // The record's parameters start at byte 32; module 0's block at parameter 600, its bands' mixes at 678 to 680.
    const auto setFloat = [] (juce::MemoryBlock& bytes, int parameter, float value)
    {
        const auto bits = juce::ByteOrder::swapIfBigEndian (std::bit_cast<juce::uint32> (value));
        bytes.copyFrom (&bits, 32 + 4 * parameter, 4);
    };
    auto moduleOn = DocumentBytesBuilders::legacyVersionThenZeros();
    setFloat (moduleOn, 600, 1.0f);
    auto bandMix = DocumentBytesBuilders::legacyVersionThenZeros();
    setFloat (bandMix, 680, 0.5f);
    for (const auto* bytes : { &moduleOn, &bandMix })
    {
        RootDocumentRoad road;
        const auto result = road.transmitter->loadDocument (RootDocumentRoad::sourceOf (*bytes));
        EXPECT_TRUE (result.success) << result.errors.joinIntoString ("; ");
    }

    auto truncated = record;
    truncated.setSize (100000);
    auto otherVersion = record;
    static_cast<juce::uint8*> (otherVersion.getData())[0] = 7;
    auto innerMismatch = record;
    static_cast<juce::uint8*> (innerMismatch.getData())[4] = 12;
    // A record that lost one to three bytes is still longer than a chunk; read as one, every value would shift.
    const auto cutBy = [&record] (size_t bytes)
    { return juce::MemoryBlock (record.getData(), record.getSize() - bytes); };
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* error;
    };
    using DocumentBytesBuilders::legacyRecordWithOneByte;
    const auto* silent = "Legacy document holds no module that is on and no mix level above zero.";
    const auto namedOnly = legacyRecordWithOneByte (8, 'A');
    const Case cases[] = {
        { "three bytes", juce::MemoryBlock ("\x0d\0\0", 3), nullptr },
        // Every module off and every band silent, whatever else is set.
        { "zeros but a byte of the first parameters", legacyRecordWithOneByte (55, 0x3f), silent },
        { "zeros but the master mix", legacyRecordWithOneByte (32 + 4 * 14 + 3, 0x3f), silent },
        { "a first-generation chunk with one high byte",
          DocumentBytesBuilders::firstGenerationChunkWithOneByte (39, 0x7f),
          silent },
        { "a name and nothing else", namedOnly, silent },
        { "a chunk with a name and nothing else",
          juce::MemoryBlock (static_cast<const char*> (namedOnly.getData()) + 4, namedOnly.getSize() - 4),
          silent },
        { "zero bytes", juce::MemoryBlock (record.getSize(), true), "Legacy document holds nothing but zero bytes." },
        { "truncated", truncated, "Legacy document is truncated." },
        { "unused layout", otherVersion, "Legacy document version 7 is not supported." },
        { "inner version differs", innerMismatch, "Legacy document is damaged." },
        { "record cut by one byte", cutBy (1), "Legacy document is truncated." },
        { "record cut by two bytes", cutBy (2), "Legacy document is truncated." },
        { "record cut by three bytes", cutBy (3), "Legacy document is truncated." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RootDocumentRoad road;
        const auto result = road.transmitter->loadDocument (RootDocumentRoad::sourceOf (c.bytes));
        EXPECT_FALSE (result.success);
        // The user is told of damage; the reason is the legacy reader's, which the migrate tool prints.
        EXPECT_EQ (result.errors, juce::StringArray ("<errorPresetFailedToLoadBinaryData>"));
        if (c.error != nullptr)
        {
            LegacyBankState bank;
            EXPECT_EQ (LegacyBank::readRecord (c.bytes.getData(), c.bytes.getSize(), bank), c.error);
        }
    }
}

namespace
{
/** Every number the tree holds, by the path of ids (positions where an element has none) that leads to it; a tree
    read from XML holds its numbers as texts. */
void collectNumbers (const juce::ValueTree& tree, const juce::String& path, std::map<juce::String, double>& found)
{
    const auto& value = tree[StateIdentifiers::value];
    if (tree.hasType (StateIdentifiers::floatType) || tree.hasType (StateIdentifiers::intType))
        found[path] = value.isString() ? value.toString().getDoubleValue() : (double) value;
    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        const auto child = tree.getChild (i);
        const auto id = child[StateIdentifiers::id].toString();
        collectNumbers (child, path + "/" + (id.isNotEmpty() ? id : "#" + juce::String (i)), found);
    }
}

std::map<juce::String, double> numbersOf (const juce::ValueTree& tree)
{
    std::map<juce::String, double> found;
    collectNumbers (tree, {}, found);
    return found;
}

/** A copy of the distinct-valued legacy record with parameter `n` set to `value`. */
juce::MemoryBlock legacyRecordWith (std::initializer_list<std::pair<int, float>> values)
{
    auto record = legacyRecord();
    for (const auto& [n, value] : values)
        std::memcpy (static_cast<char*> (record.getData()) + 32 + 4 * (size_t) n, &value, sizeof (value));
    return record;
}
} // namespace

// Legacy parameters far outside their normalised range (a stray top byte of 0x7f reads 1.7e38; of 0xff, -1.7e38 or not
// a number): the plug-in's load, the migrated document and the migrate tool's output hold the same values, each
// parameter at the end of its range it lies beyond, so the tool shows what the plug-in plays.
TEST (LegacyBank, ParametersFarBeyondTheirRangeAreBroughtWithinItOnEveryRoad)
{
    const auto huge = std::bit_cast<float> (0x7f3d70a4u);
    const auto hugeNegative = std::bit_cast<float> (0xff3d70a4u);
    const auto notANumber = std::bit_cast<float> (0xffbd70a4u);
    const auto infinity = std::numeric_limits<float>::infinity();
    // Parameter 14 is the master mix; 680 the band 2 mix of the first module; 51 the audio trigger's input gain; 617 an
    // LFO speed of the first module's first section (block 600 + 14 + 3).
    auto document14 = documentAt ("14");
    at (document14, { "parameters" }).getChild (14).setProperty (StateIdentifiers::value, 1.0e38, nullptr);
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        float masterMix;
    };
    const Case cases[] = {
        { "record: master mix 1.7e38", legacyRecordWith ({ { 14, huge } }), 1.0f },
        { "record: master mix -1.7e38", legacyRecordWith ({ { 14, hugeNegative } }), 0.0f },
        { "record: master mix not a number", legacyRecordWith ({ { 14, notANumber } }), 0.0f },
        { "record: master mix infinite", legacyRecordWith ({ { 14, infinity } }), 1.0f },
        { "record: a band mix, an input gain and an LFO speed 1.7e38",
          legacyRecordWith ({ { 680, huge }, { 51, huge }, { 617, hugeNegative } }),
          (float) ((14 * 37) % 101) / 100.0f },
        { "first-generation chunk: its one mix level 1.7e38",
          DocumentBytesBuilders::firstGenerationChunkWithOneByte (28 + 4 * 36 + 3, 0x7f),
          1.0f },
        { "document 14: master mix 1e38", DocumentBytesBuilders::streamOf (document14), 1.0f },
    };
    const TestSupport::ScratchFolder scratch ("kestrelon-migrate");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto live = migrationTreeOf (loadAndWriteMigrated (c.bytes));
        ASSERT_TRUE (live.isValid());
        EXPECT_FLOAT_EQ ((float) (double) valueAt (live, { "masterMix" }), c.masterMix) << "the plug-in's master mix";

        juce::String error;
        auto document = StateMigration::readDocument (c.bytes.getData(), c.bytes.getSize(), error);
        ASSERT_TRUE (document.isValid()) << error;
        ASSERT_TRUE (StateMigration::upgrade (document, {}, error)) << error;

        const auto file = scratch.folder.getChildFile ("program");
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        const auto [exitCode, output] = runMigrateTool ({ file.getFullPathName() });
        ASSERT_EQ (exitCode, 0) << output;
        const auto printed = juce::ValueTree::fromXml (output);
        ASSERT_TRUE (printed.isValid()) << output.substring (0, 200);
        EXPECT_FLOAT_EQ ((float) (double) valueAt (printed, { "masterMix" }), c.masterMix) << "the tool's master mix";

        // Every number the plug-in keeps is the one the migrated document and the tool give.
        const auto liveNumbers = numbersOf (live);
        for (const auto& [road, numbers] : { std::pair ("the migrated document", numbersOf (document)),
                                             std::pair ("the tool's output", numbersOf (printed)) })
        {
            int compared = 0;
            for (const auto& [path, value] : numbers)
                if (const auto found = liveNumbers.find (path); found != liveNumbers.end())
                {
                    ++compared;
                    EXPECT_FLOAT_EQ ((float) value, (float) found->second) << road << " at " << path;
                }
            EXPECT_GT (compared, 900) << road;
        }
    }

    // The plug-in itself, through its host's restore: the master mix it plays.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProductTestInstance instance;
        instance.processor->setStateInformation (c.bytes.getData(), (int) c.bytes.getSize());
        instance.run (64);
        EXPECT_FLOAT_EQ (instance.audio().masterMix.getValue(), c.masterMix);
    }
}

TEST (UpgradeChain, EveryVersionFrom14To73LoadsAsTheCurrentState)
{
    const auto expected = migrationTreeOf (loadAndWriteMigrated (DocumentBytesBuilders::streamOf (documentAt ("14"))));
    ASSERT_TRUE (expected.isValid());
    EXPECT_EQ (expected[StateIdentifiers::version].toString(), "74");
    // Values carried or computed on the way. Parameter n of the record holds (n * 37) % 101 / 100: parameter 14 is
    // the master mix, 2531 Pan band 0's Haas mix (block 2400 + 131), 1400 Crush band 2's jitter (block 1200 + 128 +
    // 66 + 6), 6145 the distortion band 1's "thin" that became Drive's grip (block 6000 + 128 + 16 + 1).
    const auto recordValue = [] (int n) { return (float) ((n * 37) % 101) / 100.0f; };
    EXPECT_FLOAT_EQ ((float) (double) valueAt (expected, { "masterMix" }), recordValue (14));
    EXPECT_FLOAT_EQ ((float) (double) valueAt (expected, { "pan", "bands", "#0", "haasMix" }), recordValue (2531));
    EXPECT_FLOAT_EQ ((float) (double) valueAt (expected, { "crush", "bands", "#2", "jitter" }), recordValue (1400));
    EXPECT_FLOAT_EQ ((float) (double) valueAt (expected, { "drive", "bands", "#1", "grip" }), recordValue (6145));
    // The Noise pitch 0.5 given at "58" became the single point y = 0 of the pitch section's wave at "60".
    EXPECT_EQ ((double) valueAt (expected, { "noise", "bands", "#1", "pitch", "lfo", "wave", "points", "#0", "y" }),
               0.0);
    // The empty impulse-response name of the middle Reverb band took the default and its three renames.
    EXPECT_EQ (valueAt (expected, { "reverb", "bands", "#1", "impulseResponseFile" }).toString(),
               "01 HALL/00 Standard/00 Standard Hall 1 0.generated");

    for (int v = 14; v <= 73; ++v)
    {
        SCOPED_TRACE (v);
        const auto loaded =
            migrationTreeOf (loadAndWriteMigrated (DocumentBytesBuilders::streamOf (documentAt (juce::String (v)))));
        ASSERT_TRUE (loaded.isValid());
        EXPECT_TRUE (loaded.isEquivalentTo (expected));
    }
}

TEST (UpgradeChain, ACurrentDocumentLoadsUnchangedAndWritesTheSameBytes)
{
    RootDocumentRoad road;
    road.messageTree.masterMix.set (0.3f);
    road.messageTree.pitch.mode.set (PitchFlexerMode::Cyclic);
    const auto first = road.write (Format::Stream);
    const auto second = loadAndWriteMigrated (first);
    ASSERT_EQ (second.getSize(), first.getSize());
    EXPECT_EQ (std::memcmp (first.getData(), second.getData(), first.getSize()), 0);
}

/** Mutated upgrade inputs of versions 14, 23, 40 and 60 load or fail cleanly; nothing that loads holds a value that is
    not a finite number. Seeded and bounded; KESTRELON_FUZZ_ITERATIONS raises the count on demand. */
TEST (UpgradeChain, MutatedOldDocumentsNeverCrashOrLeaveNonFiniteValues)
{
    const auto iterations =
        juce::jmax (1, juce::SystemStats::getEnvironmentVariable ("KESTRELON_FUZZ_ITERATIONS", "40").getIntValue());
    juce::Random random (25);
    const juce::var strange[] = { std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  1.0e300,
                                  -1.0e300,
                                  -7,
                                  1 << 30,
                                  juce::var ("nan"),
                                  juce::var ("-inf"),
                                  juce::var ("text"),
                                  juce::var() };

    for (auto version : { "14", "23", "40", "60" })
    {
        const auto original = documentAt (version);
        for (int i = 0; i < iterations; ++i)
        {
            SCOPED_TRACE (juce::String (version) + " case " + juce::String (i));
            auto tree = original.createCopy();

            // Collect every element, then damage a few at random.
            std::vector<juce::ValueTree> elements;
            std::function<void (const juce::ValueTree&)> collect = [&] (const juce::ValueTree& t)
            {
                elements.push_back (t);
                for (const auto& child : t)
                    collect (child);
            };
            collect (tree);
            for (int m = random.nextInt (12) + 1; --m >= 0;)
            {
                auto target = elements[(size_t) random.nextInt ((int) elements.size())];
                switch (random.nextInt (5))
                {
                    case 0:
                        target.setProperty (StateIdentifiers::value,
                                            strange[random.nextInt ((int) std::size (strange))],
                                            nullptr);
                        break;
                    case 1:
                        if (target.getParent().isValid())
                            target.getParent().removeChild (target, nullptr);
                        break;
                    case 2:
                        if (target.getParent().isValid())
                            target.getParent().appendChild (target.createCopy(), nullptr);
                        break;
                    case 3:
                        target.removeAllChildren (nullptr);
                        break;
                    default:
                        target.setProperty (StateIdentifiers::id, "renamed", nullptr);
                        break;
                }
            }
            tree.setProperty (StateIdentifiers::version, version, nullptr);

            const auto written = loadAndWriteMigrated (DocumentBytesBuilders::streamOf (tree));
            if (written.isEmpty())
                continue;
            juce::StringArray nonFinite;
            collectNonFinite (migrationTreeOf (written), nonFinite);
            EXPECT_TRUE (nonFinite.isEmpty()) << nonFinite.joinIntoString (", ");
        }
    }
}

TEST (UpgradeChain, OldDocumentsDecodeWithoutErrors)
{
    for (const char* version : { "14", "40", "60", "73" })
    {
        SCOPED_TRACE (version);
        RootDocumentRoad road;
        const auto result = road.transmitter->loadDocument (
            RootDocumentRoad::sourceOf (DocumentBytesBuilders::streamOf (documentAt (version))));
        EXPECT_TRUE (result.success);
        EXPECT_TRUE (result.errors.isEmpty()) << result.errors.joinIntoString ("\n");
    }
}
