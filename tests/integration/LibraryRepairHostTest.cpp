// A start of the built VST3 in a host's process, killed while it repairs a damaged library: the next start carries
// the user's own presets all the same.

#include "../library/LibraryFileSupport.h"
#include "../library/LibraryRepairStops.h"
#include "support/BuiltPlugins.h"

#include <gtest/gtest.h>

namespace LibraryRepairHostTestDetail
{
/** A second of silence, stereo at 48 kHz: what the host plays through the plug-in. */
bool writeSilence (const juce::File& file)
{
    juce::AudioBuffer<float> silence (2, 48000);
    silence.clear();
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 2, 16, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (silence, 0, silence.getNumSamples());
}
} // namespace LibraryRepairHostTestDetail

TEST (LibraryRepairHost, AVst3StartKilledBetweenKeepingTheLibraryAsideAndCarryingItLeavesTheCarryToTheNextStart)
{
    using namespace LibraryRepairHostTestDetail;
    using namespace LibraryRepairSupport;
    TestSupport::ScratchFolder scratch;
    const auto input = scratch.folder.getChildFile ("silence.wav");
    ASSERT_TRUE (writeSilence (input));
    int index = 0;
    for (const auto* step : { "kept-aside", "factory-installed", "carried" })
    {
        SCOPED_TRACE (juce::String ("killed at ") + step);
        // The library where a plug-in keeps it: below the configuration folder of the user's home.
        const auto home = scratch.folder.getChildFile ("round" + juce::String (index++));
        const Library library (home.getChildFile (".config"));
        writeDamagedLibraryWithFourOwnPresets (library);

        // The host's process loads the VST3, whose start stops at the step; it is killed there.
        {
            SpawnedProgram host (KESTRELON_RENDER_TOOL,
                                 { BuiltPlugins::getVst3Bundle().getFullPathName(),
                                   input.getFullPathName(),
                                   scratch.folder.getChildFile ("out.wav").getFullPathName() },
                                 home,
                                 LibraryRepairStops::environmentStoppingAt (step));
            ASSERT_TRUE (host.waitUntilStopped (120000))
                << "it never came to " << step << ": " << host.out() << host.err();
            host.kill();
        }

        expectTheFourOwnPresetsCarriedByTheNextStart (library, home);
    }
}
