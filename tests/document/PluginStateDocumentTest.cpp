#include "document/migration/StateMigration.h"
#include "support/document/DocumentBytesBuilders.h"
#include "support/document/RootDocumentRoad.h"

#include "model/NoiseFlexerState.h"

#include <gtest/gtest.h>

#include <cmath>

using Format = PluginStateTransmitter::Format;

namespace
{
using DocumentBytesBuilders::streamOf;
using DocumentBytesBuilders::zipOf;

void editLiveState (PluginState& state)
{
    state.masterMix.set (0.4f);
    state.bypassed.set (true);
    state.fireWavesViaMidi.set (true);
    state.triggerSmoothing.set (false);
    state.midi.inDevice.set (3);
    state.midi.inChannel.set (10);
    for (int i = 0; i < 16; ++i)
        state.moduleSlots.get (i).set (static_cast<FlexerId> ((i + 5) % 16));
    state.selectedSection.set (SectionId{ FilterFlexerId, 1 });
    state.getUserWave (2)->targetedWaveStatus.set (TargetedWaveStatus{ ReverbFlexerId, 1, Defs::Band::high });
    state.audioTriggering.threshold.set (0.6f);
    state.volume.visible.set (true);
    state.volume.on.set (true);
    state.pitch.mode.set (PitchFlexerMode::Cyclic);
    state.metaData.programName.set (juce::String (juce::CharPointer_UTF8 ("Gl\xc3\xb6"
                                                                          "ckchen")));
    state.metaData.programTag.set ("*|x|USER|");
    state.metaData.pluginStateDirty.set (true);
}

void expectEdited (const PluginState& state)
{
    EXPECT_FLOAT_EQ (state.masterMix.getValue(), 0.4f);
    EXPECT_TRUE (state.bypassed.getValue());
    EXPECT_TRUE (state.fireWavesViaMidi.getValue());
    EXPECT_FALSE (state.triggerSmoothing.getValue());
    EXPECT_EQ (state.midi.inDevice.getValue(), 3);
    EXPECT_EQ (state.midi.inChannel.getValue(), 10);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (state.moduleSlots.get (i).getValue(), static_cast<FlexerId> ((i + 5) % 16));
    EXPECT_TRUE (state.selectedSection.getValue() == (SectionId{ FilterFlexerId, 1 }));
    EXPECT_TRUE (state.userWaves.get (2).targetedWaveStatus.getValue()
                 == (TargetedWaveStatus{ ReverbFlexerId, 1, Defs::Band::high }));
    EXPECT_FLOAT_EQ (state.audioTriggering.threshold.getValue(), 0.6f);
    EXPECT_TRUE (state.volume.visible.getValue());
    EXPECT_EQ (state.pitch.mode.getValue(), PitchFlexerMode::Cyclic);
}

juce::String zipFileEntryText (const juce::MemoryBlock& document)
{
    juce::ZipFile archive (new juce::MemoryInputStream (static_cast<const char*> (document.getData()) + 10,
                                                        document.getSize() - 10,
                                                        false),
                           true);
    std::unique_ptr<juce::InputStream> stream (archive.createStreamForEntry (0));
    return stream != nullptr ? stream->readEntireStreamAsString() : juce::String();
}

/** The live tree of a fresh road, as a value tree (read back from a stream document). */
juce::ValueTree freshDocumentTree (RootDocumentRoad& road)
{
    const auto block = road.write (Format::Stream);
    return juce::ValueTree::readFromData (block.getData(), block.getSize());
}

juce::String metaString (const juce::ValueTree& document, const char* key)
{
    return PluginStateTransmitter::readMetaDataString (document, key);
}
} // namespace

TEST (PluginStateDocument, FreshDocumentCarriesTheHeadVersionAndMetadataFirst)
{
    RootDocumentRoad road;
    const auto tree = freshDocumentTree (road);

    EXPECT_EQ (tree.getType().toString(), "PluginState");
    EXPECT_EQ (tree.getProperty ("version").toString(), "74");
    ASSERT_GT (tree.getNumChildren(), 1);
    EXPECT_EQ (tree.getChild (0).getProperty ("id").toString(), "metaData");
    EXPECT_EQ (tree.getChild (0).getNumChildren(), 3); // version, product name and version; the rest is transient
    EXPECT_EQ (metaString (tree, "version"), "74");
    EXPECT_EQ (metaString (tree, "productName"), "Kestrelon 3");
    EXPECT_EQ (metaString (tree, "productVersion"), "3.6.1");
    EXPECT_EQ (tree.getProperty ("ProgramName").toString(), "Init");
    EXPECT_EQ (tree.getNumChildren(), 27);
    for (const char* transient : { "waveSettings",
                                   "showFilteredSidechain",
                                   "midiTriggeringActive",
                                   "triggerIndicator",
                                   "mainVolume",
                                   "inputMonitoring",
                                   "autoSuspendLevel" })
        EXPECT_FALSE (tree.getChildWithProperty ("id", transient).isValid()) << transient;
}

