#include "sounds/FactorySounds.h"
#include "FactoryLibrary.h"
#include "FactorySoundHomes.h"
#include "ResponseSpectrum.h"

#include "engine/KestrelonContext.h"
#include "library/LibraryUpgrade.h"
#include "library/sync/DownloadHandler.h"
#include "model/AllFlexerStates.h"
#include "resources/Resources.h"
#include "support/MessageLoop.h"
#include "support/ScratchFolder.h"
#include "support/engine/ProductTestInstance.h"
#include "tables/FilePathProviderIds.h"
#include "ui/texts/Texts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <iostream>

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
        ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return ! context.isPreparingFiles(); }));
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

TEST (FactorySounds, AnUpdateMakesAgainTheFilesAnEarlierVersionMadeAndKeepsEveryOther)
{
    // A user who installed the sounds with an earlier version holds its files, marked downloaded: the next install
    // makes again the one that holds exactly an earlier making's bytes (a gated room made before the responses were
    // evened out) as the sounds are now, and keeps a file of other bytes (as a sync brings) as it is.
    using namespace FactorySoundsTestDetail;
    TestSupport::ScratchFolder scratch ("kestrelon-sounds-update");
    const auto home = scratch.folder.getChildFile ("home");
    ASSERT_EQ (installSounds (home).first, 0);
    const juce::String earlierPath ("05 ROOM/35 Small Spaces/50 Gated Small r12.wav"),
        keptPath ("05 ROOM/35 Small Spaces/40 Reverse Small r12.wav");
    juce::MemoryBlock earlier, kept;
    ASSERT_TRUE (juce::File (KESTRELON_EARLIER_SOUND).loadFileAsData (earlier));
    ASSERT_TRUE (FactorySounds::isEarlierMaking (earlier));
    juce::File earlierFile, keptFile;
    {
        const UserHome user (home);
        ProductTestInstance instance;
        auto& handler = *instance.processor->getServiceProvider().getService<DownloadHandler> (ServiceDomain::shared);
        earlierFile = *handler.localFile (DownloadableFile{ "reverb", earlierPath, true });
        keptFile = *handler.localFile (DownloadableFile{ "reverb", keptPath, true });
    }
    ASSERT_TRUE (earlierFile.replaceWithData (earlier.getData(), earlier.getSize()));
    // Another response's bytes, one sample changed: no making of this library's.
    ASSERT_TRUE (keptFile.loadFileAsData (kept));
    static_cast<char*> (kept.getData())[kept.getSize() - 1] ^= 1;
    ASSERT_TRUE (keptFile.replaceWithData (kept.getData(), kept.getSize()));

    const auto [exitCode, output] = installSounds (home);
    ASSERT_EQ (exitCode, 0) << output;
    EXPECT_TRUE (output.contains ("files: 1 made")) << output;
    juce::MemoryBlock now;
    ASSERT_TRUE (earlierFile.loadFileAsData (now));
    const auto made = FactorySounds::render ("reverb", earlierPath);
    ASSERT_TRUE (made.has_value());
    EXPECT_TRUE (now == FactorySounds::toWav (*made, FactorySounds::seedOf ("reverb", earlierPath)))
        << "the earlier making is still there";
    now.reset(); // loading appends
    ASSERT_TRUE (keptFile.loadFileAsData (now));
    EXPECT_TRUE (now == kept) << "a file of other bytes was replaced";
    // And a run after it makes nothing.
    const auto [again, againOutput] = installSounds (home);
    ASSERT_EQ (again, 0) << againOutput;
    EXPECT_TRUE (againOutput.contains ("files: 0 made")) << againOutput;
}

