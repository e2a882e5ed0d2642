#include "ContentTestSupport.h"

#include "dsp/RingBuffer.h"
#include "dsp/SegmentedImpulseResponse.h"
#include "engine/NoiseDefinitionLoader.h"
#include "engine/ThreadedImpulseResponseLoader.h"
#include "model/FlexerCatalogue.h"
#include "model/FlexerSectionState.h"
#include "model/PluginState.h"
#include "resources/Resources.h"
#include "ui/texts/Texts.h"
#include "wave/FactoryWaveProvider.h"
#include "wave/FlexerFavoriteWaveHandler.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <sys/stat.h>
#include <thread>

using namespace ContentTest;

namespace
{
/** Message and audio side of the content document, linked as a plug-in instance links them. */
struct LinkedContent : LinkedStateTrees<ContentDocument, 256>
{
    /** Applies what the message side sent to the audio side. */
    void deliver() { audioQueue.processTasks(); }

    /** Waits until the context's workers answered what the message side asked for (their results come back on the
        message thread), then applies it to the audio side; false when they never answer. */
    bool deliverPrepared (const KestrelonContext& context)
    {
        const bool answered = TestSupport::runMessageLoopUntil ([&] { return ! context.isPreparingFiles(); });
        deliver();
        return answered;
    }
};

const juce::String userNoisePath = ":custom/Rain.wav";
} // namespace

TEST_F (ContextFixture, FoldersDialogsAndQuickPresetRows)
{
    makeContext();

    const auto& noise = context->getNoiseFiles().getSettings();
    const auto& reverb = context->getReverbFiles().getSettings();
    EXPECT_EQ (noise.id, "NoiseFilePathProviderId");
    EXPECT_EQ (reverb.id, "ReverbFilePathProviderId");
    EXPECT_EQ (noise.userFolder, noiseFolder.getFullPathName());
    EXPECT_EQ (reverb.userFolder, reverbFolder.getFullPathName());
    EXPECT_EQ (noise.maxFileSize, 104857600);
    EXPECT_EQ (reverb.maxFileSize, 31457280);

    const auto& noiseDialog = context->getNoiseDialog();
    const auto& reverbDialog = context->getReverbDialog();
    EXPECT_EQ (noiseDialog.provider, &context->getNoiseFiles());
    EXPECT_EQ (reverbDialog.provider, &context->getReverbFiles());
    EXPECT_EQ (noiseDialog.caption, "NOISES");
    EXPECT_EQ (reverbDialog.caption, "IMPULSE RESPONSES");
    EXPECT_EQ (noiseDialog.title->key, "kestrelonCustomNoiseDialogTitle");
    EXPECT_EQ (reverbDialog.cannotCreateFolderErrorText->key, "kestrelonCannotCreateCustomReverbFolderErrorText");

    // The favourites live in the product data folder given.
    EXPECT_TRUE (context->getFavoriteWaves().getFavoritesFolder().isAChildOf (base.getChildFile ("data")));

    // The rows the base services add: "Init" everywhere, more for Time, Reverb and Volume.
    for (int id = 0; id < numFlexerIds; ++id)
    {
        std::vector<KestrelonContext::QuickPresetEntry> entries{ { "Init", &Resources::DefaultFlexers_fxb, {} } };
        if (id == ReverbFlexerId)
            entries.push_back ({ "Send", &Resources::quick_preset_reverb_send_fxb, "send" });
        if (id == VolumeFlexerId)
        {
            entries.push_back ({ "Sidechain", &Resources::quick_preset_volume_sidechain_fxb, "sidechain" });
            entries.push_back ({ "Trim", &Resources::quick_preset_volume_trim_fxb, "trim" });
        }
        context->addQuickPresets (id, entries);
    }

    const auto& rows = context->getQuickPresets();
    ASSERT_EQ (rows.size(), 16u);
    const auto names = [&rows] (int id)
    {
        juce::StringArray result;
        for (const auto& preset : rows[(size_t) id])
        {
            EXPECT_EQ (preset.flexerId, id);
            EXPECT_EQ (preset.index, result.size());
            result.add (preset.name);
        }
        return result.joinIntoString (",");
    };
    EXPECT_EQ (names (VolumeFlexerId), "Init,Sidechain,Trim");
    EXPECT_EQ (names (ReverbFlexerId), "Init,Send");
    EXPECT_EQ (names (CrushFlexerId), "Init");
    EXPECT_EQ (rows[VolumeFlexerId][0].description, "");
    EXPECT_EQ (rows[VolumeFlexerId][2].bank, &Resources::quick_preset_volume_trim_fxb);
}

