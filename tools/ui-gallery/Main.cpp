#include "../ToolUsage.h"
#include "Gallery.h"

#include <iostream>

// Renders every registered page of the gallery, on the default and the high-contrast palette, into
// OUTPUT_FOLDER/<page>/ and OUTPUT_FOLDER/high-contrast/<page>/ as PNG files; page names after the folder limit
// the run to those pages.
int main (int argc, char** argv)
{
    // Several pages may write into one folder ("editor"): the name is one choice, listed once.
    juce::StringArray names;
    for (const auto& page : Gallery::getPages())
        names.addIfNotAlreadyThere (page.name);
    const auto usage =
        "usage: kestrelon_ui_gallery OUTPUT_FOLDER [PAGE...]\npages: " + names.joinIntoString (" ") + "\n";
    if (const auto answered = ToolUsage::check (argc, argv, usage.toRawUTF8()); answered >= 0)
        return answered;
    // An empty folder name would be the current folder.
    if (argc < 2 || argv[1][0] == '\0')
        return ToolUsage::print (usage.toRawUTF8(), false);
    for (int i = 2; i < argc; ++i)
        if (! names.contains (juce::String::fromUTF8 (argv[i])))
        {
            std::cerr << "no page named " << argv[i] << "\n";
            return ToolUsage::print (usage.toRawUTF8(), false);
        }

    juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    juce::StringArray wanted;
    for (int i = 2; i < argc; ++i)
        wanted.add (juce::String::fromUTF8 (argv[i]));

    int written = 0;
    for (const auto highContrast : { false, true })
    {
        GallerySession session (highContrast);
        if (! session.isReady())
        {
            std::cerr << "the product's editor did not open\n";
            return 1;
        }
        const auto target = highContrast ? folder.getChildFile ("high-contrast") : folder;
        for (const auto& page : Gallery::getPages())
        {
            if (! wanted.isEmpty() && ! wanted.contains (page.name))
                continue;
            const auto count = Gallery::writePictures (page.name, page.render (session), target);
            if (count < 0)
            {
                std::cerr << "cannot write the page " << page.name << " into " << target.getFullPathName() << "\n";
                return 1;
            }
            written += count;
        }
    }

    std::cout << written << " images written to " << folder.getFullPathName() << "\n";
    return ToolUsage::finishOutput ("kestrelon_ui_gallery") ? 0 : 1;
}
