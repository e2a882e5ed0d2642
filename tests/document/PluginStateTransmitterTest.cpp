#include "DocumentTestState.h"
#include "migration/MigrationDocuments.h"

#include "document/DocumentBytes.h"

#include "core/EventFactory.h"
#include "document/FxpFile.h"
#include "library/DatabaseController.h"
#include "library/PresetManager.h"
#include "library/database/DatabaseRows.h"
#include "library/database/LibraryTables.h"
#include "state/ValueTreeAccessor.h"
#include "support/HangGuard.h"
#include "support/MessageLoop.h"
#include "support/ScratchFolder.h"
#include "support/document/DocumentBytesBuilders.h"
#include "support/engine/ProductTestInstance.h"
#include "wave/WaveStateModel.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

using Format = PluginStateTransmitter::Format;

namespace
{
using DocumentBytesBuilders::zipOf;

/** A hand-made value-tree stream document: root "PluginState" with the metadata strings and one float member. */
juce::MemoryBlock streamDocument (const juce::String& version,
                                  const juce::String& gainKey = "gain",
                                  const juce::String& programName = {},
                                  bool withVersion = true)
{
    juce::ValueTree root ("PluginState");
    if (withVersion)
        root.setProperty ("version", version, nullptr);
    if (programName.isNotEmpty())
        root.setProperty ("ProgramName", programName, nullptr);
    juce::ValueTree meta ("PluginStateMetaData");
    meta.setProperty ("id", "metaData", nullptr);
    auto addString = [&meta] (const char* key, const juce::String& text)
    {
        juce::ValueTree leaf ("string");
        leaf.setProperty ("id", key, nullptr).setProperty ("value", text, nullptr);
        meta.appendChild (leaf, nullptr);
    };
    if (withVersion)
        addString ("version", version);
    addString ("productName", "Foo");
    addString ("productVersion", "1.0");
    root.appendChild (meta, nullptr);
    juce::ValueTree gain ("float");
    gain.setProperty ("id", gainKey, nullptr).setProperty ("value", 0.25, nullptr);
    root.appendChild (gain, nullptr);
    return DocumentBytesBuilders::streamOf (root);
}

juce::MemoryBlock zipFileOf (const juce::MemoryBlock& content, const juce::String& entryName)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.write ("#zipFile#", 10);
    juce::ZipFile::Builder builder;
    builder.addEntry (new juce::MemoryInputStream (content, true), 9, entryName, juce::Time::getCurrentTime());
    builder.writeToStream (out, nullptr);
    out.flush();
    block.setSize (out.getDataSize());
    return block;
}

void editTestLiveState (TestPluginState& state)
{
    state.gain.set (0.8f);
    state.mode.set (3);
    state.label.set (juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f & <more>")));
    state.file.set (":custom/My Noise.wav");
    state.metaData.programName.set (juce::String (juce::CharPointer_UTF8 ("Gl\xc3\xb6"
                                                                          "cken")));
    state.metaData.programTag.set ("*|x|USER|");
    state.metaData.pluginStateDirty.set (true);
    state.metaData.editorOpen.set (true);
}
} // namespace

TEST (DocumentTransmitter, AcceptedVersionsAreSortedNaturallyWithTheNewestCurrent)
{
    DocumentRoad road;
    const auto& versions = road.transmitter->getAcceptedVersions();
    ASSERT_EQ (versions.size(), 61);
    EXPECT_EQ (versions[0], "14");
    EXPECT_EQ (versions[60], "74");
    EXPECT_EQ (road.transmitter->getCurrentVersion(), "74");
}

TEST (DocumentTransmitter, LoadWithoutDataGivesTheDefaultStateBoundByTheRequestersEnvironment)
{
    DocumentRoad road;
    PluginStateLoader::Source source;
    source.name = "Fresh";
    auto result = road.transmitter->loadDocument (source);

    ASSERT_TRUE (result.success);
    EXPECT_TRUE (result.errors.isEmpty());
    EXPECT_EQ (result.message, "<loadPresetSuccess>");
    ASSERT_NE (result.state, nullptr);
    auto& state = static_cast<TestPluginState&> (*result.state);
    EXPECT_FLOAT_EQ (state.gain.getValue(), 0.5f);
    EXPECT_EQ (state.metaData.programName.getValue(), "Fresh");
    ASSERT_NE (result.environment, nullptr);
    EXPECT_EQ (result.environment->getTreeTargetProvider()->getName(), "Default");
    EXPECT_EQ (state.getId(), 0);
    EXPECT_EQ (state.getDefaultChangeKind(), StateUpdateContext::noEnvironment);
}