TEST_F (ContextFixture, FactoryWavesOfEverySectionAndRefusedIndices)
{
    makeContext();
    const auto& waves = context->getFactoryWaveProvider();
    ASSERT_EQ (waves.getNumFlexers(), 16);

    int categories = 0;
    for (int id = 0; id < numFlexerIds; ++id)
    {
        const auto& config = getFlexerConfig (static_cast<FlexerId> (id));
        for (const auto& section : config.sections)
        {
            for (int c = 0; c < waves.getNumCategories (section.sectionId); ++c, ++categories)
            {
                // Every catalogue category holds nine decoded waves, each with its points.
                ASSERT_EQ (waves.getNumWaves (section.sectionId, c), 9) << config.name << " " << c;
                for (int e = 0; e < 9; ++e)
                {
                    const auto* wave = waves.getWave (section.sectionId, c, e);
                    ASSERT_NE (wave, nullptr);
                    EXPECT_FALSE (wave->getPoints().empty());
                }
            }
        }
    }
    EXPECT_GT (categories, 0);

    // Indices from documents are checked: nothing, never a crash.
    const SectionId volume{ VolumeFlexerId, 0 };
    EXPECT_EQ (waves.getWave (volume, -1, 0), nullptr);
    EXPECT_EQ (waves.getWave (volume, 0, 9), nullptr);
    EXPECT_EQ (waves.getWave (volume, waves.getNumCategories (volume), 0), nullptr);
    EXPECT_EQ (waves.getWave (16, 0, 0, 0), nullptr);
    EXPECT_EQ (waves.getNumWaves (volume, 1000), 0);
}

TEST_F (ContextFixture, ChangingAUserWaveClearsOnlySelectionsOfThatSlot)
{
    makeContext();
    ContentDocument document;
    std::array<WaveStateModel, 9> userWaves;
    auto view = viewOf (document);
    for (int i = 0; i < 9; ++i)
        view.userWaves[(size_t) i] = &userWaves[(size_t) i];
    context->attachState (view);

    auto& lowVolume = document.noise.getBand (Defs::Band::low)->volume.lfo.selectedWaveButton;
    auto& highPitch = document.noise.getBand (Defs::Band::high)->pitch.lfo.selectedWaveButton;
    auto& otherSlot = document.time.getBand (Defs::Band::mid)->time.lfo.selectedWaveButton;
    auto& factory = document.reverb.getBand (Defs::Band::low)->send.lfo.selectedWaveButton;
    const auto reset = [&]
    {
        lowVolume.set ({ 0, 3 });
        highPitch.set ({ 0, 3 });
        otherSlot.set ({ 0, 2 });
        factory.set ({ 4, 3 });
    };

    reset();
    userWaves[3].notifyListeners (StateUpdateContext::make (StateUpdateContext::forced));
    EXPECT_EQ (lowVolume.getValue(), (SelectedWaveId{ 0, 3 })) << "a forced notification changes nothing";

    userWaves[3].notifyListeners (StateUpdateContext::make (StateUpdateContext::userEdit));
    EXPECT_EQ (lowVolume.getValue(), SelectedWaveId::none());
    EXPECT_EQ (highPitch.getValue(), SelectedWaveId::none());
    EXPECT_EQ (otherSlot.getValue(), (SelectedWaveId{ 0, 2 }));
    EXPECT_EQ (factory.getValue(), (SelectedWaveId{ 4, 3 }));
}

TEST_F (ContextFixture, NoiseFilesReachTheAudioSideAsDefinitions)
{
    makeContext();
    writeWav (noiseFolder.getChildFile ("Rain.wav"), { { 0.5f, -0.25f, 0.0f, 0.125f } }, 44100.0);
    ASSERT_TRUE (context->getNoiseFiles().rescanFiles());

    LinkedContent trees;
    context->attachState (viewOf (trees.messageTree));
    auto& message = *trees.messageTree.noise.getBand (Defs::Band::low);
    auto& audio = *trees.audioTree.noise.getBand (Defs::Band::low);

    // The hook ran each listener once: the default file is the generated "Off".
    ASSERT_TRUE (message.noiseDefinition.hasValue());
    EXPECT_EQ (message.noiseDefinition.getValue()->getGeneratedKind(), NoiseFlexerNoiseDefinition::generatedOff);

    message.file.set (NoiseDefinitionLoader::whiteName, StateUpdateContext::make (StateUpdateContext::userEdit));
    ASSERT_TRUE (trees.deliverPrepared (*context));
    ASSERT_TRUE (audio.noiseDefinition.hasValue());
    EXPECT_EQ (audio.noiseDefinition.getValue(), message.noiseDefinition.getValue()) << "the same object, no copy";
    EXPECT_EQ (audio.noiseDefinition.getValue()->getGeneratedKind(), NoiseFlexerNoiseDefinition::generatedWhite);
    EXPECT_TRUE (audio.noiseDefinition.getValue()->basic);

    message.file.set (userNoisePath, StateUpdateContext::make (StateUpdateContext::userEdit));
    ASSERT_TRUE (trees.deliverPrepared (*context));
    ASSERT_TRUE (audio.noiseDefinition.hasValue());
    const auto* samples = audio.noiseDefinition.getValue()->getSamples();
    ASSERT_NE (samples, nullptr);
    ASSERT_EQ (samples->channels.size(), 1u);
    const auto& channel = samples->channels[0];
    EXPECT_EQ (std::vector<int> (channel.samples.data(), channel.samples.data() + channel.length),
               (std::vector<int>{ 16383, -8191, 0, 4095 }));
    EXPECT_FALSE (audio.noiseDefinition.getValue()->basic);
    EXPECT_TRUE (context->getNoiseError (0).isEmpty());

    // The editor's notice that the menus were rebuilt decodes nothing.
    const auto before = message.noiseDefinition.getValue();
    message.file.notifyListeners (StateUpdateContext::make (StateUpdateContext::userEdit, 7));
    EXPECT_EQ (message.noiseDefinition.getValue(), before);
}

