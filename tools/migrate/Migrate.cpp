// Developer tool: runs the document upgrade chain on a state document and prints the upgraded tree as XML.
//
//   kestrelon_migrate [--to VERSION] FILE
//
// FILE is a state document in any of its byte forms (binary value tree, XML, "#zip#" or "#zipFile#") or a legacy
// bank program (a program record or a bare program chunk of any legacy layout, converted to a version "14" tree).
// The chain runs from the document's own version up to VERSION (the current version when not given).

#include "document/migration/StateMigration.h"

#include <cstdio>

int main (int argc, char** argv)
{
    juce::String target;
    juce::String path;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);
        if (argument == "--to" && i + 1 < argc)
            target = argv[++i];
        else if (path.isEmpty() && ! argument.startsWith ("--"))
            path = argument;
        else
        {
            std::fprintf (stderr, "usage: kestrelon_migrate [--to VERSION] FILE\n");
            return 2;
        }
    }
    if (path.isEmpty())
    {
        std::fprintf (stderr, "usage: kestrelon_migrate [--to VERSION] FILE\n");
        return 2;
    }

    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (path));
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
    {
        std::fprintf (stderr, "cannot read %s\n", path.toRawUTF8());
        return 1;
    }

    juce::String error;
    auto document = StateMigration::readDocument (bytes.getData(), bytes.getSize(), error);
    if (! document.isValid() || ! StateMigration::upgrade (document, target, error))
    {
        std::fprintf (stderr, "%s\n", error.toRawUTF8());
        return 1;
    }

    std::fputs (document.toXmlString().toRawUTF8(), stdout);
    return 0;
}
