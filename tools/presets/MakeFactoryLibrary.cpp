// Developer tool: writes the factory library that a first start unpacks (resources/library/presets.zip).
//
//   kestrelon_factory_library ZIPFILE
//
// Every preset is a complete state written by the plug-in's own document writer from a fresh instance's state, with
// the modules it is named for made visible and on and their per-band LFOs set to the factory waves and tempo-synced
// lengths of its design. The archive holds "presets.db" (presets, packs and pack positions; pack names "category@
// title" and the showcase pack) and each preset's document at h[0]/h[1]/h.dat, named by its content hash; the
// default preset ("Init") is stored under the system's fixed default hash. The output is deterministic: a rerun on
// the same sources gives the same bytes (the library test regenerates it and compares).

#include "../ToolUsage.h"
#include "FactoryLibrary.h"
#include "core/AbstractPreferenceStore.h"
#include "document/FxpFile.h"
#include "document/PluginStateTransmitter.h"
#include "engine/AudioProcessor.h"
#include "engine/ProductFactory.h"
#include "library/DatabaseInitializer.h"
#include "library/PresetManager.h"
#include "model/PluginState.h"

#include <cstdio>

int main (int argc, char** argv)
{
    const char* const usage = "usage: kestrelon_factory_library ZIPFILE\n";
    if (const auto answered = ToolUsage::check (argc, argv, usage); answered >= 0)
        return answered;
    if (argc != 2 || argv[1][0] == '\0')
        return ToolUsage::print (usage, false);
    juce::ScopedJuceInitialiser_GUI juce;
    const auto zip = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    // What the output refuses (a pipe, a folder) is told at once, not after the whole library is built.
    const auto cannotWrite = [&zip] (const juce::Result& result)
    {
        std::fprintf (stderr,
                      "cannot write %s: %s\n",
                      zip.getFullPathName().toRawUTF8(),
                      result.getErrorMessage().toRawUTF8());
        return 1;
    };
    if (const auto refused = FxpFile::checkReplaceable (zip); refused.failed())
        return cannotWrite (refused);
    juce::MemoryBlock bytes;
    const auto error = FactoryLibrary::build (bytes);
    if (error.isNotEmpty())
    {
        std::fprintf (stderr, "%s\n", error.toRawUTF8());
        return 1;
    }
    zip.getParentDirectory().createDirectory();
    if (const auto written = FxpFile::replaceFile (zip, bytes); written.failed())
        return cannotWrite (written);
    // Each reverb design's room and what it follows from.
    for (const auto& design : FactoryLibrary::getDesigns())
        if (const auto level = FactoryLibrary::wetLevelOf (design.name))
            std::printf ("%s: room %+.1f dB (asked %+.1f dB), dry %.2f, wet %.4f (the impulse keeps %+.1f dB of its "
                         "room), response's largest third-octave gain %+.1f dB, Send depth %.2f, return depth %.2f, "
                         "largest tail %+.1f dBFS, a steady tone at -3 dBFS %+.2f dB, at -12 dBFS %+.2f dB\n",
                         design.name,
                         level->givenDirectToReverberant(),
                         level->directToReverberant,
                         level->dry,
                         level->wet,
                         10.0 * std::log10 (level->impulseKept),
                         juce::Decibels::gainToDecibels (level->largestGain),
                         level->sendDepth,
                         level->returnDepth,
                         juce::Decibels::gainToDecibels (level->tailPeak),
                         juce::Decibels::gainToDecibels (level->steadyGain (juce::Decibels::decibelsToGain (-3.0))),
                         juce::Decibels::gainToDecibels (level->steadyGain (juce::Decibels::decibelsToGain (-12.0))));
    // Each crusher's make-up and the peaks its Crush stage gives.
    for (const auto& design : FactoryLibrary::getDesigns())
        if (const auto crush = FactoryLibrary::crushLevelOf (design.name))
            std::printf ("%s: make-up %+.2f dB, a -3 dBFS peak crushed %+.2f dB, a master's -1 dBFS peak %+.2f dB\n",
                         design.name,
                         crush->makeUp,
                         crush->materialLift,
                         crush->masterLift);
    std::printf ("%s: %d presets, %d bytes\n",
                 zip.getFileName().toRawUTF8(),
                 (int) FactoryLibrary::getDesigns().size(),
                 (int) bytes.getSize());
    return ToolUsage::finishOutput ("kestrelon_factory_library") ? 0 : 1;
}