TEST_F (ContextFixture, DamagedOrMissingNoiseFilesEmptyTheDefinitionWithAReason)
{
    makeContext();
    const auto file = noiseFolder.getChildFile ("Rain.wav");
    writeWav (file, { { 0.5f, -0.25f, 0.0f, 0.125f } }, 44100.0);
    ASSERT_TRUE (context->getNoiseFiles().rescanFiles());

    LinkedContent trees;
    context->attachState (viewOf (trees.messageTree));
    auto& message = *trees.messageTree.noise.getBand (Defs::Band::mid);
    auto& audio = *trees.audioTree.noise.getBand (Defs::Band::mid);

    message.file.set (userNoisePath, StateUpdateContext::make (StateUpdateContext::userEdit));
    ASSERT_TRUE (trees.deliverPrepared (*context));
    ASSERT_TRUE (audio.noiseDefinition.hasValue());

    damage (file, 30);
    message.file.set (":custom/../Rain.wav", StateUpdateContext::make (StateUpdateContext::userEdit));
    ASSERT_TRUE (trees.deliverPrepared (*context));
    EXPECT_FALSE (audio.noiseDefinition.hasValue()) << "a path that climbs out of its folder names no file";
    EXPECT_EQ (context->getNoiseError (1), KestrelonContext::missingNoiseFileError);

    message.file.set (userNoisePath, StateUpdateContext::make (StateUpdateContext::userEdit));
    ASSERT_TRUE (trees.deliverPrepared (*context));
    EXPECT_FALSE (message.noiseDefinition.hasValue());
    EXPECT_FALSE (audio.noiseDefinition.hasValue());
    EXPECT_EQ (context->getNoiseError (1), KestrelonContext::unusableNoiseFileError);
    EXPECT_TRUE (context->getNoiseError (0).isEmpty()) << "other bands keep their state";
}

TEST_F (ContextFixture, OversizedOrEndlessNoiseFilesAreRefusedAndLeftOnDisk)
{
    // A downloaded noise file larger than any download may be, a small user file whose header claims a data chunk of
    // 4 GB (a gigasample of stereo frames), and a named pipe that nobody writes to: none may be read whole, sized from
    // its header or waited for.
    const juce::String downloadedPath = "1 NOISE/2 Nature/1 Rain 4.wav";
    const auto downloadedFile = downloads.getChildFile ("noise").getChildFile (downloadedPath);
    library->rows["noise"] = { { downloadedPath, true } };
    writeWav (downloadedFile, { { 0.5f, -0.25f, 0.0f, 0.125f } }, 44100.0);
    {
        // Padded past the cap with zeros after the audio; a WAV reader ignores them, so only the cap refuses it.
        juce::FileOutputStream out (downloadedFile);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (out.setPosition (NoiseDefinitionLoader::maxDownloadedFileBytes));
        out.writeByte (0);
    }
    const auto userFile = noiseFolder.getChildFile ("Rain.wav");
    writeWav (userFile, { { 0.5f, -0.25f }, { 0.0f, 0.125f } }, 44100.0);
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (userFile.loadFileAsData (bytes));
        const auto* data = static_cast<const char*> (bytes.getData());
        const juce::String tag ("data");
        const auto* chunk = std::search (data, data + bytes.getSize(), tag.toRawUTF8(), tag.toRawUTF8() + 4);
        ASSERT_LT (chunk + 8, data + bytes.getSize());
        const juce::uint32 claimed = juce::ByteOrder::swapIfBigEndian (0xfffffff0u);
        std::memcpy (static_cast<char*> (bytes.getData()) + (chunk - data) + 4, &claimed, 4);
        ASSERT_TRUE (userFile.replaceWithData (bytes.getData(), bytes.getSize()));
    }
    const auto sizes = std::make_pair (downloadedFile.getSize(), userFile.getSize());
    const juce::String pipePath = ":custom/Pipe.wav";
    const auto pipe = noiseFolder.getChildFile ("Pipe.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    makeContext();
    ASSERT_TRUE (context->getNoiseFiles().rescanFiles());
    LinkedContent trees;
    context->attachState (viewOf (trees.messageTree));
    auto& message = *trees.messageTree.noise.getBand (Defs::Band::high);
    auto& audio = *trees.audioTree.noise.getBand (Defs::Band::high);

    for (const auto& path : { downloadedPath, userNoisePath, pipePath })
    {
        SCOPED_TRACE (path);
        message.file.set (NoiseDefinitionLoader::whiteName, StateUpdateContext::make (StateUpdateContext::userEdit));
        ASSERT_TRUE (trees.deliverPrepared (*context));
        ASSERT_TRUE (audio.noiseDefinition.hasValue());

        message.file.set (path, StateUpdateContext::make (StateUpdateContext::userEdit));
        ASSERT_TRUE (trees.deliverPrepared (*context));
        EXPECT_FALSE (audio.noiseDefinition.hasValue());
        EXPECT_EQ (context->getNoiseError (2), KestrelonContext::unusableNoiseFileError);
    }
    EXPECT_EQ (std::make_pair (downloadedFile.getSize(), userFile.getSize()), sizes) << "both files stay as they were";
    EXPECT_TRUE (pipe.exists());
}