TEST (DocumentTransmitter, DocumentsHoldOnlyThePersistentMetadataAndTheRootProperties)
{
    DocumentRoad road;
    editTestLiveState (road.messageTree);
    const auto block = road.write (Format::Stream, 42);
    const auto tree = juce::ValueTree::readFromData (block.getData(), block.getSize());

    EXPECT_EQ (tree.getType().toString(), "PluginState");
    EXPECT_EQ (tree.getProperty ("version").toString(), "74");
    EXPECT_EQ (tree.getProperty ("ProgramName").toString(), road.messageTree.metaData.programName.getValue());
    EXPECT_EQ (tree.getProperty ("ProgramTag").toString(), "*|x|USER|");
    EXPECT_EQ ((juce::int64) tree.getProperty ("timestamp"), 42);

    std::vector<juce::String> memberOrder;
    for (const auto& child : tree)
        memberOrder.push_back (child.getProperty ("id").toString());
    EXPECT_EQ (memberOrder, (std::vector<juce::String>{ "metaData", "gain", "mode", "label", "file" }));

    const auto meta = tree.getChildWithProperty ("id", "metaData");
    EXPECT_EQ (meta.getType().toString(), "PluginStateMetaData");
    ASSERT_EQ (meta.getNumChildren(), 3);
    const char* keys[] = { "version", "productName", "productVersion" };
    const char* values[] = { "74", "Kestrelon 3", "3.6.1" };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (meta.getChild (i).getType().toString(), "string");
        EXPECT_EQ (meta.getChild (i).getProperty ("id").toString(), keys[i]);
        EXPECT_EQ (meta.getChild (i).getProperty ("value").toString(), values[i]);
    }
    // The live state itself is not stamped.
    EXPECT_EQ (road.messageTree.metaData.version.getValue(), "");
}

TEST (DocumentTransmitter, SnapshotNameAndTagRulesAndAppending)
{
    DocumentRoad road;
    road.messageTree.metaData.programTag.set ("live");
    road.transmitter->setFormat (Format::Stream);

    juce::MemoryBlock block ("abc", 3);
    PluginStateSnapshot snapshot (block);
    snapshot.state = road.product.createPluginState();
    road.transmitter->fillSnapshot (road.messageTree, snapshot);
    snapshot.name = "Saved";
    snapshot.tag = juce::String();
    road.transmitter->writeDocument (snapshot);

    ASSERT_GT (block.getSize(), 3u);
    EXPECT_EQ (std::memcmp (block.getData(), "abc", 3), 0);
    const auto tree = juce::ValueTree::readFromData (static_cast<char*> (block.getData()) + 3, block.getSize() - 3);
    EXPECT_EQ (tree.getProperty ("ProgramName").toString(), "Saved");
    EXPECT_FALSE (tree.hasProperty ("ProgramTag"));
    EXPECT_FALSE (tree.hasProperty ("timestamp"));

    const auto withLiveTag = road.write (Format::Stream);
    EXPECT_EQ (juce::ValueTree::readFromData (withLiveTag.getData(), withLiveTag.getSize())
                   .getProperty ("ProgramTag")
                   .toString(),
               "live");
}

TEST (DocumentTransmitter, VersionChecks)
{
    struct Case
    {
        juce::MemoryBlock document;
        bool success;
        juce::String error;
    };
    const Case cases[] = {
        { streamDocument ("14", "volume"), true, {} },
        { streamDocument ("13"), false, "Document was created with Foo 1.0." },
        { streamDocument ("75"), false, "Document was created with Foo 1.0." },
        // Refusals that say nothing to the user beyond the damage.
        { streamDocument ("74", "gain", {}, false), false, "<errorPresetFailedToLoadBinaryData>" },
        { juce::MemoryBlock ("garbage that is no document", 27), false, "<errorPresetFailedToLoadBinaryData>" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.error);
        DocumentRoad road;
        road.messageTree.gain.set (0.9f);
        const bool loaded = road.transmitter->loadAndTransmit (DocumentRoad::sourceOf (c.document));
        road.audioQueue.processTasks();
        EXPECT_EQ (loaded, c.success);
        const auto events = road.takeEvents();
        if (c.success)
        {
            EXPECT_FLOAT_EQ (road.messageTree.gain.getValue(), 0.25f); // the "14" step renamed "volume" to "gain"
            EXPECT_FLOAT_EQ (road.audioTree.gain.getValue(), 0.25f);
            // The hand-made document lacks members: the decoder lists them, the load still succeeds.
            ASSERT_EQ (events.size(), 2u);
            EXPECT_TRUE (events[0].second.contains ("PluginState expects field mode"));
            EXPECT_EQ (events[1], std::make_pair (1, juce::String ("<loadPresetSuccess>")));
        }
        else
        {
            EXPECT_FLOAT_EQ (road.messageTree.gain.getValue(), 0.9f);
            EXPECT_FLOAT_EQ (road.audioTree.gain.getValue(), 0.5f);
            ASSERT_EQ (events.size(), 2u);
            EXPECT_EQ (events[0].first, 2);
            EXPECT_EQ (events[0].second, "<errorPresetFailedToLoadHeadline>\nErrors:\n- " + c.error + "\n\n");
            EXPECT_EQ (events[1], std::make_pair (1, juce::String ("<loadPresetFailedNewerVersion>")));
        }
    }
}