TEST (FactorySounds, EachSoundIsMadeWithTheBytesAnInstalledLibraryAlreadyHolds)
{
    // An installation keeps the files it made (a second run makes nothing), so a sound made otherwise now would leave
    // users with two makings of one name. Sounds of each way of making them, against the digests of the files the
    // installer wrote before its synthesis was made faster: a room evened out with its levels given back, a slap's
    // echoes evened out without, a spring's repeats, the stereo slide of a long space, a hum's steady partials, a
    // drone's drifting ones, a looped texture and a plain colour at 44.1 kHz.
    const struct
    {
        const char* kind;
        const char* path;
        const char* sha256;
    } sounds[] = {
        { "reverb",
          "05 ROOM/35 Small Spaces/50 Gated Small r12.wav",
          "221bdb48cb28c0a992e55f6cfa90b1ed1d20f8db6710a4d338d447b39434fd3a" },
        { "reverb",
          "06 NON-LINEAR/45 Slap/00 Slap Backer r12.wav",
          "d9203fe9b06eb678e7801c51862ba63fd0a3876a4b9203d7899c346df3610044" },
        { "reverb",
          "04 MECHANICAL/20 Spring/10 Standard Spring r12.wav",
          "e351774d8a3915a66660c17b2845a58028f46fbc30303b4ff5a2e76e716715a1" },
        { "reverb",
          "02 EPIC/10 Sustained/10 Stereo Slider r12.wav",
          "9bccc29d068287adfd39229aff3b33bc27a099c6bc37c08fc5747edc1a107dc8" },
        { "noise",
          "3 TONAL/02 Hum/30 Transformer Hum 48k.wav",
          "c9f2116c53ed01ff984902d3bd156152dfa72a0a70614c9c8542f46d17b3a899" },
        { "noise",
          "3 TONAL/01 Drone/00 Bright Drone 48k.wav",
          "c8d956d1450fbdc69ff8297170b0c645f64cd1b1a175c9a38fbec1a165d588a5" },
        { "noise",
          "2 TEXTURE/01 Vinyl/00 Vinyl Crackle 1 48k.wav",
          "db1d865fd3117847b5c6ae9c50249da4e6063f30fe5b02d25cac90f3e59155ba" },
        { "noise",
          "1 NOISE/1 Basic/2 Pink Noise 110.wav",
          "433c59b9dfb172f60050e9823641069d0b935f5a8bb7a94e536f66d1df48387f" },
    };
    for (const auto& sound : sounds)
    {
        SCOPED_TRACE (juce::String (sound.kind) + " " + sound.path);
        const auto made = FactorySounds::render (sound.kind, sound.path);
        ASSERT_TRUE (made.has_value());
        const auto bytes = FactorySounds::toWav (*made, FactorySounds::seedOf (sound.kind, sound.path));
        EXPECT_EQ (juce::SHA256 (bytes).toHexString(), juce::String (sound.sha256));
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
    const auto& context =
        *instance.processor->getServiceProvider().getService<KestrelonContext> (ServiceDomain::shared);
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return ! context.isPreparingFiles(); }));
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
    // What "Later" to the download question tells: this band plays no noise, a Reverb band the built-in hall.
    EXPECT_TRUE (texts().downloadFilesCancelledMessageKestrelon.value.contains ("a Noise band plays no noise"));
    EXPECT_TRUE (
        texts().downloadFilesCancelledMessageKestrelon.value.contains ("a Reverb band plays the built-in hall"));
}

// The designs of single sounds, measured on what the tool makes.
namespace FactorySoundDesignsDetail
{
/** The library path of a sound by its playable name, or empty. */
juce::String pathNamed (const std::vector<juce::String>& paths, const juce::String& name)
{
    // A file name is an order number, the name and a code: "30 Transformer Hum 48k.wav".
    for (const auto& path : paths)
    {
        const auto file = path.fromLastOccurrenceOf ("/", false, false);
        if (file.fromFirstOccurrenceOf (" ", false, false).startsWith (name + " "))
            return path;
    }
    return {};
}

std::vector<juce::String> noisePaths()
{
    auto paths = FactorySoundsTestDetail::listed (FactoryLibrary::getNoisePaths());
    for (const auto& path : FactorySoundsTestDetail::listed (LibraryUpgrade::noisePaths()))
        paths.push_back (path);
    return paths;
}

double decibels (double power)
{
    return 10.0 * std::log10 (std::max (power, 1.0e-30));
}

/** The mean power of both channels in consecutive windows of `seconds`, in dB. */
std::vector<double> envelope (const juce::AudioBuffer<float>& audio, double fs, double seconds)
{
    const int window = (int) (seconds * fs);
    std::vector<double> levels;
    for (int start = 0; start + window <= audio.getNumSamples(); start += window)
    {
        double sum = 0.0;
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = start; i < start + window; ++i)
                sum += (double) audio.getSample (c, i) * audio.getSample (c, i);
        levels.push_back (decibels (sum / (window * audio.getNumChannels())));
    }
    return levels;
}
} // namespace FactorySoundDesignsDetail