TEST (PluginStateDocument, WrittenDocumentsStartWithTheirFormsLeadingBytes)
{
    RootDocumentRoad road;
    struct Case
    {
        Format format;
        std::vector<juce::uint8> lead;
    };
    for (const auto& c :
         { Case{ Format::Stream, { 'P', 'l', 'u', 'g', 'i', 'n', 'S', 't', 'a', 't', 'e', 0 } },
           Case{ Format::Zip, { 0x23, 0x7a, 0x69, 0x70, 0x23, 0x00, 0x78 } },
           Case{ Format::Xml,
                 { '<', '?', 'x', 'm', 'l', ' ', 'v', 'e', 'r', 's', 'i', 'o', 'n', '=', '"', '1', '.', '0',
                   '"', ' ', 'e', 'n', 'c', 'o', 'd', 'i', 'n', 'g', '=', '"', 'U', 'T', 'F', '-', '8', '"' } },
           Case{ Format::ZipFile, { '#', 'z', 'i', 'p', 'F', 'i', 'l', 'e', '#', 0, 0x50, 0x4b, 0x03, 0x04 } } })
    {
        SCOPED_TRACE ((int) c.format);
        const auto block = road.write (c.format);
        ASSERT_GE (block.getSize(), c.lead.size());
        EXPECT_EQ (std::memcmp (block.getData(), c.lead.data(), c.lead.size()), 0);
    }
}

TEST (PluginStateDocument, EveryFormatRoundTripsByteForByteIntoAFreshState)
{
    for (auto format : { Format::Stream, Format::Zip, Format::Xml, Format::ZipFile })
    {
        SCOPED_TRACE ((int) format);
        RootDocumentRoad road;
        editLiveState (road.messageTree);
        const auto first = road.write (format, 1234567890123);

        auto result = road.transmitter->loadDocument (RootDocumentRoad::sourceOf (first));
        ASSERT_TRUE (result.success) << result.errors.joinIntoString ("|");
        EXPECT_TRUE (result.errors.isEmpty()) << result.errors.joinIntoString ("|");
        auto& loaded = static_cast<PluginState&> (*result.state);
        expectEdited (loaded);
        EXPECT_EQ (loaded.metaData.programName.getValue(), road.messageTree.metaData.programName.getValue());
        EXPECT_EQ (loaded.metaData.programTag.getValue(), "*|x|USER|");
        EXPECT_EQ (loaded.metaData.version.getValue(), "74");

        juce::MemoryBlock second;
        road.transmitter->writeLiveState (loaded, second, 1234567890123);
        if (format == Format::ZipFile) // the archive stamps its entry with the time of writing
            EXPECT_EQ (zipFileEntryText (first), zipFileEntryText (second));
        else
            EXPECT_EQ (first, second);
    }
}

TEST (PluginStateDocument, HostRestoreIntoAFreshInstanceBringsEveryValueAndTheProgramNameBack)
{
    RootDocumentRoad saving;
    editLiveState (saving.messageTree);
    saving.messageTree.mainVolume.set (0.2f); // transient: the restoring instance keeps its own
    const auto chunk = saving.write (Format::Zip);

    RootDocumentRoad restoring;
    restoring.messageTree.metaData.editorOpen.set (true);
    ASSERT_TRUE (restoring.transmitter->restoreHostState (chunk.getData(), (int) chunk.getSize()));
    restoring.audioQueue.processTasks();

    for (auto* side : { &restoring.messageTree, &restoring.audioTree })
    {
        expectEdited (*side);
        EXPECT_EQ (side->metaData.programName.getValue(), saving.messageTree.metaData.programName.getValue());
        EXPECT_FLOAT_EQ (side->mainVolume.getValue(), 1.0f);
    }
    EXPECT_EQ (restoring.messageTree.metaData.requester.getValue(), LoadingRequester::Daw);
    EXPECT_FALSE (restoring.messageTree.metaData.pluginStateDirty.getValue());
    EXPECT_TRUE (restoring.messageTree.metaData.editorOpen.getValue());
    const auto events = restoring.takeEvents();
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0], std::make_pair (1, juce::String ("<loadPresetSuccess>")));
}