TEST (DocumentTransmitter, FailureMessageDependsOnTheRequester)
{
    DocumentRoad road;
    const auto bad = streamDocument ("75");
    EXPECT_EQ (road.transmitter->loadDocument (DocumentRoad::sourceOf (bad, LoadingRequester::Default)).message,
               "<errorPresetFailedToLoadDefault>");
    EXPECT_EQ (road.transmitter->loadDocument (DocumentRoad::sourceOf (bad, LoadingRequester::Daw)).message,
               "<loadPresetFailedNewerVersion>");
}

TEST (DocumentTransmitter, ProgramNameOfTheCallerWinsOverTheDocuments)
{
    DocumentRoad road;
    const auto named = streamDocument ("74", "gain", "From Document");
    auto withName =
        road.transmitter->loadDocument (DocumentRoad::sourceOf (named, LoadingRequester::PresetManager, "Caller"));
    EXPECT_EQ (withName.state->getMetaData().programName.getValue(), "Caller");
    auto withoutName = road.transmitter->loadDocument (DocumentRoad::sourceOf (named));
    EXPECT_EQ (withoutName.state->getMetaData().programName.getValue(), "From Document");
    auto unnamed = road.transmitter->loadDocument (DocumentRoad::sourceOf (streamDocument ("74")));
    EXPECT_EQ (unnamed.state->getMetaData().programName.getValue(), "Init");
}

TEST (DocumentTransmitter, HostRestoreReplacesTheLiveStateAndKeepsTheEditorFlag)
{
    DocumentRoad road;
    editTestLiveState (road.messageTree);
    const auto saved = road.write (Format::Zip);

    DocumentRoad fresh;
    fresh.messageTree.metaData.editorOpen.set (true);
    fresh.messageTree.metaData.pluginStateDirty.set (true);
    int broadcasts = 0;
    auto listener = fresh.messageTree.mode.createFunctionListener ([&broadcasts] (StateUpdateContext context)
                                                                   { broadcasts += context.getKind() == 5 ? 1 : 0; });

    EXPECT_TRUE (fresh.transmitter->restoreHostState (saved.getData(), (int) saved.getSize()));
    EXPECT_EQ (broadcasts, 1);
    EXPECT_FLOAT_EQ (fresh.messageTree.gain.getValue(), 0.8f);
    EXPECT_EQ (fresh.messageTree.metaData.programName.getValue(), road.messageTree.metaData.programName.getValue());
    EXPECT_EQ (fresh.messageTree.metaData.requester.getValue(), LoadingRequester::Daw);
    EXPECT_FALSE (fresh.messageTree.metaData.pluginStateDirty.getValue());
    EXPECT_TRUE (fresh.messageTree.metaData.editorOpen.getValue());

    // The audio side follows when its queue is drained.
    EXPECT_FLOAT_EQ (fresh.audioTree.gain.getValue(), 0.5f);
    fresh.audioQueue.processTasks();
    EXPECT_FLOAT_EQ (fresh.audioTree.gain.getValue(), 0.8f);
    EXPECT_EQ (fresh.audioTree.file.getValue(), ":custom/My Noise.wav");
    fresh.takeEvents();

    // A host chunk that cannot be read, or an empty one, leaves the live state as it is and says so.
    auto broken = saved;
    broken.setSize (saved.getSize() / 2);
    EXPECT_FALSE (fresh.transmitter->restoreHostState (broken.getData(), (int) broken.getSize()));
    EXPECT_FALSE (fresh.transmitter->restoreHostState (nullptr, 0));
    EXPECT_FLOAT_EQ (fresh.messageTree.gain.getValue(), 0.8f);
    const auto events = fresh.takeEvents();
    ASSERT_EQ (events.size(), 4u);
    EXPECT_EQ (events[0].second,
               "<errorPresetFailedToLoadHeadline>\nErrors:\n- <errorPresetFailedToLoadBinaryData>\n\n");
    EXPECT_EQ (events[1].second, "<loadPresetFailedNewerVersion>");
    EXPECT_EQ (events[2].second,
               "<errorPresetFailedToLoadHeadline>\nErrors:\n- <errorPresetFailedToLoadBinaryData>\n\n");
}

