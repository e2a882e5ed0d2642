// Developer tool: runs the document upgrade chain on a state document and prints the upgraded tree as XML, and reads
// and writes preset files (".fxp") through the same code as the editor's "Load FXP" and "Save FXP".
//
//   kestrelon_migrate [--to VERSION] FILE
//   kestrelon_migrate FILE.fxp
//   kestrelon_migrate --fxp OUT.fxp FILE
//
// FILE is a state document in any of its byte forms (binary value tree, XML, "#zip#" or "#zipFile#") or a legacy
// bank program (a program record or a bare program chunk of any legacy layout, converted to a version "14" tree).
// The chain runs from the document's own version up to VERSION (the current version when not given).
// A FILE ending in ".fxp" is loaded into a plug-in instance by the preset-file rules; the tool prints the loaded
// document, or the error text the user would see. "--fxp" loads FILE (any state document) into an instance and saves
// it as a preset file, as "Save FXP" does; a FILE that does not load (an empty one too) writes nothing.

#include "core/BoundedInput.h"
#include "document/FxpFile.h"
#include "document/PluginStateTransmitter.h"
#include "document/migration/StateMigration.h"
#include "engine/AudioProcessor.h"
#include "engine/MemoryPreferencesProductFactory.h"
#include "model/PluginStateBase.h"

#include "../ToolTexts.h"
#include "../ToolUsage.h"

#include <cstdio>
#include <cstring>

namespace MigrateTool
{
const char* const usageText = "usage: kestrelon_migrate [--to VERSION] FILE\n"
                              "       kestrelon_migrate FILE.fxp\n"
                              "       kestrelon_migrate --fxp OUT.fxp FILE\n";

int usage()
{
    return ToolUsage::print (usageText, false);
}

/** A command-line argument as text: its bytes are UTF-8, checked as every outside text is. */
juce::String argumentText (const char* argument)
{
    return BoundedInput::textFromBytes (argument, std::strlen (argument));
}

/** A document file, read as the product reads preset files: with their size cap, and only a regular file. */
bool readDocumentFile (const juce::File& file, juce::MemoryBlock& bytes)
{
    return BoundedInput::readFile (file, FxpFile::maximumFileSize, bytes) == BoundedInput::ReadOutcome::ok;
}

/** The instance's live state as an XML document. */
juce::String liveDocument (const ServiceProvider& provider)
{
    auto* transmitter = provider.findService<PluginStateTransmitter> (ServiceDomain::shared);
    auto* live = provider.findService<PluginStateBase> (ServiceDomain::message);
    juce::MemoryBlock bytes;
    const auto previous = transmitter->getFormat();
    transmitter->setFormat (PluginStateTransmitter::Format::Xml);
    transmitter->writeLiveState (*live, bytes, juce::Time::currentTimeMillis());
    transmitter->setFormat (previous);
    return bytes.toString();
}

int loadFxp (const juce::File& file)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::AudioProcessor processor (std::make_unique<MemoryPreferencesProductFactory>());
    const auto& provider = processor.getProductFactory();
    const auto outcome = FxpFile::load (provider, file);
    if (! outcome.readable)
    {
        std::fprintf (stderr, "cannot read %s\n", file.getFullPathName().toRawUTF8());
        return 1;
    }
    if (! outcome.loaded)
    {
        std::fprintf (stderr, "Errors:\n- %s\n", outcome.errors.joinIntoString ("\n- ").toRawUTF8());
        return 1;
    }
    std::fputs (liveDocument (provider).toRawUTF8(), stdout);
    return ToolUsage::finishOutput ("kestrelon_migrate") ? 0 : 1;
}

int saveFxp (const juce::File& out, const juce::File& document)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::AudioProcessor processor (std::make_unique<MemoryPreferencesProductFactory>());
    const auto& provider = processor.getProductFactory();
    juce::MemoryBlock bytes;
    if (! readDocumentFile (document, bytes))
    {
        std::fprintf (stderr, "cannot read %s\n", document.getFullPathName().toRawUTF8());
        return 1;
    }
    // No bytes reach the loaders as no document at all, which loads the default state: a preset made of that would
    // replace the output with "Init" from an input that held nothing.
    if (bytes.isEmpty())
    {
        std::fprintf (stderr, "%s\n", StateMigration::emptyDocumentText);
        return 1;
    }
    auto* transmitter = provider.findService<PluginStateTransmitter> (ServiceDomain::shared);
    PluginStateTransmitter::Source source;
    source.data = bytes.getData();
    source.size = (int) bytes.getSize();
    source.requester = LoadingRequester::PresetManager;
    auto result = transmitter->loadDocument (source);
    if (! transmitter->transmitLoaded (result))
    {
        std::fprintf (stderr, "Errors:\n- %s\n", result.errors.joinIntoString ("\n- ").toRawUTF8());
        return 1;
    }
    const auto target = FxpFile::withExtension (out);
    const auto written = FxpFile::replaceFile (target, FxpFile::write (provider, 1, juce::Time::currentTimeMillis()));
    if (written.failed())
    {
        std::fprintf (stderr,
                      "cannot write %s: %s\n",
                      target.getFullPathName().toRawUTF8(),
                      written.getErrorMessage().toRawUTF8());
        return 1;
    }
    return 0;
}
} // namespace MigrateTool

int main (int argc, char** argv)
{
    static const char* const options[]{ "--to", "--fxp", nullptr };
    if (const auto answered = ToolUsage::check (argc, argv, MigrateTool::usageText, options); answered >= 0)
        return answered;
    juce::String target;
    juce::String path;
    juce::String fxpOut;
    for (int i = 1; i < argc; ++i)
    {
        const auto argument = MigrateTool::argumentText (argv[i]);
        if (argument == "--to" && i + 1 < argc)
            target = MigrateTool::argumentText (argv[++i]);
        else if (argument == "--fxp" && i + 1 < argc)
            fxpOut = MigrateTool::argumentText (argv[++i]);
        else if (path.isEmpty() && ! argument.startsWith ("--"))
            path = argument;
        else
            return MigrateTool::usage();
    }
    if (path.isEmpty())
        return MigrateTool::usage();

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const juce::File file (cwd.getChildFile (path));
    if (fxpOut.isNotEmpty())
        return MigrateTool::saveFxp (cwd.getChildFile (fxpOut), file);
    if (file.getFileExtension().equalsIgnoreCase (".fxp"))
        return MigrateTool::loadFxp (file);

    juce::MemoryBlock bytes;
    if (! MigrateTool::readDocumentFile (file, bytes))
    {
        std::fprintf (stderr, "cannot read %s\n", path.toRawUTF8());
        return 1;
    }

    juce::String error;
    auto document = StateMigration::readDocument (bytes.getData(), bytes.getSize(), error);
    if (! document.isValid() || ! StateMigration::upgrade (document, target, error))
    {
        std::fprintf (stderr, "%s\n", ToolTexts::documentError (error).toRawUTF8());
        return 1;
    }

    std::fputs (document.toXmlString().toRawUTF8(), stdout);
    return ToolUsage::finishOutput ("kestrelon_migrate") ? 0 : 1;
}
