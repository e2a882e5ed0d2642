#pragma once

#include "core/ServiceProvider.h"
#include "engine/KestrelonContext.h"
#include "engine/StreamCryptFactory.h"
#include "model/NoiseFlexerState.h"
#include "model/ReverbFlexerState.h"
#include "model/TimeFlexerState.h"
#include "support/MessageLoop.h"
#include "support/core/CoreSharedServices.h"
#include "support/engine/FakeDownloadableFiles.h"
#include "support/state/LinkedStateTrees.h"
#include "wave/WaveStateModel.h"

#include <gtest/gtest.h>

// Shared by the product context tests: a document holding the three modules whose bands carry run-time objects,
// joined as message and audio side; a registry with the worker handler, the library table and the stream
// transform; WAV files written for a case.
namespace ContentTest
{
/** The message or audio side's part of a plug-in state that the context's loaders serve. */
class ContentDocument : public ComplexStateModel
{
public:
    BoolState dirty{ false };
    TimeFlexerState time{ nullptr };
    ReverbFlexerState reverb{ nullptr };
    NoiseFlexerState noise{ nullptr };

    static const TypeDescriptor& getStaticDescriptor()
    {
        static const auto descriptor = TypeDescriptorBuilder::build (
            ClassDescriptorBuilder<ContentDocument, ComplexStateModelDescriptor<ContentDocument>> ("Content")
                .withMember ("dirty", &ContentDocument::dirty)
                .withMember ("time", &ContentDocument::time)
                .withMember ("reverb", &ContentDocument::reverb)
                .withMember ("noise", &ContentDocument::noise));
        return *descriptor;
    }

    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }
    ComplexStateModel* createEmpty() const override { return new ContentDocument(); }
};

/** Writes a 16-bit (or 32-bit float) WAV file of the given channels. */
inline void
writeWav (const juce::File& file, const std::vector<std::vector<float>>& channels, double rate, int bits = 16)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    ASSERT_NE (stream, nullptr);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned) channels.size(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    const int length = (int) channels[0].size();
    juce::AudioBuffer<float> buffer ((int) channels.size(), length);
    for (int c = 0; c < (int) channels.size(); ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, channels[(size_t) c][(size_t) i]);
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, length));
}

/** Cuts a file to its first `bytes` bytes, as an interrupted download leaves it. */
inline void damage (const juce::File& file, size_t bytes)
{
    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    ASSERT_TRUE (file.replaceWithData (data.getData(), juce::jmin (bytes, data.getSize())));
}

/** A scratch folder with the user content folders and a library download folder, a registry with what the context
    looks up, and the context itself. */
struct ContextFixture : ::testing::Test
{
    juce::TemporaryFile scratch;
    juce::File base;
    juce::File noiseFolder;
    juce::File reverbFolder;
    juce::File downloads;
    CoreSharedServices core;
    FakeDownloadableFiles* library = nullptr;
    std::unique_ptr<KestrelonContext> context;

    void SetUp() override
    {
        base = scratch.getFile();
        ASSERT_TRUE (base.createDirectory());
        noiseFolder = base.getChildFile ("Brellinox/Kestrelon 3 User Noises");
        reverbFolder = base.getChildFile ("Brellinox/Kestrelon 3 User Reverbs");
        downloads = base.getChildFile ("downloads");

        auto owned = std::make_unique<FakeDownloadableFiles>();
        library = owned.get();
        library->folders["noise"] = downloads.getChildFile ("noise").getFullPathName();
        library->folders["reverb"] = downloads.getChildFile ("reverb").getFullPathName();
        core.provider.addService (ServiceDomain::shared, std::move (owned));
        core.provider.addService (ServiceDomain::shared, std::make_unique<StreamCryptFactory>());
    }

    void makeContext()
    {
        context = std::make_unique<KestrelonContext> (
            core.provider,
            KestrelonContext::Locations{ base.getChildFile ("data"), base.getChildFile ("Brellinox") });
    }

    void TearDown() override
    {
        context.reset();
        core.workerHandler->stopAllWorkers (2000, 2000);
        base.deleteRecursively();
    }

    static KestrelonContext::StateView viewOf (ContentDocument& document)
    {
        KestrelonContext::StateView view;
        view.modules[TimeFlexerId] = &document.time;
        view.modules[ReverbFlexerId] = &document.reverb;
        view.modules[NoiseFlexerId] = &document.noise;
        return view;
    }

    /** Runs the message loop until `done` holds, within a bound only a hang reaches. */
    template <typename F>
    static bool waitFor (F done)
    {
        return TestSupport::runMessageLoopUntil (done);
    }
};
} // namespace ContentTest