TEST (FactorySoundDesigns, TonalNoisesKeepTheirLevelWhenTheChannelsAreSummed)
{
    // A hum or a chirp is one source: summed to mono ((L + R) / 2) it keeps its level within 1 dB.
    using namespace FactorySoundDesignsDetail;
    const auto paths = noisePaths();
    for (const auto* name : { "Transformer Hum", "Amp Buzz", "Forest Night", "Mains Hum 50Hz", "Ground Loop" })
    {
        SCOPED_TRACE (name);
        const auto path = pathNamed (paths, name);
        ASSERT_TRUE (path.isNotEmpty());
        const auto sound = FactorySounds::render ("noise", path);
        ASSERT_TRUE (sound.has_value());
        const auto& audio = sound->audio;
        ASSERT_EQ (audio.getNumChannels(), 2);
        double stereo = 0.0, mono = 0.0;
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const double l = audio.getSample (0, i), r = audio.getSample (1, i);
            stereo += (l * l + r * r) / 2.0;
            mono += (l + r) * (l + r) / 4.0;
        }
        EXPECT_NEAR (decibels (mono / stereo), 0.0, 1.0);
        std::cout << name << ": mono sum " << decibels (mono / stereo) << " dB against the channels" << std::endl;
    }
}

TEST (FactorySoundDesigns, PurePinkFallsThreeDecibelsPerOctave)
{
    // Seven octave bands (125 Hz to 8 kHz) of the response's first two seconds, through band-passes of one shape
    // (Q 1.41): pink noise has the same energy in every octave, a -3 dB per octave density. The least-squares slope
    // must lie within 0.5 dB per octave of it (about three times the spread that two seconds of noise leave in the
    // narrowest band) and no band 1.5 dB off the line; white noise (0 dB per octave) fails both.
    using namespace FactorySoundDesignsDetail;
    const auto path = pathNamed (FactorySoundsTestDetail::listed (LibraryUpgrade::impulseResponsePaths()), "Pure Pink");
    ASSERT_TRUE (path.isNotEmpty());
    const auto sound = FactorySounds::render ("reverb", path);
    ASSERT_TRUE (sound.has_value());
    const int length = std::min (sound->audio.getNumSamples(), (int) (2.0 * sound->sampleRate));
    std::vector<double> bands;
    for (double centre = 125.0; centre <= 8000.0; centre *= 2.0)
    {
        double energy = 0.0;
        for (int c = 0; c < sound->audio.getNumChannels(); ++c)
        {
            juce::IIRFilter filter;
            filter.setCoefficients (juce::IIRCoefficients::makeBandPass (sound->sampleRate, centre, 1.41));
            for (int i = 0; i < length; ++i)
            {
                const double y = filter.processSingleSampleRaw (sound->audio.getSample (c, i));
                energy += y * y;
            }
        }
        bands.push_back (decibels (energy));
    }
    const double n = (double) bands.size();
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    for (size_t k = 0; k < bands.size(); ++k)
    {
        sx += (double) k;
        sy += bands[k];
        sxx += (double) (k * k);
        sxy += (double) k * bands[k];
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx), offset = (sy - slope * sx) / n;
    // Each band is an octave wide, twice the one below: the density's slope is the bands' less 3 dB.
    EXPECT_NEAR (slope - 3.0, -3.0, 0.5);
    std::cout << "Pure Pink: " << slope - 3.0 << " dB per octave" << std::endl;
    for (size_t k = 0; k < bands.size(); ++k)
        EXPECT_NEAR (bands[k], offset + slope * (double) k, 1.5) << "band " << k;
}

TEST (FactorySoundDesigns, EpicResponsesEndByAFade)
{
    // Every epic space that decays (the reversed swells stop on purpose) sinks below -60 dB of its loudest 20 ms
    // before the file ends, and on its way from -40 to -60 dB no 20 ms step falls by more than 6 dB: a decay or a
    // fade, never a cut.
    using namespace FactorySoundDesignsDetail;
    int checked = 0;
    for (const auto& path : FactorySoundsTestDetail::listed (LibraryUpgrade::impulseResponsePaths()))
    {
        if (! path.startsWith ("02 EPIC/") || path.contains ("Fade From Black") || path.contains ("Decelerator"))
            continue;
        SCOPED_TRACE (path.toStdString());
        const auto sound = FactorySounds::render ("reverb", path);
        ASSERT_TRUE (sound.has_value());
        const auto levels = envelope (sound->audio, sound->sampleRate, 0.02);
        const double loudest = *std::max_element (levels.begin(), levels.end());
        size_t lastAbove40 = 0;
        for (size_t k = 0; k < levels.size(); ++k)
            if (levels[k] - loudest > -40.0)
                lastAbove40 = k;
        size_t below60 = levels.size();
        for (size_t k = lastAbove40; k < levels.size(); ++k)
            if (levels[k] - loudest < -60.0)
            {
                below60 = k;
                break;
            }
        ASSERT_LT (below60 + 1, levels.size()) << "still above -60 dB when the file ends";
        std::cout << path << ": below -60 dB at " << (double) below60 * 0.02 << " s of "
                  << (double) levels.size() * 0.02 << " s" << std::endl;
        for (size_t k = lastAbove40 + 1; k <= below60; ++k)
            EXPECT_LT (levels[k - 1] - levels[k], 6.0) << "at " << (double) k * 0.02 << " s";
        ++checked;
    }
    EXPECT_GE (checked, 20);
}

