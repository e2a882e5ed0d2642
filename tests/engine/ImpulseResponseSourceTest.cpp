#include "engine/ImpulseResponseSource.h"

#include "core/ServiceProvider.h"
#include "engine/KestrelonFilePathProvider.h"
#include "support/engine/FakeDownloadableFiles.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock makeHallBytes()
{
    juce::MemoryBlock bytes;
    {
        auto stream = std::make_unique<juce::MemoryOutputStream> (bytes, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 2, 24, {}, 0));
        if (writer == nullptr)
            return {};
        stream.release();
        juce::AudioBuffer<float> impulse (2, 480);
        impulse.clear();
        impulse.setSample (0, 0, 1.0f);
        impulse.setSample (1, 0, 1.0f);
        writer->writeFromAudioSampleBuffer (impulse, 0, impulse.getNumSamples());
    }
    return bytes;
}

struct ImpulseResponses : ::testing::Test
{
    juce::TemporaryFile scratch;
    ServiceProvider services;
    std::unique_ptr<KestrelonFilePathProvider> reverbFiles;
    StreamCryptFactory crypt;

    void SetUp() override
    {
        const auto base = scratch.getFile();
        ASSERT_TRUE (base.createDirectory());
        auto library = std::make_unique<FakeDownloadableFiles>();
        library->folders["reverb"] = base.getChildFile ("downloads").getFullPathName();
        services.addService (ServiceDomain::shared, std::move (library));

        auto settings = KestrelonFilePathProvider::reverbSettings (true);
        settings.userFolder = base.getChildFile ("User Reverbs").getFullPathName();
        ASSERT_TRUE (juce::File (settings.userFolder).createDirectory());
        ASSERT_TRUE (juce::File (settings.userFolder).getChildFile ("Room.wav").replaceWithText ("x"));
        reverbFiles = std::make_unique<KestrelonFilePathProvider> (services, settings);
        reverbFiles->rescanFiles();
    }

    void TearDown() override { scratch.getFile().deleteRecursively(); }
};
} // namespace

TEST_F (ImpulseResponses, GeneratedNamesGiveTheBuiltInHallOrNothing)
{
    const ImpulseResponseSourceFunction sourceFor (*reverbFiles, &crypt, makeHallBytes);

    const auto hall = sourceFor (ImpulseResponseSourceFunction::standardHallName);
    EXPECT_EQ (hall.kind, ImpulseResponseSource::ready);
    ASSERT_NE (hall.reader, nullptr);
    EXPECT_EQ (hall.reader->numChannels, 2u);
    EXPECT_EQ (hall.reader->lengthInSamples, 480);
    EXPECT_EQ (hall.file, juce::File());

    for (const auto* path : { ImpulseResponseSourceFunction::offName, "01 HALL/00 Standard/Other 1 0.generated" })
    {
        const auto none = sourceFor (path);
        EXPECT_EQ (none.kind, ImpulseResponseSource::nothing);
        EXPECT_EQ (none.reader, nullptr);
    }

    // A damaged built-in resource gives the ready kind without a reader, not a crash.
    const ImpulseResponseSourceFunction damaged (*reverbFiles, &crypt, [] { return juce::MemoryBlock ("RIFF", 4); });
    const auto broken = damaged (ImpulseResponseSourceFunction::standardHallName);
    EXPECT_EQ (broken.kind, ImpulseResponseSource::ready);
    EXPECT_EQ (broken.reader, nullptr);
}

TEST_F (ImpulseResponses, UserAndDownloadedFilesResolveInTheirFolders)
{
    const ImpulseResponseSourceFunction sourceFor (*reverbFiles, &crypt, {});

    const auto user = sourceFor (":custom/Room.wav");
    EXPECT_EQ (user.kind, ImpulseResponseSource::user);
    EXPECT_FALSE ((bool) user.transform);
    EXPECT_TRUE (user.file.existsAsFile());

    const auto downloaded = sourceFor ("02 ROOM/01 Small/01 Booth 1.wav");
    EXPECT_EQ (downloaded.kind, ImpulseResponseSource::downloaded);
    EXPECT_TRUE ((bool) downloaded.transform);
    EXPECT_EQ (downloaded.file.getFileName(), "01 Booth 1.wav");

    const auto escaping = sourceFor (":custom/../../etc/passwd");
    EXPECT_EQ (escaping.kind, ImpulseResponseSource::user);
    EXPECT_EQ (escaping.file, juce::File());

    const auto empty = sourceFor ("");
    EXPECT_EQ (empty.kind, ImpulseResponseSource::downloaded);
    EXPECT_EQ (empty.file, juce::File());
}
