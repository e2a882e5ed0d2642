#include "EditorPages.h"
#include "EditorShell.h"
#include "Gallery.h"

#include <iostream>

// Renders every kit control in each control state into OUTPUT_FOLDER as PNG files, and the opened editor as
// "editor_shell.png".
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: kestrelon_ui_gallery OUTPUT_FOLDER\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));

    int written = 0;
    for (const auto highContrast : { false, true })
    {
        KitGallery gallery (highContrast);
        const auto count =
            KitGallery::writeImages (gallery.render(), highContrast ? folder.getChildFile ("high-contrast") : folder);
        written = count < 0 || written < 0 ? -1 : written + count;
    }

    if (written >= 0)
    {
        const auto shell = renderEditorShell();
        juce::PNGImageFormat png;
        juce::FileOutputStream out (folder.getChildFile ("editor_shell.png"));
        const bool ok = shell.isValid() && out.openedOk() && out.setPosition (0) && out.truncate().wasOk()
                        && png.writeImageToStream (shell, out);
        written = ok ? written + 1 : -1;
    }

    if (written >= 0)
    {
        const auto pages = writeEditorPages (folder.getChildFile ("editor"));
        written = pages < 0 ? -1 : written + pages;
    }

    if (written < 0)
    {
        std::cerr << "cannot write the gallery into " << folder.getFullPathName() << "\n";
        return 1;
    }
    std::cout << written << " images written to " << folder.getFullPathName() << "\n";
    return 0;
}