TEST (PluginStateDocument, BadDocumentsFailWithTheirTextsAndLeaveBothLiveTreesUntouched)
{
    RootDocumentRoad writer;
    auto versioned = [&writer] (const juce::String& version, bool keepVersion)
    {
        auto tree = freshDocumentTree (writer);
        auto meta = tree.getChildWithProperty ("id", "metaData");
        auto leaf = meta.getChildWithProperty ("id", "version");
        if (keepVersion)
        {
            leaf.setProperty ("value", version, nullptr);
            tree.setProperty ("version", version, nullptr);
        }
        else
        {
            meta.removeChild (leaf, nullptr);
            tree.removeProperty ("version", nullptr);
        }
        return streamOf (tree);
    };

    const auto plain = writer.write (Format::Stream);
    auto truncatedZip = writer.write (Format::Zip);
    truncatedZip.setSize (truncatedZip.getSize() - 7);
    auto damagedInside = truncatedZip;
    for (int i = 0; i < 3; ++i)
        damagedInside = zipOf (damagedInside);
    juce::MemoryBlock huge ((size_t) PluginStateTransmitter::maxInflatedSize + 1, true);
    std::memcpy (huge.getData(), plain.getData(), plain.getSize());
    const auto bomb = zipOf (huge);
    const juce::String binary = "<errorPresetFailedToLoadBinaryData>";

    struct Case
    {
        const char* name;
        juce::MemoryBlock document;
        juce::String error;
    };
    const Case cases[] = {
        { "version 13", versioned ("13", true), "Document was created with Kestrelon 3 3.6.1." },
        { "version 75", versioned ("75", true), "Document was created with Kestrelon 3 3.6.1." },
        { "legacy version", versioned ("Legacy", true), "Document was created with Kestrelon 3 3.6.1." },
        { "no version", versioned ({}, false), binary },
        { "garbage", juce::MemoryBlock ("garbage that is no document", 27), binary },
        { "truncated zip", truncatedZip, binary },
        { "a truncated zip packed three times more", damagedInside, binary },
        { "huge inflate", bomb, binary },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RootDocumentRoad road;
        editLiveState (road.messageTree);
        road.audioTree.masterMix.set (0.7f);

        EXPECT_FALSE (road.transmitter->loadAndTransmit (RootDocumentRoad::sourceOf (c.document)));
        road.audioQueue.processTasks();
        expectEdited (road.messageTree);
        EXPECT_TRUE (road.messageTree.metaData.pluginStateDirty.getValue());
        EXPECT_FLOAT_EQ (road.audioTree.masterMix.getValue(), 0.7f);

        const auto events = road.takeEvents();
        ASSERT_EQ (events.size(), 2u);
        EXPECT_EQ (events[0], std::make_pair (2, "<errorPresetFailedToLoadHeadline>\nErrors:\n- " + c.error + "\n\n"));
        EXPECT_EQ (events[1], std::make_pair (1, juce::String ("<loadPresetFailedNewerVersion>")));
    }
}

TEST (PluginStateDocument, TheRootVersionChoosesTheUpgrade)
{
    RootDocumentRoad road;
    editLiveState (road.messageTree);

    // A version "73" document has no Pitch module: the last step adds it at its defaults.
    auto tree = freshDocumentTree (road);
    tree.removeChild (tree.getChildWithProperty ("id", "pitch"), nullptr);
    tree.setProperty ("version", "73", nullptr);
    RootDocumentRoad loading;
    loading.messageTree.pitch.mode.set (PitchFlexerMode::PsolaDrums);
    ASSERT_TRUE (loading.transmitter->loadAndTransmit (RootDocumentRoad::sourceOf (streamOf (tree))));
    EXPECT_EQ (loading.messageTree.pitch.mode.getValue(), PitchFlexerMode::Wsola);
    EXPECT_FLOAT_EQ (loading.messageTree.masterMix.getValue(), 0.4f);
    EXPECT_TRUE (loading.messageTree.volume.visible.getValue());

    // The metadata's version text plays no part: the root's "74" runs no step.
    auto current = freshDocumentTree (road);
    current.getChildWithProperty ("id", "metaData")
        .getChildWithProperty ("id", "version")
        .setProperty ("value", "14", nullptr);
    RootDocumentRoad unchanged;
    EXPECT_TRUE (unchanged.transmitter->loadAndTransmit (RootDocumentRoad::sourceOf (streamOf (current))));
    expectEdited (unchanged.messageTree);
}

TEST (PluginStateDocument, AFailedCustomStartupDocumentReportsItsErrorsAsWarnings)
{
    RootDocumentRoad road;
    const juce::MemoryBlock broken ("PluginState\0broken", 18);
    road.transmitter->setCustomDefaultSource (RootDocumentRoad::sourceOf (broken, LoadingRequester::Default));

    auto result = road.transmitter->loadStartupDocument();
    ASSERT_TRUE (result.success);
    ASSERT_NE (result.state, nullptr);
    EXPECT_FALSE (result.warnings.isEmpty());
    road.transmitter->transmitLoaded (result);
    const auto events = road.takeEvents();
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].first, 2);
    EXPECT_TRUE (events[0].second.startsWith ("<errorPresetFailedToLoadHeadline>\nWarnings:\n- "));
}