TEST (DocumentTransmitter, DecoderMessagesAreListedButDoNotStopTheLoad)
{
    DocumentRoad road;
    auto tree = juce::ValueTree::readFromData (streamDocument ("74").getData(), streamDocument ("74").getSize());
    juce::ValueTree stray ("float");
    stray.setProperty ("id", "stray", nullptr).setProperty ("value", 1.0, nullptr);
    tree.appendChild (stray, nullptr);
    tree.getChildWithProperty ("id", "gain").setProperty ("value", "not a number", nullptr);
    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out (block, false);
        tree.writeToStream (out);
    }

    EXPECT_TRUE (road.transmitter->loadAndTransmit (DocumentRoad::sourceOf (block)));
    const auto events = road.takeEvents();
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].first, 2);
    EXPECT_TRUE (events[0].second.startsWith ("<errorPresetFailedToLoadHeadline>\nErrors:\n- "));
    EXPECT_GE (juce::StringArray::fromTokens (events[0].second, "\n", {}).size(), 4); // headline, "Errors:", two items
    EXPECT_TRUE (events[0].second.endsWith ("\n\n"));
    EXPECT_EQ (events[1], std::make_pair (1, juce::String ("<loadPresetSuccess>")));
}

// A packed form may hold any document, another packed form too, at any depth; the levels together are bounded as one
// document is.
TEST (DocumentTransmitter, PackedFormsNestAreBoundedAndMustBeIntact)
{
    DocumentRoad road;
    const auto plain = streamDocument ("74");
    const auto zipped = zipOf (plain);
    const juce::String binaryError = "<errorPresetFailedToLoadBinaryData>";

    auto truncated = zipped;
    truncated.setSize (zipped.getSize() - 5);
    auto flipped = zipped;
    static_cast<juce::uint8*> (flipped.getData())[zipped.getSize() / 2] ^= 0x10;
    auto eightDeep = plain;
    for (int i = 0; i < 8; ++i)
        eightDeep = i % 2 == 0 ? zipOf (eightDeep) : zipFileOf (eightDeep, "data");
    juce::MemoryBlock huge ((size_t) PluginStateTransmitter::maxInflatedSize + 1, true);
    std::memcpy (huge.getData(), plain.getData(), plain.getSize());
    const auto bomb = zipOf (huge);
    // Two levels of 9 MB each (a stream may have bytes after its tree): each fits, together they do not.
    juce::MemoryBlock padded (9u * 1024 * 1024, true);
    std::memcpy (padded.getData(), plain.getData(), plain.getSize());
    const auto twoLargeLevels = zipOf (zipOf (padded, 0));
    // Each level counts at least the window it is unpacked in: levels of next to nothing end within the size too.
    auto tooManyLevels = zipped;
    const auto levelsInTheSize =
        (int) (PluginStateTransmitter::maxInflatedSize / DocumentBytes::minimumPackingLevelCost);
    for (int i = 0; i < levelsInTheSize; ++i)
        tooManyLevels = zipOf (tooManyLevels);

    struct Case
    {
        const char* name;
        juce::MemoryBlock document;
        bool success;
    };
    const Case cases[] = {
        { "zip", zipped, true },
        { "9 MB in one level", zipOf (padded), true },
        { "a zip inside a zip", zipOf (zipped), true },
        { "a zip file inside a zip", zipOf (zipFileOf (plain, "data")), true },
        { "a zip inside a zip file", zipFileOf (zipped, "data"), true },
        { "packed eight deep", eightDeep, true },
        { "truncated", truncated, false },
        { "bit flipped", flipped, false },
        { "a damaged level inside a zip", zipOf (flipped), false },
        { "inflates too far", bomb, false },
        { "levels that together hold more than a document", twoLargeLevels, false },
        { "more levels than fit in the size of a document", tooManyLevels, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = road.transmitter->loadDocument (DocumentRoad::sourceOf (c.document));
        EXPECT_EQ (result.success, c.success) << result.errors.joinIntoString ("|");
        if (! c.success)
            EXPECT_EQ (result.errors, juce::StringArray (binaryError));
    }
}

TEST (DocumentTransmitter, ZipFileEntryIsFoundIgnoringCase)
{
    DocumentRoad road;
    const auto plain = streamDocument ("74");
    EXPECT_TRUE (road.transmitter->loadDocument (DocumentRoad::sourceOf (zipFileOf (plain, "DATA"))).success);

    const auto wrongEntry = road.transmitter->loadDocument (DocumentRoad::sourceOf (zipFileOf (plain, "state")));
    EXPECT_FALSE (wrongEntry.success);
    EXPECT_EQ (wrongEntry.errors, juce::StringArray ("<errorPresetFailedToLoadBinaryData>"));
    EXPECT_EQ (wrongEntry.message, "<loadPresetFailedNewerVersion>");
}

TEST (DocumentTransmitter, XmlIsRecognisedOnlyByItsDeclarationAndRootElement)
{
    DocumentRoad road;
    const auto written = road.write (Format::Xml);
    const juce::String text (static_cast<const char*> (written.getData()), written.getSize());
    auto asSource = [] (const juce::String& s) { return juce::MemoryBlock (s.toRawUTF8(), s.getNumBytesAsUTF8()); };

    EXPECT_TRUE (road.transmitter->loadDocument (DocumentRoad::sourceOf (asSource (text))).success);

    const auto shortXml = asSource ("<?xml version=\"1.0\"?>\r\n<PluginState version=\"74\"/>");
    EXPECT_EQ (road.transmitter->loadDocument (DocumentRoad::sourceOf (shortXml)).errors,
               juce::StringArray ("<errorPresetFailedToLoadBinaryData>"));

    auto otherRoot = text.replaceFirstOccurrenceOf ("<PluginState ", "<OtherState ");
    EXPECT_EQ (road.transmitter->loadDocument (DocumentRoad::sourceOf (asSource (otherRoot))).errors,
               juce::StringArray ("<errorPresetFailedToLoadBinaryData>"));

    // Nesting too deep for a recursive parser is refused as damaged, without parsing.
    const auto deep = text.replaceFirstOccurrenceOf ("</PluginState>",
                                                     juce::String::repeatedString ("<x>", 200000) + "</PluginState>");
    EXPECT_EQ (road.transmitter->loadDocument (DocumentRoad::sourceOf (asSource (deep))).errors,
               juce::StringArray ("<errorPresetFailedToLoadBinaryData>"));

    auto broken = text.dropLastCharacters (40);
    EXPECT_EQ (road.transmitter->loadDocument (DocumentRoad::sourceOf (asSource (broken))).errors,
               juce::StringArray ("<errorPresetFailedToLoadBinaryData>"));
}

TEST (DocumentTransmitter, FailedCustomStartupDocumentFallsBackToTheDefault)
{
    DocumentRoad road;
    const juce::MemoryBlock garbage ("#zip#\0not zlib at all", 21);
    PluginStateLoader::Source custom;
    custom.data = garbage.getData();
    custom.size = (int) garbage.getSize();
    road.transmitter->setCustomDefaultSource (custom);

    auto result = road.transmitter->loadStartupDocument();
    ASSERT_TRUE (result.success);
    ASSERT_NE (result.state, nullptr);
    EXPECT_EQ (result.warnings, juce::StringArray ("<errorPresetFailedToLoadBinaryData>"));
    EXPECT_TRUE (road.transmitter->transmitLoaded (result));
    const auto events = road.takeEvents();
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].second,
               "<errorPresetFailedToLoadHeadline>\nWarnings:\n- <errorPresetFailedToLoadBinaryData>\n\n");
}