TEST_F (ContextFixture, ANoiseDecodedAfterItsStateWentIsDroppedUnpublished)
{
    // The tree goes away (an instance taken down) while its band's file is still being decoded: the result is let go
    // on its way and never written into the gone band, and nothing counts as being prepared any more.
    makeContext();
    writeWav (noiseFolder.getChildFile ("Rain.wav"), { std::vector<float> (48000, 0.25f) }, 48000.0);
    ASSERT_TRUE (context->getNoiseFiles().rescanFiles());
    auto trees = std::make_unique<LinkedContent>();
    context->attachState (viewOf (trees->messageTree));
    ASSERT_TRUE (trees->deliverPrepared (*context));

    trees->messageTree.noise.getBand (Defs::Band::mid)
        ->file.set (userNoisePath, StateUpdateContext::make (StateUpdateContext::userEdit));
    EXPECT_TRUE (context->isPreparingFiles());
    trees.reset();
    EXPECT_FALSE (context->isPreparingFiles()) << "a file of a gone band is still waited for";
    // The decode's result comes back, if it was on its way, and finds nothing to write into.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
}

TEST_F (ContextFixture, VisibilityMakesAndDropsTheDelayRings)
{
    makeContext();
    LinkedContent trees;
    context->attachState (viewOf (trees.messageTree));
    const auto edit = StateUpdateContext::make (StateUpdateContext::userEdit);
    const auto timeBands = { Defs::Band::low, Defs::Band::mid, Defs::Band::high };

    trees.messageTree.time.visible.set (true, edit);
    trees.deliver();
    std::vector<const RingBuffer*> first;
    for (const auto band : timeBands)
    {
        const auto& ring = trees.audioTree.time.getBand (band)->ringBufferContainer.getValue();
        ASSERT_NE (ring, nullptr);
        EXPECT_EQ (ring->getSize(), 1 << 21);
        EXPECT_EQ (ring->getNumChannels(), 2);
        EXPECT_EQ (ring->getLeft()[12345], 0.0f);
        first.push_back (ring.get());
    }
    EXPECT_NE (first[0], first[1]) << "one ring per band";

    // A forced notification while the rings exist makes none; hiding and showing again makes new ones.
    trees.messageTree.time.visible.notifyListeners (StateUpdateContext::make (StateUpdateContext::forced));
    EXPECT_EQ (trees.messageTree.time.getBand (Defs::Band::low)->ringBufferContainer.getValue().get(), first[0]);

    trees.messageTree.time.visible.set (false, edit);
    trees.deliver();
    for (const auto band : timeBands)
        EXPECT_FALSE (trees.audioTree.time.getBand (band)->ringBufferContainer.hasValue());

    trees.messageTree.reverb.visible.set (true, edit);
    auto& reverbBand = *trees.messageTree.reverb.getBand (Defs::Band::high);
    ASSERT_TRUE (reverbBand.delayBuffer.hasValue());
    EXPECT_EQ (reverbBand.delayBuffer.getValue()->getSize(), 1 << 19);

    reverbBand.impulseResponseFile.set (":custom/Plate.wav", edit);
    trees.messageTree.reverb.visible.set (false, edit);
    trees.deliver();
    for (const auto band : timeBands)
    {
        auto& audioBand = *trees.audioTree.reverb.getBand (band);
        EXPECT_EQ (audioBand.impulseResponseFile.getValue(), ImpulseResponseSourceFunction::offName);
        EXPECT_FALSE (audioBand.delayBuffer.hasValue());
        EXPECT_FALSE (audioBand.impulseResponse.hasValue());
    }
}

