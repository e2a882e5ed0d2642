#include "core/ApplicationSettingsFile.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

using TestSupport::ScratchFolder;

namespace
{
/** The settings JUCE's Standalone window writes: its window position, the audio set-up as an XML value, the input
    mute and the plug-in's state. */
void writeJucesOwnSettings (const juce::File& file)
{
    juce::PropertiesFile::Options options;
    juce::PropertiesFile settings (file, options);
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "ALSA");
    setup.setAttribute ("audioOutputDeviceName", "Built-in Audio Analog Stereo & Co <1>");
    settings.setValue ("audioSetup", &setup);
    settings.setValue ("shouldMuteInput", true);
    settings.setValue ("windowX", 120);
    juce::MemoryBlock state (5000);
    state.fillWith (0x5a);
    settings.setValue ("filterState", state.toBase64Encoding());
    // The window keeps the last state file's path as it is: "<?" in it is no processing instruction of a value.
    settings.setValue ("lastStateFile", "/home/user/Sounds/<?a < b & c.fxp");
    ASSERT_TRUE (settings.saveIfNeeded());
}

/** `count` attributes of distinct names, each with a leading space. */
std::string attributesText (int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string (i) + "=\"1\"";
    return text;
}

juce::String valuesFile (int count)
{
    juce::String text = "<?xml version=\"1.0\"?><PROPERTIES>";
    for (int i = 0; i < count; ++i)
        text << "<VALUE name=\"v" << i << "\" val=\"1\"/>";
    return text + "</PROPERTIES>";
}
} // namespace

// What JUCE's reader may open: its own files, and nothing that makes it loop, expand without a bound or wait.
TEST (ApplicationSettingsFile, OnlyJucesOwnFormWithoutDeclarationsIsOpened)
{
    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("Kestrelon 3.settings");

    EXPECT_TRUE (ApplicationSettingsFile::isSafeToOpen (file)) << "no file: JUCE starts afresh";
    writeJucesOwnSettings (file);
    EXPECT_TRUE (ApplicationSettingsFile::isSafeToOpen (file)) << file.loadFileAsString();
    file.replaceWithText (valuesFile (ApplicationSettingsFile::maximumValues));
    EXPECT_TRUE (ApplicationSettingsFile::isSafeToOpen (file)) << "as many values as allowed";

    const struct
    {
        const char* name;
        std::string bytes;
    } refused[] = {
        { "an entity that names others",
          "<?xml version=\"1.0\"?><!DOCTYPE <PROPERTIES [<!ENTITY a \"&b;&b;&b;\">]>><PROPERTIES><VALUE name=\"x\" "
          "val=\"&a;\"/></PROPERTIES>" },
        { "a text value that is such a document, parsed when the window reads its audio set-up",
          "<PROPERTIES><VALUE name=\"audioSetup\" val=\"&lt;!DOCTYPE &lt;DEVICESETUP [&lt;!ENTITY a "
          "&quot;&amp;b;&amp;b;&quot;&gt;]&gt;&gt;&lt;DEVICESETUP x=&quot;&amp;a;&quot;/&gt;\"/></PROPERTIES>" },
        { "more values than JUCE's list takes in time",
          valuesFile (ApplicationSettingsFile::maximumValues + 1).toStdString() },
        { "nesting beyond the bound", juce::String::repeatedString ("<a>", 5000).toStdString() },
        { "another root", "<PluginState/>" },
        { "JUCE's binary form, whose count of values is read as it stands", std::string ("PROP\xff\xff\xff\x7f", 8) },
        { "a file without a document", "\n" },
        // One reader counts and parses: a comment inside a tag hides nothing, and JUCE's reader, which reads the file
        // again once it passed, takes time that grows with a value's length times its references.
        { "a comment inside a tag before many attributes",
          "<PROPERTIES><VALUE <!-- > --> name=\"x\" val=\"1\"" + attributesText (100000) + "/></PROPERTIES>" },
        { "a million references in a value",
          "<PROPERTIES><VALUE name=\"x\" val=\"" + juce::String::repeatedString ("&amp;", 1000000).toStdString()
              + "\"/></PROPERTIES>" },
        { "a long value with a reference",
          "<PROPERTIES><VALUE name=\"x\" val=\"" + std::string (100000, 'x') + "&amp;\"/></PROPERTIES>" },
    };
    for (const auto& entry : refused)
    {
        ASSERT_TRUE (file.replaceWithData (entry.bytes.data(), entry.bytes.size()));
        EXPECT_FALSE (ApplicationSettingsFile::isSafeToOpen (file)) << entry.name;
    }

    // A named pipe would hold JUCE's open until a writer comes: it is never opened.
    ASSERT_TRUE (file.deleteFile());
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (ApplicationSettingsFile::isSafeToOpen (file));
}

// A refused file goes beside itself under a name of its own, byte for byte; a second one does not replace the first.
TEST (ApplicationSettingsFile, ARefusedFileIsKeptAsideWhole)
{
    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("Kestrelon 3.settings");
    const juce::String first = "<PROPERTIES><VALUE name=\"x\" val=\"&unknown;\"/></PROPERTIES>";
    const juce::String second = "not a settings file";

    writeJucesOwnSettings (file);
    const auto kept0 = ApplicationSettingsFile::keepAsideIfUnsafe (file);
    EXPECT_FALSE (kept0.refused);
    EXPECT_TRUE (file.existsAsFile()) << "a good file stays";

    std::vector<juce::File> kept;
    for (const auto& text : { first, second })
    {
        file.replaceWithText (text);
        const auto outcome = ApplicationSettingsFile::keepAsideIfUnsafe (file);
        EXPECT_TRUE (outcome.refused);
        EXPECT_FALSE (file.exists()) << "out of JUCE's way";
        ASSERT_TRUE (outcome.keptAs.existsAsFile());
        EXPECT_EQ (outcome.keptAs.getParentDirectory(), file.getParentDirectory());
        EXPECT_TRUE (outcome.keptAs.getFileName().startsWith ("Kestrelon 3-")) << outcome.keptAs.getFileName();
        EXPECT_EQ (outcome.keptAs.getFileExtension(), ".settings");
        EXPECT_EQ (outcome.keptAs.loadFileAsString(), text);
        kept.push_back (outcome.keptAs);
    }
    EXPECT_NE (kept[0], kept[1]);
    EXPECT_EQ (kept[0].loadFileAsString(), first) << "the first kept file is still whole";
}