TEST (DocumentTransmitter, RootUpdateBroadcastsEveryModelOnceEvenWhenUnchanged)
{
    /** Counts the kind-5 broadcasts of every model of a tree. */
    struct Counter final : StateModelEnvironment
    {
        void apply (StateModel& model, const juce::String& name, Context& context) override
        {
            if (context.getMode() != install)
                return;
            counts[name] = 0;
            listeners.push_back (model.createFunctionListener ([this, name] (StateUpdateContext change)
                                                               { counts[name] += change.getKind() == 5 ? 1 : 0; }));
        }

        std::map<juce::String, int> counts;
        std::vector<std::unique_ptr<StateModel::Broadcaster::Listener>> listeners;
    };

    DocumentRoad road;
    Counter counter;
    StateModelEnvironment::installOn (road.messageTree, counter);

    EXPECT_TRUE (road.transmitter->loadAndTransmit ({})); // the default state: no value changes
    for (const auto& [name, count] : counter.counts)
        EXPECT_EQ (count, name == "editorOpen" ? 0 : 1) << name;
    EXPECT_EQ (counter.counts.size(), 15u); // the root, four leaves and the metadata with its nine members
}

TEST (DocumentTransmitter, UpgradeStepsFindTheDecodesSettingsInTheLoadsProviderOnlyWhileItDecodes)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock document;
        float gain;
    };
    const Case cases[] = {
        { "document of version 14", streamDocument ("14", "volume"), 0.25f },
        { "legacy bank, converted to version 14", MigrationDocuments::legacyRecord(), 0.75f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DocumentRoad road;
        TestPluginState::settingsFoundByLastStep() = false;
        auto result = road.transmitter->loadDocument (DocumentRoad::sourceOf (c.document));
        ASSERT_TRUE (result.success) << result.errors.joinIntoString ("\n");
        EXPECT_TRUE (TestPluginState::settingsFoundByLastStep());
        EXPECT_FLOAT_EQ (static_cast<TestPluginState&> (*result.state).gain.getValue(), c.gain);
        ASSERT_NE (result.serviceProvider, nullptr);
        EXPECT_EQ (result.serviceProvider->findService<ValueTreeTranscoderSettings> (ServiceDomain::shared), nullptr);
    }
}