TEST_F (ContextFixture, ImpulseResponsesLoadOnTheWorkerAndReachTheAudioSide)
{
    makeContext();
    std::vector<float> response (3000, 0.0f);
    response[0] = 0.5f;
    response[2999] = 0.25f;
    writeWav (reverbFolder.getChildFile ("Plate.wav"), { response }, 44100.0, 32);
    const auto damaged = reverbFolder.getChildFile ("Broken.wav");
    writeWav (damaged, { response }, 44100.0);
    damage (damaged, 40);
    ASSERT_TRUE (context->getReverbFiles().rescanFiles());

    LinkedContent trees;
    context->attachState (viewOf (trees.messageTree));
    ASSERT_EQ (context->getImpulseResponseLoaders().size(), 3);
    const auto edit = StateUpdateContext::make (StateUpdateContext::userEdit);
    auto& message = *trees.messageTree.reverb.getBand (Defs::Band::mid);
    auto& audio = *trees.audioTree.reverb.getBand (Defs::Band::mid);
    auto& loader = *context->getImpulseResponseLoaders()[1];

    message.impulseResponseFile.set (":custom/Plate.wav", edit);
    EXPECT_TRUE (loader.isLoading());
    ASSERT_TRUE (waitFor ([&] { return ! loader.isLoading(); }));
    ASSERT_TRUE (message.impulseResponse.hasValue()) << "the loader is idle once its result is published";
    trees.deliver();
    ASSERT_EQ (audio.impulseResponse.getValue(), message.impulseResponse.getValue());
    const auto& prepared = *audio.impulseResponse.getValue();
    // A mono 44.1 kHz file at the default 44.1 kHz is neither resampled nor scaled; both sides play it.
    EXPECT_EQ (prepared.getLength(), 3000);
    EXPECT_FLOAT_EQ (prepared.getSamples().getSample (0, 0), 0.5f);
    EXPECT_FLOAT_EQ (prepared.getSamples().getSample (1, 2999), 0.25f);
    EXPECT_EQ (prepared.getBlockSize(), 512);
    EXPECT_EQ (prepared.getLeft().getNumSegments(), 6); // ceil (3000 / 512)
    EXPECT_TRUE (loader.getLastError().isEmpty());

    // A change taken back at once: whether the worker saw it or not, the loader ends idle with the same file's
    // response.
    message.impulseResponseFile.set (":custom/Broken.wav", edit);
    message.impulseResponseFile.set (":custom/Plate.wav", edit);
    ASSERT_TRUE (waitFor ([&] { return ! loader.isLoading(); }));
    ASSERT_TRUE (message.impulseResponse.hasValue());
    EXPECT_EQ (message.impulseResponse.getValue()->getLength(), 3000);

    // A damaged file plays the built-in hall in its place, says why, and the worker goes on serving.
    message.impulseResponseFile.set (":custom/Broken.wav", edit);
    ASSERT_TRUE (waitFor ([&] { return ! loader.isLoading(); }));
    trees.deliver();
    ASSERT_TRUE (audio.impulseResponse.hasValue()) << "a damaged file leaves the band without a room";
    EXPECT_GT (audio.impulseResponse.getValue()->getLength(), 44100) << "the built-in hall lasts over a second";
    EXPECT_EQ (loader.getLastError(), ThreadedImpulseResponseLoader::unreadableFileStandIn);

    message.impulseResponseFile.set (ImpulseResponseSourceFunction::standardHallName, edit);
    ASSERT_TRUE (waitFor ([&] { return ! loader.isLoading(); }));
    trees.deliver();
    ASSERT_TRUE (audio.impulseResponse.hasValue());
    EXPECT_GT (audio.impulseResponse.getValue()->getLength(), 44100) << "the built-in hall lasts over a second";
    EXPECT_TRUE (loader.getLastError().isEmpty());
}

TEST_F (ContextFixture, ImpulseResponseSourcesByPath)
{
    library->rows["reverb"] = { { "01 HALL/02 Big/03 Big Hall 2.wav", true } };
    writeWav (downloads.getChildFile ("reverb/01 HALL/02 Big/03 Big Hall 2.wav"), { { 0.5f, 0.25f } }, 44100.0);
    writeWav (reverbFolder.getChildFile ("Plate.wav"), { { 0.5f, 0.25f } }, 44100.0);
    makeContext();
    ASSERT_TRUE (context->getReverbFiles().rescanFiles());

    const auto hall = context->getImpulseResponseSource (ImpulseResponseSourceFunction::standardHallName);
    EXPECT_EQ (hall.kind, ImpulseResponseSource::ready);
    ASSERT_NE (hall.reader, nullptr);
    EXPECT_EQ (hall.reader->numChannels, 2u);

    EXPECT_EQ (context->getImpulseResponseSource (ImpulseResponseSourceFunction::offName).kind,
               ImpulseResponseSource::nothing);

    const auto user = context->getImpulseResponseSource (":custom/Plate.wav");
    EXPECT_EQ (user.kind, ImpulseResponseSource::user);
    EXPECT_FALSE ((bool) user.transform);
    EXPECT_EQ (user.file, reverbFolder.getChildFile ("Plate.wav"));

    const auto downloaded = context->getImpulseResponseSource ("01 HALL/02 Big/03 Big Hall 2.wav");
    EXPECT_EQ (downloaded.kind, ImpulseResponseSource::downloaded);
    EXPECT_TRUE ((bool) downloaded.transform);
    EXPECT_EQ (downloaded.file, downloads.getChildFile ("reverb/01 HALL/02 Big/03 Big Hall 2.wav"));

    EXPECT_EQ (context->getImpulseResponseSource ("../../etc/passwd").file, juce::File());
}

