#include "FuzzTargets.h"

#include "document/FxpFile.h"
#include "document/migration/MigrationDocuments.h"
#include "library/sync/WebProtocol.h"
#include "support/document/RootDocumentRoad.h"

#include <gtest/gtest.h>

namespace
{
void writeSeed (const juce::File& folder, const char* target, const juce::String& name, const void* data, size_t size)
{
    const auto file = folder.getChildFile (target).getChildFile ("seed-" + name);
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (data, size)) << file.getFullPathName();
}

void writeSeed (const juce::File& folder, const char* target, const juce::String& name, const juce::MemoryBlock& data)
{
    writeSeed (folder, target, name, data.getData(), data.getSize());
}

void writeSeed (const juce::File& folder, const char* target, const juce::String& name, const juce::String& text)
{
    writeSeed (folder, target, name, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::String replyBody (const juce::String& status, const juce::String& payload)
{
    return WebProtocol::makeReplyBody (status, payload);
}
} // namespace

/** Writes the seeds of the fuzz corpora (real examples written by the product's own code) into the folder named by
    KESTRELON_FUZZ_SEEDS; the fuzzers grow and minimise the corpora from them. Run on demand:
    tests_fuzz --gtest_also_run_disabled_tests --gtest_filter=FuzzCorpus.DISABLED_WriteSeeds */
TEST (FuzzCorpus, DISABLED_WriteSeeds)
{
    const juce::File folder (juce::SystemStats::getEnvironmentVariable ("KESTRELON_FUZZ_SEEDS", {}));
    ASSERT_TRUE (juce::File::isAbsolutePath (folder.getFullPathName())) << "set KESTRELON_FUZZ_SEEDS";

    // Documents of an edited state in the four formats, and as preset files.
    RootDocumentRoad road;
    road.messageTree.masterMix.set (0.3f);
    road.messageTree.moduleSlots.get (1).set (PitchFlexerId);
    road.messageTree.metaData.programName.set ("Fuzz");
    const std::pair<PluginStateTransmitter::Format, const char*> formats[] = {
        { PluginStateTransmitter::Format::Stream, "stream" },
        { PluginStateTransmitter::Format::Zip, "zip" },
        { PluginStateTransmitter::Format::Xml, "xml" },
        { PluginStateTransmitter::Format::ZipFile, "zipfile" },
    };
    for (const auto& [format, name] : formats)
    {
        const auto document = road.write (format);
        writeSeed (folder, "state_document", name, document);
        auto fxp = FxpFile::makeHeader ((juce::uint32) document.getSize());
        fxp.append (document.getData(), document.getSize());
        writeSeed (folder, "fxp_file", name, fxp);
    }

    const auto legacy = MigrationDocuments::legacyRecord();
    writeSeed (folder, "legacy_bank", "record", legacy);
    writeSeed (folder, "legacy_bank", "chunk", static_cast<const char*> (legacy.getData()) + 4, legacy.getSize() - 4);
    writeSeed (folder, "state_document", "legacy", legacy);

    // Waves: a factory wave's file text and a small wave in another size.
    const juce::File source (KESTRELON_SOURCE_DIR);
    for (const auto* name : { "filter_velmor_6.wave", "filter_velmor_1.wave" })
        writeSeed (folder,
                   "wave_json",
                   name,
                   source.getChildFile ("resources/waves").getChildFile (name).loadFileAsString());
    writeSeed (folder,
               "wave_json",
               "small",
               juce::String (R"({"version": 1, "waveSize": 100, "points": [{"x": 0, "y": 1, "f": 3}, )"
                             R"({"x": 50, "y": -0.5, "f": 1}, {"x": 100, "y": 0.25, "f": 2}]})"));

    // XML texts the product reads: a state document, a document upgrade's template and a picture.
    writeSeed (folder, "xml_text", "document", road.write (PluginStateTransmitter::Format::Xml));
    writeSeed (folder,
               "xml_text",
               "template",
               source.getChildFile ("resources/templates/liquid_band.xml").loadFileAsString());
    writeSeed (folder, "xml_text", "picture", source.getChildFile ("resources/art/dot.1a.svg").loadFileAsString());

    // Texts: the internal texts file and a few references, escapes and placeholders.
    writeSeed (folder, "texts_file", "internal", source.getChildFile ("resources/texts/texts.txt").loadFileAsString());
    writeSeed (folder,
               "texts_file",
               "references",
               juce::String ("# comment\nemptyText\nwelcome\n    Hello {@pluginName} \\x41\\n{basePluginName}\n"
                             "pluginName\n\t{@emptyText}\\{x\\}\n    {pluginVersion}\n"));

    // Replies: the envelope of each kind, a file list and the update message.
    const juce::String dump (
        "#table:presets#hash#name#author#liked#version#custom\n"
        "0123456789abcdef0123456789abcdef#Night#Brellinox#0#74#drive,filter\n"
        "#table:packs#name#teaser#image_hash\nMood@Pack 1#It's pack 1#\n"
        "#table:pack_positions#preset#pack#position\n0123456789abcdef0123456789abcdef#Mood@Pack 1#0\n");
    writeSeed (folder, "web_reply", "dump", replyBody ("OK", dump));
    writeSeed (folder, "web_reply", "files", replyBody ("OK", "PGtlc3RyZWxvbj4\nPGI-PC9iPg\n"));
    writeSeed (folder, "web_reply", "update", replyBody ("OK", "Version 3.7 is available"));
    writeSeed (folder, "web_reply", "hold", replyBody ("HOLD", "17"));
    writeSeed (folder, "web_reply", "error", replyBody ("Error", "busy"));
    writeSeed (folder, "library_dump", "dump", dump);
}
