#include "sounds/FactorySounds.h"
#include "FactoryLibrary.h"
#include "FactorySoundHomes.h"

#include "engine/KestrelonContext.h"
#include "library/LibraryUpgrade.h"
#include "library/sync/DownloadHandler.h"
#include "model/AllFlexerStates.h"
#include "support/MessageLoop.h"
#include "support/ScratchFolder.h"
#include "support/engine/ProductTestInstance.h"
#include "tables/FilePathProviderIds.h"
#include "ui/texts/Texts.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The sound files a fresh installation makes without a library service: the install command run as a user runs it,
// into a scratch application-data folder, then the product started on that folder.
namespace FactorySoundsTestDetail
{
/** Runs the library tool's "install-sounds" as a user whose home is `home`; its exit code and output. */
std::pair<int, juce::String> installSounds (const juce::File& home)
{
    juce::ChildProcess tool;
    if (! tool.start (juce::StringArray{ "/usr/bin/env",
                                         "HOME=" + home.getFullPathName(),
                                         "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName(),
                                         "XDG_DATA_HOME=" + home.getChildFile (".local/share").getFullPathName(),
                                         KESTRELON_LIBRARY_TOOL,
                                         "install-sounds" },
                      juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, "cannot start the tool" };
    const auto output = tool.readAllProcessOutput();
    tool.waitForProcessToFinish (300000);
    return { (int) tool.getExitCode(), output };
}

std::unique_ptr<juce::AudioFormatReader> readerOf (const juce::File& file)
{
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
}

/** Every non-generated row of a kind the library lists. */
std::vector<juce::String> listed (const std::vector<juce::String>& paths)
{
    std::vector<juce::String> result;
    for (const auto& path : paths)
        if (! path.endsWith (".generated"))
            result.push_back (path);
    return result;
}
} // namespace FactorySoundsTestDetail

TEST (FactorySounds, InstallMakesEveryListedFileAvailableAtItsLevelAndASecondRunKeepsThem)
{
    using namespace FactorySoundsTestDetail;
    TestSupport::ScratchFolder scratch ("kestrelon-sounds");
    const auto home = scratch.folder.getChildFile ("home");

    const auto [exitCode, output] = installSounds (home);
    ASSERT_EQ (exitCode, 0) << output;
    std::vector<juce::String> noisePaths = listed (FactoryLibrary::getNoisePaths());
    for (const auto& path : listed (LibraryUpgrade::noisePaths()))
        noisePaths.push_back (path);
    std::vector<juce::String> reverbPaths = listed (LibraryUpgrade::impulseResponsePaths());
    ASSERT_EQ (noisePaths.size(), 121u);
    ASSERT_EQ (reverbPaths.size(), 126u);
    EXPECT_TRUE (output.contains ("247 made")) << output;

    std::map<juce::String, juce::MemoryBlock> firstBytes;
    juce::File folder;
    {
        const UserHome user (home);
        ProductTestInstance instance;
        const auto& services = instance.processor->getServiceProvider();
        auto& handler = *services.getService<DownloadHandler> (ServiceDomain::shared);
        auto& context = *services.getService<KestrelonContext> (ServiceDomain::shared);
        EXPECT_TRUE (handler.rows (handler.fetchFilter()).empty()) << "files still to download";

        for (const auto& [kind, paths, provider] :
             { std::tuple{ juce::String ("noise"), &noisePaths, &context.getNoiseFiles() },
               std::tuple{ juce::String ("reverb"), &reverbPaths, &context.getReverbFiles() } })
            for (const auto& path : *paths)
            {
                SCOPED_TRACE ((kind + " " + path).toStdString());
                const auto file = handler.localFile (DownloadableFile{ kind, path, true });
                ASSERT_TRUE (file.has_value());
                ASSERT_GE (file->getSize(), DownloadHandler::minimumFileSize);
                const auto* entry = provider->findEntry (path);
                ASSERT_NE (entry, nullptr);
                EXPECT_GE (entry->index, 0) << "greyed in the file menu";

                auto reader = readerOf (*file);
                ASSERT_NE (reader, nullptr);
                EXPECT_EQ (reader->numChannels, 2u);
                EXPECT_EQ (reader->bitsPerSample, 16u);
                const auto expectedRate = kind == "reverb" || path.contains (" 48k.") ? 48000.0 : 44100.0;
                EXPECT_EQ (reader->sampleRate, expectedRate);
                juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
                reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
                EXPECT_GE (audio.getNumSamples(), (int) (0.25 * expectedRate));
                const auto peak = audio.getMagnitude (0, audio.getNumSamples());
                EXPECT_LE (peak, FactorySounds::peakCeiling + 1.0e-3f);
                if (kind == "noise")
                    EXPECT_NEAR (FactorySounds::shortTermLoudnessDb (audio, reader->sampleRate),
                                 FactorySounds::noiseLoudnessDb,
                                 0.5);
                else if (peak < FactorySounds::peakCeiling - 0.01f)
                    EXPECT_NEAR (FactorySounds::energy (audio) / FactorySounds::impulseResponseEnergy, 1.0, 0.02);
                else
                    EXPECT_LE (FactorySounds::energy (audio), FactorySounds::impulseResponseEnergy * 1.02);
            }

        // A band set to a library sample plays it.
        auto& band = *instance.message().noise.getBand (Defs::Band::mid);
        band.file.set ("2 TEXTURE/01 Vinyl/00 Vinyl Crackle 1 48k.wav");
        const auto definition = band.noiseDefinition.getValue();
        ASSERT_NE (definition, nullptr);
        EXPECT_FALSE (definition->isGenerated());

        folder = handler.folderOf ("noise").value_or (juce::File());
        for (const auto& path : { noisePaths.front(), noisePaths.back() })
            handler.localFile (DownloadableFile{ "noise", path, true })->loadFileAsData (firstBytes[path]);
    }

    // A second run makes nothing; a file that went is made again with the same bytes.
    const auto [again, againOutput] = installSounds (home);
    ASSERT_EQ (again, 0) << againOutput;
    EXPECT_TRUE (againOutput.contains ("0 made")) << againOutput;
    for (const auto& [path, bytes] : firstBytes)
        folder.getChildFile (path).deleteFile();
    const auto [remade, remadeOutput] = installSounds (home);
    ASSERT_EQ (remade, 0) << remadeOutput;
    EXPECT_TRUE (remadeOutput.contains ("2 made")) << remadeOutput;
    for (const auto& [path, bytes] : firstBytes)
    {
        juce::MemoryBlock now;
        ASSERT_TRUE (folder.getChildFile (path).loadFileAsData (now));
        EXPECT_TRUE (now == bytes) << path;
    }
}

TEST (FactorySounds, ABandWhoseFileIsMissingStaysSilentAsTheDownloadDialogSays)
{
    // This process's home has no sound files: the library lists them, none is downloaded.
    ProductTestInstance instance;
    auto& state = instance.message();
    ProductTestInstance::showOnly (state, NoiseFlexerId);
    auto& band = *state.noise.getBand (Defs::Band::mid);
    band.file.set ("2 TEXTURE/01 Vinyl/00 Vinyl Crackle 1 48k.wav");
    EXPECT_EQ (band.noiseDefinition.getValue(), nullptr);

    TestPlayHead transport;
    instance.processor->setPlayHead (&transport);
    const auto loudestOutput = [&]
    {
        juce::AudioBuffer<float> silence (2, 512);
        juce::MidiBuffer midi;
        float loudest = 0.0f;
        for (int block = 0; block < 40; ++block)
        {
            silence.clear();
            instance.processor->processBlock (silence, midi);
            loudest = juce::jmax (loudest, silence.getMagnitude (0, 512));
        }
        return loudest;
    };
    EXPECT_EQ (loudestOutput(), 0.0f) << "the missing file plays something";
    // The same band with a sound it has is heard.
    band.file.set (FilePathProviderIds::noiseWhiteEntry);
    EXPECT_GT (loudestOutput(), 0.01f);
    instance.processor->setPlayHead (nullptr);
    EXPECT_TRUE (texts().downloadFilesCancelledMessageKestrelon.value.contains ("silent"));
}