TEST_F (ContextFixture, StateHookRunsOnceTheMessageSideStateIsRegistered)
{
    makeContext();
    EXPECT_FALSE (context->isStateAttached());

    auto owned = std::make_unique<PluginState> (core.provider);
    auto* state = owned.get();
    state->volume.getBand (Defs::Band::mid)->volume.lfo.selectedWaveButton.set ({ 0, 8 });
    core.provider.addService (ServiceDomain::message, std::move (owned));

    ASSERT_EQ (context->getPluginState(), state);
    EXPECT_TRUE (context->isStateAttached());
    EXPECT_EQ (context->getImpulseResponseLoaders().size(), 3);
    for (const auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
        EXPECT_TRUE (state->noise.getBand (band)->noiseDefinition.hasValue()) << "each band's file was decoded once";

    state->getUserWave (8)->waveStateModel.notifyListeners (StateUpdateContext::make (StateUpdateContext::userEdit));
    EXPECT_EQ (state->volume.getBand (Defs::Band::mid)->volume.lfo.selectedWaveButton.getValue(),
               SelectedWaveId::none());
}

TEST_F (ContextFixture, WorkerLookupsAndMessageThreadRescansNeverMeetOnOneTree)
{
    writeWav (reverbFolder.getChildFile ("Plate.wav"), { { 0.5f, 0.25f } }, 44100.0);
    makeContext();
    auto& files = context->getReverbFiles();
    ASSERT_TRUE (files.rescanFiles());
    const auto expected = reverbFolder.getChildFile ("Plate.wav");

    // The impulse-response worker resolves while the editor's menus make the message thread rebuild the tree.
    std::atomic<bool> done{ false };
    std::atomic<int> wrong{ 0 }, lookups{ 0 };
    std::thread worker (
        [&]
        {
            while (! done.load())
            {
                if (context->getImpulseResponseSource (":custom/Plate.wav").file != expected)
                    ++wrong;
                ++lookups;
            }
        });

    int rebuilds = 0;
    for (int i = 0; i < 40; ++i)
    {
        // A new subfolder, and a folder time of its own (two changes may fall in one millisecond).
        ASSERT_TRUE (reverbFolder.getChildFile ("Sub" + juce::String (i)).createDirectory());
        ASSERT_TRUE (reverbFolder.setLastModificationTime (juce::Time (1600000000000LL + i * 1000LL)));
        rebuilds += files.rescanFiles() ? 1 : 0;
    }
    while (lookups.load() < 100)
        std::this_thread::yield();
    done = true;
    worker.join();

    EXPECT_EQ (rebuilds, 40);
    EXPECT_EQ (wrong.load(), 0);
}

TEST (LinkedWaveButtons, EverySelectedButtonReachesTheOtherSideUnchanged)
{
    // A wave button crosses between the trees as one packed number (the audio side selects buttons when a MIDI note
    // fires a wave); values with no packed form still cross as a record.
    LinkedContent trees;
    auto& message = trees.messageTree.noise.getBand (Defs::Band::low)->volume.lfo.selectedWaveButton;
    auto& audio = trees.audioTree.noise.getBand (Defs::Band::low)->volume.lfo.selectedWaveButton;
    const SelectedWaveId cases[] = { { 0, 0 },     { 0, 8 },
                                     { 3, 12 },    { SelectedWaveId::favouriteGroup, 8 },
                                     { 1, 65535 }, SelectedWaveId::none(),
                                     { 32766, 7 }, { 40000, 2 },
                                     { 2, 70000 } };
    for (const auto& id : cases)
    {
        message.set (id, StateUpdateContext::make (StateUpdateContext::userEdit));
        trees.deliver();
        EXPECT_EQ (message.getValue(), id) << id.group << "/" << id.localIndex;
        EXPECT_EQ (audio.getValue(), id) << id.group << "/" << id.localIndex;
    }
}

TEST_F (ContextFixture, UserFileNamesWithAColonOrALeadingTildePlay)
{
    // Ordinary names on Linux and macOS: neither is a drive nor a home folder inside the user folder.
    makeContext();
    const juce::StringArray names{ "Take 1: Kick.wav", "~Kick.wav", "a:b~.wav" };
    for (const auto& name : names)
    {
        writeWav (juce::File (noiseFolder.getFullPathName() + "/" + name), { { 0.5f, -0.25f, 0.0f, 0.125f } }, 44100.0);
        writeWav (juce::File (reverbFolder.getFullPathName() + "/" + name), { { 0.5f, 0.0f, 0.25f } }, 44100.0);
    }
    ASSERT_TRUE (context->getNoiseFiles().rescanFiles());
    ASSERT_TRUE (context->getReverbFiles().rescanFiles());

    LinkedContent trees;
    context->attachState (viewOf (trees.messageTree));
    const auto edit = StateUpdateContext::make (StateUpdateContext::userEdit);
    auto& noise = *trees.messageTree.noise.getBand (Defs::Band::mid);
    auto& reverb = *trees.messageTree.reverb.getBand (Defs::Band::mid);
    auto& loader = *context->getImpulseResponseLoaders()[1];
    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        const auto path = ":custom/" + name;
        EXPECT_EQ (context->getNoiseFiles().resolveFile (path).getFileName(), name);
        EXPECT_TRUE (context->getNoiseFiles().resolveFile (path).existsAsFile());

        noise.file.set (path, edit);
        ASSERT_TRUE (trees.deliverPrepared (*context));
        const auto& definition = trees.audioTree.noise.getBand (Defs::Band::mid)->noiseDefinition.getValue();
        ASSERT_NE (definition, nullptr) << context->getNoiseError (1);
        ASSERT_NE (definition->getSamples(), nullptr);
        EXPECT_EQ (definition->getSamples()->channels[0].length, 4);
        EXPECT_TRUE (context->getNoiseError (1).isEmpty());

        reverb.impulseResponseFile.set (path, edit);
        ASSERT_TRUE (waitFor ([&] { return ! loader.isLoading(); }));
        ASSERT_TRUE (reverb.impulseResponse.hasValue()) << loader.getLastError();
        EXPECT_EQ (reverb.impulseResponse.getValue()->getLength(), 3);
    }
}