TEST (DocumentTransmitter, EveryLoadThatMakesAStatePreparesItsDecodingOnce)
{
    CoreSharedServices core;
    auto product = makeDocumentRoadMember<TestDocumentProduct> (core.provider);
    struct PreparingTransmitter final : PluginStateTransmitter
    {
        using PluginStateTransmitter::PluginStateTransmitter;
        void prepareDecoding (ServiceProvider&, const Source& source, AbstractDocumentState&) override
        {
            prepared.add (source.name);
        }
        juce::StringArray prepared;
    } transmitter (core.provider, product);

    PluginStateLoader::Source empty;
    empty.name = "default";
    EXPECT_TRUE (transmitter.loadDocument (empty).success);
    EXPECT_TRUE (transmitter.loadDocument (DocumentRoad::sourceOf (streamDocument ("14", "volume", "stream"))).success);
    EXPECT_TRUE (
        transmitter.loadDocument (DocumentRoad::sourceOf (MigrationDocuments::legacyRecord ("legacy"))).success);
    EXPECT_EQ (transmitter.prepared, juce::StringArray ({ "default", "stream", "legacy" }));
}

TEST (DocumentTransmitter, ALoadWithNoLiveStateToGoToFailsAndSaysSo)
{
    CoreSharedServices core;
    auto product = makeDocumentRoadMember<TestDocumentProduct> (core.provider);
    PluginStateTransmitter transmitter (core.provider, product);
    EXPECT_FALSE (transmitter.loadAndTransmit (PluginStateLoader::Source{}));
}

namespace
{
/** The catalogue's damaged-data text, as the user reads it. */
const char* const damagedDataText = "The preset data is damaged and could not be read.";

/** A call that would hang fails the test after this long. */
const auto noHangLimit = std::chrono::seconds (TestSupport::generousWaitMs / 1000);

/** The error texts a plug-in instance shows: what its editor's dialogs receive once they open and take over what
    the instance collected meanwhile. */
struct ShownErrors : EventResponder
{
    explicit ShownErrors (ProductTestInstance& instance)
        : EventResponder (instance.processor->getServiceProvider(), ServiceDomain::shared)
        , m_instance (instance)
    {
        getDispatcher()->addResponder (this, EventIds::errorText);
    }

    void respond (const Event& event) override { m_texts.add (event.getStringValue()); }

    /** Opens the collection as an editor does and runs the instance's message-side tick until a text came. */
    juce::StringArray take()
    {
        const auto& provider = m_instance.processor->getServiceProvider();
        if (auto* collecting =
                dynamic_cast<CollectingEventFactory*> (provider.findService<EventFactory> (ServiceDomain::shared)))
            collecting->flushCollected();
        TestSupport::runMessageLoopUntil (
            [this]
            {
                m_instance.processor->timerCallback();
                return ! m_texts.isEmpty();
            },
            2000);
        return std::exchange (m_texts, {});
    }

private:
    ProductTestInstance& m_instance;
    juce::StringArray m_texts;
};

/** Whether one of the shown texts carries the damaged-data text as its error. */
bool showsDamagedData (const juce::StringArray& shown)
{
    for (const auto& text : shown)
        if (text.contains (juce::String ("Errors:\n- ") + damagedDataText))
            return true;
    return false;
}
} // namespace