TEST (FactorySoundDesigns, SlapResponsesAreMatchedOnTheirEnergy)
{
    // Choosing a slap after another response keeps the level: each has the energy of the built-in hall within 1 dB,
    // with no sample above the ceiling.
    using namespace FactorySoundDesignsDetail;
    int checked = 0;
    for (const auto& path : FactorySoundsTestDetail::listed (LibraryUpgrade::impulseResponsePaths()))
    {
        if (! path.fromLastOccurrenceOf ("/", false, false).containsIgnoreCase ("slap"))
            continue;
        SCOPED_TRACE (path.toStdString());
        const auto sound = FactorySounds::render ("reverb", path);
        ASSERT_TRUE (sound.has_value());
        const auto level = decibels (FactorySounds::energy (sound->audio) / FactorySounds::impulseResponseEnergy);
        EXPECT_NEAR (level, 0.0, 1.0);
        std::cout << path << ": " << level << " dB against the built-in hall" << std::endl;
        EXPECT_LE (sound->audio.getMagnitude (0, sound->audio.getNumSamples()), FactorySounds::peakCeiling);
        ++checked;
    }
    EXPECT_GE (checked, 3);
}

TEST (FactorySoundDesigns, NoResponseRingsAtASingleFrequencyFarOverItsThirdOfAnOctave)
{
    // Every impulse response the library makes, and the built-in hall: in the long-window spectrum of either ear, of
    // their sum and of their difference (a band's width mixes the two into each ear), no single frequency from the
    // third of an octave at 25 Hz to the one at 20 kHz stands more than the figure over the mean power of the third of
    // an octave around it. A note held at such a frequency meets the room that much louder than its band.
    using namespace FactorySoundsTestDetail;
    std::vector<juce::String> paths{ FilePathProviderIds::reverbStandardHallEntry };
    for (const auto& path : listed (LibraryUpgrade::impulseResponsePaths()))
        paths.push_back (path);
    const auto excessOf = [] (const juce::String& path)
    {
        FactorySounds::Sound sound;
        if (path == FilePathProviderIds::reverbStandardHallEntry)
        {
            const auto& hall = Resources::ir_standard_hall_1_wav;
            std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (
                new juce::MemoryInputStream (hall.data, (size_t) hall.size, false),
                true));
            if (reader == nullptr)
                return ResponseSpectrum::Excess{};
            sound.sampleRate = reader->sampleRate;
            sound.audio.setSize (2, (int) reader->lengthInSamples);
            reader->read (&sound.audio, 0, sound.audio.getNumSamples(), 0, true, true);
        }
        else if (auto made = FactorySounds::render ("reverb", path))
            sound = std::move (*made);
        else
            return ResponseSpectrum::Excess{};
        const int length = sound.audio.getNumSamples();
        std::vector<float> sum ((size_t) length), difference ((size_t) length);
        for (int i = 0; i < length; ++i)
        {
            sum[(size_t) i] = sound.audio.getSample (0, i) + sound.audio.getSample (1, i);
            difference[(size_t) i] = sound.audio.getSample (0, i) - sound.audio.getSample (1, i);
        }
        ResponseSpectrum::Excess largest;
        for (const auto* samples : { sound.audio.getReadPointer (0),
                                     sound.audio.getReadPointer (1),
                                     (const float*) sum.data(),
                                     (const float*) difference.data() })
            if (const auto found =
                    ResponseSpectrum::largestExcessOf (ResponseSpectrum::powerOf (samples, length, sound.sampleRate));
                found.decibels > largest.decibels)
                largest = found;
        return largest;
    };
    // A few at a time: each takes some transforms of a million points.
    for (size_t first = 0; first < paths.size(); first += 3)
    {
        std::vector<std::future<ResponseSpectrum::Excess>> running;
        for (size_t i = first; i < std::min (paths.size(), first + 3); ++i)
            running.push_back (std::async (std::launch::async, excessOf, paths[i]));
        for (size_t i = first; i < std::min (paths.size(), first + 3); ++i)
        {
            const auto excess = running[i - first].get();
            std::cout << paths[i] << ": " << excess.decibels << " dB over its third of an octave at "
                      << excess.frequency << " Hz" << std::endl;
            EXPECT_LE (excess.decibels, FactorySounds::frequencyExcessDb)
                << paths[i] << " at " << excess.frequency << " Hz";
            EXPECT_GT (excess.frequency, 0.0) << paths[i] << ": no spectrum";
        }
    }
}