TEST_F (ContextFixture, AUserFileThatComesBackPlaysOnceTheMenusSeeItAgain)
{
    // A state names files that are not there (moved away, a project from another computer): no noise plays, the
    // built-in hall plays in the place of the response, and the reasons are kept. Once the files are back, the
    // editor's rescan announces the file again (its menu shows it present): the sound follows without the user
    // picking it again.
    makeContext();
    LinkedContent trees;
    context->attachState (viewOf (trees.messageTree));
    const auto edit = StateUpdateContext::make (StateUpdateContext::userEdit);
    auto& noise = *trees.messageTree.noise.getBand (Defs::Band::low);
    auto& audioNoise = *trees.audioTree.noise.getBand (Defs::Band::low);
    auto& reverb = *trees.messageTree.reverb.getBand (Defs::Band::low);
    auto& loader = *context->getImpulseResponseLoaders()[0];

    noise.file.set (":custom/Back.wav", edit);
    reverb.impulseResponseFile.set (":custom/Back.wav", edit);
    ASSERT_TRUE (trees.deliverPrepared (*context));
    ASSERT_TRUE (waitFor ([&] { return ! loader.isLoading(); }));
    EXPECT_FALSE (audioNoise.noiseDefinition.hasValue());
    EXPECT_EQ (context->getNoiseError (0), KestrelonContext::missingNoiseFileError);
    ASSERT_TRUE (reverb.impulseResponse.hasValue()) << "a user's response not on this computer leaves no room";
    EXPECT_GT (reverb.impulseResponse.getValue()->getLength(), 44100) << "the built-in hall lasts over a second";
    EXPECT_EQ (loader.getLastError(), ThreadedImpulseResponseLoader::missingFileStandIn);

    writeWav (noiseFolder.getChildFile ("Back.wav"), { { 0.5f, -0.25f, 0.0f, 0.125f } }, 44100.0);
    writeWav (reverbFolder.getChildFile ("Back.wav"), { { 0.5f, 0.0f, 0.25f } }, 44100.0);
    ASSERT_TRUE (context->getNoiseFiles().rescanFiles());
    ASSERT_TRUE (context->getReverbFiles().rescanFiles());
    // What the editor's file menus send after a rescan that found the folders changed.
    const auto notice = StateUpdateContext::make (StateUpdateContext::userEdit, 7);
    noise.file.notifyListeners (notice);
    reverb.impulseResponseFile.notifyListeners (notice);
    ASSERT_TRUE (trees.deliverPrepared (*context));
    ASSERT_TRUE (audioNoise.noiseDefinition.hasValue()) << "the noise stays silent while its menu shows it present";
    ASSERT_NE (audioNoise.noiseDefinition.getValue()->getSamples(), nullptr);
    EXPECT_TRUE (context->getNoiseError (0).isEmpty());
    ASSERT_TRUE (waitFor ([&] { return reverb.impulseResponse.hasValue() && ! loader.isLoading(); }))
        << "the response stays silent while its menu shows it present";
    EXPECT_EQ (reverb.impulseResponse.getValue()->getLength(), 3);
    EXPECT_TRUE (loader.getLastError().isEmpty());

    // A healthy file is not decoded again by the next notice.
    const auto playing = audioNoise.noiseDefinition.getValue();
    const auto response = reverb.impulseResponse.getValue();
    noise.file.notifyListeners (notice);
    reverb.impulseResponseFile.notifyListeners (notice);
    ASSERT_TRUE (trees.deliverPrepared (*context));
    ASSERT_TRUE (waitFor ([&] { return ! loader.isLoading(); }));
    EXPECT_EQ (audioNoise.noiseDefinition.getValue(), playing);
    EXPECT_EQ (reverb.impulseResponse.getValue(), response);
}