// Documents that cannot be read are refused as damaged, quickly and whatever their shape: JUCE's XML parser expands the
// entities of an internal DTD without a bound (a 293-byte document held a host's restore at 100 % CPU for ever), and
// builds trees of millions of elements (4 KB of packed "<a/>") or of hundreds of thousands of attributes at a cost
// that grows with their square (11 s and 251 MB, and more than 120 s, on the message thread). The user's sound stays.
TEST (DocumentTransmitter, AHostRestoreOfADamagedDocumentIsRefusedAsDamagedAndTheSoundStays)
{
    ProductTestInstance instance;
    ShownErrors shown (instance);
    instance.message().masterMix.set (0.25f);
    instance.processor->changeProgramName (0, "Kept Name");
    for (const auto& [name, bytes] : DocumentBytesBuilders::damagedDocumentForms())
    {
        SCOPED_TRACE (name);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        {
            const TestSupport::HangGuard guard (name, noHangLimit);
            instance.processor->setStateInformation (bytes.getData(), (int) bytes.getSize());
        }
        // Far above the milliseconds a refusal takes, far below the seconds the fault took.
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 5000.0);
        const auto texts = shown.take();
        EXPECT_TRUE (showsDamagedData (texts)) << texts.joinIntoString ("|");
        EXPECT_FLOAT_EQ (instance.message().masterMix.getValue(), 0.25f);
        EXPECT_EQ (instance.processor->getProgramName (0), "Kept Name");
    }
}

// A packed form's content may be any document, another packed form too: a host restores the product's own chunk
// packed again inside either form, and eight levels deep.
TEST (DocumentTransmitter, AHostRestoresTheProductsChunkInsideFurtherPackedForms)
{
    ProductTestInstance saving;
    saving.message().masterMix.set (0.25f);
    saving.processor->changeProgramName (0, "Packed Again");
    juce::MemoryBlock saved;
    saving.processor->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 6u);
    ASSERT_EQ (std::memcmp (saved.getData(), "#zip#", 6), 0) << "the product's chunk is the zip form";

    auto eightDeep = saved;
    for (int i = 1; i < 8; ++i)
        eightDeep = i % 2 == 0 ? zipOf (eightDeep) : zipFileOf (eightDeep, "data");
    const std::pair<const char*, juce::MemoryBlock> documents[] = {
        { "a zip inside a zip", zipOf (saved) },
        { "a zip inside a zip file", zipFileOf (saved, "data") },
        { "eight levels", eightDeep },
    };
    for (const auto& [name, bytes] : documents)
    {
        SCOPED_TRACE (name);
        ProductTestInstance restoring;
        restoring.processor->setStateInformation (bytes.getData(), (int) bytes.getSize());
        EXPECT_FLOAT_EQ (restoring.message().masterMix.getValue(), 0.25f);
        EXPECT_EQ (restoring.processor->getProgramName (0), "Packed Again");
    }
}