TEST (PluginStateDocument, AValueOutsideItsRangeLoadsBoundedWithAWarningAndAnUnusableOneWithAnError)
{
    struct Case
    {
        double stored;
        float loaded;
        juce::StringArray errors;
        juce::StringArray warnings;
    };
    const Case cases[] = {
        { 1.7, 1.0f, {}, { "WidthBandState field gain has out-of-range value 1.7, 1 used" } },
        { std::nan (""), 0.5f, { "WidthBandState field gain has unusable value nan, default used" }, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        RootDocumentRoad road;
        auto document = freshDocumentTree (road);
        auto gain = document.getChildWithProperty ("id", "width")
                        .getChildWithProperty ("id", "bands")
                        .getChild (1)
                        .getChildWithProperty ("id", "gain");
        ASSERT_TRUE (gain.isValid());
        gain.setProperty ("value", c.stored, nullptr);

        const auto result = road.transmitter->loadDocument (RootDocumentRoad::sourceOf (streamOf (document)));
        ASSERT_TRUE (result.success);
        EXPECT_EQ (result.errors, c.errors);
        EXPECT_EQ (result.warnings, c.warnings);
        EXPECT_EQ (static_cast<PluginState&> (*result.state).width.getBand (Defs::Band::mid)->gain.getValue(),
                   c.loaded);
    }
}

// JUCE's XML parser recurses once per element level. The nesting check before it used to count "/>" anywhere, so
// each element whose attribute value held "/>" nested for free, and 100,000 of them reached the parser.
TEST (PluginStateDocument, DeepXmlHiddenBehindQuotedValuesIsRefusedBeforeTheParser)
{
    RootDocumentRoad road;
    const auto xml = road.write (Format::Xml).toString();
    const auto rootEnd = xml.indexOf (xml.indexOf ("?>") + 2, ">") + 1;
    ASSERT_GT (rootEnd, 0);
    const auto hostile =
        xml.substring (0, rootEnd) + juce::String::repeatedString ("<a b=\"/>/>\">", 100000) + xml.substring (rootEnd);
    const juce::MemoryBlock document (hostile.toRawUTF8(), hostile.getNumBytesAsUTF8());

    editLiveState (road.messageTree);
    EXPECT_FALSE (road.transmitter->loadAndTransmit (RootDocumentRoad::sourceOf (document)));
    expectEdited (road.messageTree);

    juce::String error;
    EXPECT_FALSE (StateMigration::readDocument (document.getData(), document.getSize(), error).isValid());
    EXPECT_FALSE (error.isEmpty());
}

TEST (PluginStateDocument, AHandWrittenDocumentsFileNamesReadAsUtf8AsEveryToolReadsThem)
{
    // A document edited by hand in a UTF-8 editor: its noise file's name keeps its accents in the plug-in, as the
    // migration tool and the render tool read it, and so the file is found and played.
    const juce::String name (juce::CharPointer_UTF8 ("1 NOISE/Pluie d\xc3\xa9t\xc3\xa9 \xe2\x80\x93 2.wav"));
    RootDocumentRoad writing;
    writing.messageTree.noise.getBand (Defs::Band::mid)->file.set ("1 NOISE/PLACEHOLDER.wav");
    const auto written = writing.write (Format::Xml).toString();
    ASSERT_TRUE (written.contains ("PLACEHOLDER"));
    const auto edited = written.replace ("1 NOISE/PLACEHOLDER.wav", name);
    const juce::MemoryBlock bytes (edited.toRawUTF8(), edited.getNumBytesAsUTF8());

    RootDocumentRoad restoring;
    ASSERT_TRUE (restoring.transmitter->restoreHostState (bytes.getData(), (int) bytes.getSize()));
    restoring.audioQueue.processTasks();
    EXPECT_EQ (restoring.messageTree.noise.getBand (Defs::Band::mid)->file.getValue(), name);
    EXPECT_EQ (restoring.audioTree.noise.getBand (Defs::Band::mid)->file.getValue(), name);

    // The tools' reading of the same bytes.
    juce::String problem;
    const auto document = StateMigration::readDocument (bytes.getData(), bytes.getSize(), problem);
    ASSERT_TRUE (document.isValid()) << problem;
    const auto xml = document.createXml();
    ASSERT_NE (xml, nullptr);
    std::function<bool (const juce::XmlElement&)> holds = [&] (const juce::XmlElement& element)
    {
        if (element.getStringAttribute ("value") == name)
            return true;
        for (auto* child : element.getChildIterator())
            if (holds (*child))
                return true;
        return false;
    };
    EXPECT_TRUE (holds (*xml)) << "the tools read the name as the plug-in does";
}