TEST_F (ContextFixture, ALibraryResponseNotDownloadedYetPlaysTheBuiltInHallUntilItComes)
{
    // A preset names one of the library's responses before the library's sounds are on the computer: the band plays
    // the built-in hall in its place (a room made for it keeps a room), and says so. Once the file is there and the
    // editor's rescan announces it again, the band plays the file.
    const juce::String path ("01 HALL/02 Big/03 Big Hall 2.wav");
    library->rows["reverb"] = { { path, false } };
    makeContext();
    ASSERT_TRUE (context->getReverbFiles().rescanFiles());
    LinkedContent trees;
    context->attachState (viewOf (trees.messageTree));
    auto& reverb = *trees.messageTree.reverb.getBand (Defs::Band::mid);
    auto& loader = *context->getImpulseResponseLoaders()[1];

    reverb.impulseResponseFile.set (path, StateUpdateContext::make (StateUpdateContext::userEdit));
    ASSERT_TRUE (waitFor ([&] { return reverb.impulseResponse.hasValue() && ! loader.isLoading(); }))
        << "a library response not downloaded yet leaves the band without a room";
    EXPECT_GT (reverb.impulseResponse.getValue()->getLength(), 44100) << "the built-in hall lasts over a second";
    EXPECT_EQ (loader.getLastError(), ThreadedImpulseResponseLoader::missingFileStandIn);
    trees.deliver();
    EXPECT_EQ (trees.audioTree.reverb.getBand (Defs::Band::mid)->impulseResponse.getValue(),
               reverb.impulseResponse.getValue());

    // A download cut short (1,000 bytes of the file): the hall again, with that reason.
    {
        const auto file = downloads.getChildFile ("reverb").getChildFile (path);
        std::vector<float> samples (20000, 0.1f);
        writeWav (file, { samples }, 44100.0);
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        file.replaceWithData (bytes.getData(), 1000);
        library->rows["reverb"] = { { path, true } };
        context->getReverbFiles().rescanFiles();
        reverb.impulseResponseFile.notifyListeners (StateUpdateContext::make (StateUpdateContext::userEdit, 7));
        ASSERT_TRUE (waitFor ([&] { return ! loader.isLoading(); }));
        ASSERT_TRUE (reverb.impulseResponse.hasValue()) << "a response cut short leaves the band without a room";
        EXPECT_GT (reverb.impulseResponse.getValue()->getLength(), 44100);
        EXPECT_EQ (loader.getLastError(), ThreadedImpulseResponseLoader::unreadableFileStandIn);
        file.deleteFile();
        library->rows["reverb"] = { { path, false } };
        context->getReverbFiles().rescanFiles();
    }

    writeWav (downloads.getChildFile ("reverb").getChildFile (path), { { 0.5f, 0.0f, 0.25f } }, 44100.0);
    library->rows["reverb"] = { { path, true } };
    context->getReverbFiles().rescanFiles();
    reverb.impulseResponseFile.notifyListeners (StateUpdateContext::make (StateUpdateContext::userEdit, 7));
    ASSERT_TRUE (waitFor ([&] { return ! loader.isLoading() && reverb.impulseResponse.getValue()->getLength() == 3; }))
        << "the hall stays once the library's file is there";
    EXPECT_TRUE (loader.getLastError().isEmpty());
}

TEST_F (ContextFixture, BandsPlayingTheSameFileEachGetAResponseOfTheirOwn)
{
    // The three bands read the file once, but each band's convolution takes its response's partitions: every band
    // gets a response of its own, also with the same settings, and one that changes its settings keeps the file.
    makeContext();
    std::vector<float> response (20000, 0.0f);
    for (size_t i = 0; i < response.size(); ++i)
        response[i] = 0.5f * std::exp (-(float) i / 4000.0f) * (i % 7 == 0 ? 1.0f : -0.5f);
    writeWav (reverbFolder.getChildFile ("Long.wav"), { response, response }, 48000.0);
    ASSERT_TRUE (context->getReverbFiles().rescanFiles());

    LinkedContent trees;
    context->attachState (viewOf (trees.messageTree));
    const auto edit = StateUpdateContext::make (StateUpdateContext::userEdit);
    std::vector<ReverbFlexerBandState*> bands;
    for (const auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
        bands.push_back (trees.messageTree.reverb.getBand (band));
    for (auto* band : bands)
        band->impulseResponseFile.set (":custom/Long.wav", edit);
    ASSERT_TRUE (waitFor ([&] { return ! context->isPreparingFiles(); }));
    for (auto* band : bands)
    {
        ASSERT_NE (band->impulseResponse.getValue(), nullptr);
        EXPECT_EQ (band->impulseResponse.getValue()->getLength(), 18375) << "48 kHz resampled to the 44.1 kHz default";
    }
    EXPECT_NE (bands[0]->impulseResponse.getValue(), bands[1]->impulseResponse.getValue());
    EXPECT_NE (bands[1]->impulseResponse.getValue(), bands[2]->impulseResponse.getValue());

    const auto before = bands[1]->impulseResponse.getValue();
    bands[1]->decayTime.set (0.3f, edit);
    ASSERT_TRUE (waitFor ([&] { return ! context->isPreparingFiles(); }));
    ASSERT_NE (bands[1]->impulseResponse.getValue(), nullptr);
    EXPECT_NE (bands[1]->impulseResponse.getValue(), before);
}