TEST (DocumentTransmitter, LoadFxpAndALibraryPresetOfADamagedDocumentFailAsDamagedAndTheFilesStay)
{
    using namespace DocumentBytesBuilders;
    ProductTestInstance instance;
    const auto& provider = instance.processor->getServiceProvider();
    ShownErrors shown (instance);
    instance.message().masterMix.set (0.25f);

    auto& manager = *provider.getService<PresetManager> (ServiceDomain::shared);
    const auto rows = RowsCollector<Preset>::collect (manager.getDatabaseController().getPresets(),
                                                      DatabaseBasicFilterFactory::noFilter(),
                                                      0,
                                                      1);
    ASSERT_TRUE (rows.hasValue() && ! rows.getValue().empty());
    const auto hash = rows.getValue().front().hash;
    const auto dataFile = presetDataFilePath (manager.getDataFolder(), hash);
    juce::MemoryBlock original;
    ASSERT_TRUE (dataFile.loadFileAsData (original));
    // The library lives in the process's home, which later cases share: the file comes back however this case ends.
    const juce::ScopeGuard putBack{ [&] { dataFile.replaceWithData (original.getData(), original.getSize()); } };

    const TestSupport::ScratchFolder scratch ("kestrelon-fxp");
    std::vector<std::pair<const char*, juce::MemoryBlock>> documents = {
        { "entity loop", bytesOf (entityLoopDocument()) },
        { "a million elements", manyElementsDocument (1000000) },
        { "300,000 attributes", manyAttributesDocument (300000, false) },
        { "a million zero bytes", juce::MemoryBlock (1000000, true) },
    };
    for (auto& form : readerTrickForms())
        documents.push_back (std::move (form));
    for (const auto& [name, document] : documents)
    {
        SCOPED_TRACE (name);
        // "Load FXP".
        const auto file = scratch.folder.getChildFile ("damaged.fxp");
        auto fxp = FxpFile::makeHeader ((juce::uint32) document.getSize());
        fxp.append (document.getData(), document.getSize());
        ASSERT_TRUE (file.replaceWithData (fxp.getData(), fxp.getSize()));
        {
            const TestSupport::HangGuard guard ("Load FXP", noHangLimit);
            const auto outcome = FxpFile::load (provider, file);
            EXPECT_FALSE (outcome.loaded);
            EXPECT_EQ (outcome.errors, juce::StringArray (damagedDataText));
        }
        EXPECT_TRUE (showsDamagedData (shown.take()));
        juce::MemoryBlock kept;
        EXPECT_TRUE (file.loadFileAsData (kept) && kept == fxp);

        // A library preset whose data file (as a sync brings it from another author) is such a document, packed as
        // the product packs (once).
        const bool isPacked = document.getSize() > 5 && std::memcmp (document.getData(), "#zip", 4) == 0;
        const auto packed = isPacked ? document : zipOf (document);
        ASSERT_TRUE (dataFile.replaceWithData (packed.getData(), packed.getSize()));
        {
            const TestSupport::HangGuard guard ("library preset load", noHangLimit);
            EXPECT_FALSE (manager.loadPreset (hash, PackFilter{}));
        }
        EXPECT_TRUE (showsDamagedData (shown.take()));
        juce::MemoryBlock keptData;
        EXPECT_TRUE (dataFile.loadFileAsData (keptData) && keptData == packed);
        EXPECT_FLOAT_EQ (instance.message().masterMix.getValue(), 0.25f);
    }
}

namespace
{
int countElements (const juce::ValueTree& tree, const juce::Identifier& type)
{
    int count = tree.getType() == type ? 1 : 0;
    for (const auto& child : tree)
        count += countElements (child, type);
    return count;
}
} // namespace

// The bounds on a document's size leave room for the largest document the product can write: every wave of every
// module and every user wave drawn with all its points (some 171,000 elements, where a factory preset holds 3,600).
TEST (DocumentTransmitter, TheLargestDocumentTheProductWritesLoadsInEveryForm)
{
    ProductTestInstance instance;
    auto& transmitter =
        *instance.processor->getServiceProvider().findService<PluginStateTransmitter> (ServiceDomain::shared);
    transmitter.setFormat (Format::Stream);
    juce::MemoryBlock stream;
    transmitter.writeLiveState (instance.message(), stream, 1);
    auto tree = juce::ValueTree::readFromData (stream.getData(), stream.getSize());
    const auto waves = DocumentBytesBuilders::drawEveryWaveInFull (tree);
    ASSERT_GT (waves, 0);
    const auto fullBytes = DocumentBytesBuilders::streamOf (tree);
    auto full = transmitter.loadHostState (fullBytes.getData(), (int) fullBytes.getSize());
    ASSERT_TRUE (full.success);
    EXPECT_TRUE (full.errors.isEmpty()) << full.errors.joinIntoString ("|");
    ASSERT_TRUE (transmitter.transmitLoaded (full));

    for (auto format : { Format::Stream, Format::Zip, Format::Xml, Format::ZipFile })
    {
        SCOPED_TRACE ((int) format);
        transmitter.setFormat (format);
        juce::MemoryBlock written;
        transmitter.writeLiveState (instance.message(), written, 1);

        ProductTestInstance other;
        auto& otherTransmitter =
            *other.processor->getServiceProvider().findService<PluginStateTransmitter> (ServiceDomain::shared);
        auto loaded = otherTransmitter.loadHostState (written.getData(), (int) written.getSize());
        ASSERT_TRUE (loaded.success) << loaded.errors.joinIntoString ("|");
        EXPECT_TRUE (loaded.errors.isEmpty()) << loaded.errors.joinIntoString ("|");
        ASSERT_TRUE (otherTransmitter.transmitLoaded (loaded));

        otherTransmitter.setFormat (Format::Stream);
        juce::MemoryBlock again;
        otherTransmitter.writeLiveState (other.message(), again, 1);
        const auto reloaded = juce::ValueTree::readFromData (again.getData(), again.getSize());
        EXPECT_EQ (countElements (reloaded, "Point"), waves * WaveStateModel::maxPoints);
    }
}
