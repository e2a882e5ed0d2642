#include "ContentTestSupport.h"

#include "dsp/FastConvolution.h"
#include "dsp/TransportInputs.h"
#include "engine/ThreadedImpulseResponseLoader.h"
#include "engine/ThreadedValueProvider.h"
#include "state/FloatState.h"
#include "state/IntBasedState.h"
#include "support/MessageLoop.h"
#include "support/core/CoreSharedServices.h"

#include <atomic>
#include <cmath>
#include <sys/stat.h>
#include <thread>
#include <utility>

using namespace ContentTest;

namespace
{
/** One loader over free-standing states, run without a worker: compute is called directly. */
struct LoaderBench
{
    juce::TemporaryFile scratch{ ".wav" };
    ServiceProvider services;
    SimpleStateModel<juce::String> file{ juce::String() };
    FloatState stretch{ 0.5f }, trimStart{ 0.0f }, fadeIn{ 0.0f }, decay{ 1.0f };
    BoolState gated{ false }, normalise{ false };
    TransferState<const SegmentedImpulseResponseStereo> target;
    int sourceKind = ImpulseResponseSource::user;
    /** What the loader reads: by default the scratch file as a source of `sourceKind`. */
    ThreadedImpulseResponseLoader::SourceFunction source;
    FloatState band{ 0.0f }; // stands for the band state, whose whole-state replacements the loader follows
    std::unique_ptr<ThreadedImpulseResponseLoader> loader;

    LoaderBench()
    {
        ThreadedImpulseResponseLoader::Parameters parameters{ &band,  &file,  &stretch,   &trimStart, &fadeIn,
                                                              &decay, &gated, &normalise, &target,    {} };
        source = [this] (const juce::String&)
        {
            ImpulseResponseSource made;
            made.kind = sourceKind;
            made.file = scratch.getFile();
            return made;
        };
        parameters.source = [this] (const juce::String& path) { return source (path); };
        loader = std::make_unique<ThreadedImpulseResponseLoader> (services, parameters);
    }

    ThreadedImpulseResponseLoaderOutput run (double hostRate,
                                             float stretchValue = 0.5f,
                                             bool gate = false,
                                             float decayValue = 1.0f,
                                             bool normaliseUser = false)
    {
        ThreadedImpulseResponseLoaderInput input;
        input.path = "x";
        input.sampleRateD = hostRate;
        input.sampleRate = (float) hostRate;
        input.stretch = stretchValue;
        input.gated = gate;
        input.decay = decayValue;
        input.normalise = normaliseUser;
        ThreadedImpulseResponseLoaderOutput output;
        loader->compute (output, input, std::nullopt);
        return output;
    }
};

std::vector<float> loaderRamp (int length)
{
    std::vector<float> values ((size_t) length);
    for (int i = 0; i < length; ++i)
        values[(size_t) i] = 0.5f * std::sin (0.01f * (float) i) + 0.25f;
    return values;
}

/** The bench's loader reads a short ramp, from the message thread. */
void readARampOnTheMessageThread (LoaderBench& bench)
{
    juce::MessageManager::getInstance();
    ASSERT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
    writeWav (bench.scratch.getFile(), { loaderRamp (600) }, 44100.0, 32);
    bench.file.set ("x");
}
} // namespace

TEST (ThreadedImpulseResponseLoader, PartitionSizeFollowsTheFileLength)
{
    const struct
    {
        int length, blockSize;
    } cases[] = { { 100000, 1024 }, { 10000, 512 }, { 2000000, 8192 }, { 65536, 512 }, { 131200, 2048 }, { 0, 512 } };
    for (const auto& c : cases)
        EXPECT_EQ (ThreadedImpulseResponseLoader::blockSizeFor (c.length), c.blockSize) << c.length;

    // A response resampled to many times its file's length gets partitions large enough for a convolution to hold
    // all of it (at most 512), up to the largest partition size.
    const struct
    {
        int raw, prepared, blockSize;
    } resampled[] = { { 100000, 100000, 1024 },
                      { 100000, 524288, 1024 },
                      { 100000, 524289, 2048 },
                      { 65536, 393216, 1024 },
                      { 2000000, 8000000, 8192 } };
    for (const auto& c : resampled)
        EXPECT_EQ (ThreadedImpulseResponseLoader::blockSizeFor (c.raw, c.prepared), c.blockSize)
            << c.raw << " prepared as " << c.prepared;
}

TEST (ThreadedImpulseResponseLoader, AStronglyResampledResponseIsBoundWhole)
{
    // A file at 8 kHz played at 48 kHz becomes six times as long: 393,216 samples, 768 partitions of 512. It is
    // prepared with partitions of 1,024 instead, and a convolution binds every one of them.
    LoaderBench bench;
    writeWav (bench.scratch.getFile(), { loaderRamp (65536) }, 8000.0, 16);
    const auto output = bench.run (48000.0);
    ASSERT_NE (output.response, nullptr);
    EXPECT_EQ (output.response->getBlockSize(), 1024);
    const int segments = output.response->getLeft().getNumSegments();
    EXPECT_GT (segments, 300);
    EXPECT_LE (segments, FastConvolution::maxPartitions);

    AudioNode root (bench.services);
    TransportInputs transport;
    transport.sampleRate = 48000.0;
    FastConvolution convolution (&root, transport, nullptr);
    convolution.setImpulseResponse (&output.response->getLeft());
    EXPECT_EQ (convolution.getSegmentCount(), segments);
}

TEST (ThreadedImpulseResponseLoader, LevelAndLengthFollowTheRates)
{
    LoaderBench bench;
    const auto samples = loaderRamp (4800);
    writeWav (bench.scratch.getFile(), { samples }, 48000.0, 32);

    // At the file's own rate: no resampling, scaled by 44,100 / 48,000; a mono file plays on both sides.
    auto same = bench.run (48000.0);
    ASSERT_NE (same.response, nullptr);
    const auto& sameSamples = same.response->getSamples();
    ASSERT_EQ (sameSamples.getNumSamples(), 4800);
    for (int i : { 0, 1, 1000, 4799 })
    {
        EXPECT_NEAR (sameSamples.getSample (0, i), samples[(size_t) i] * 0.91875f, 1e-6f) << i;
        EXPECT_EQ (sameSamples.getSample (1, i), sameSamples.getSample (0, i));
    }

    // At twice the rate: twice as long, scaled by 44,100 / 96,000, lagging two input samples (four output ones).
    auto twice = bench.run (96000.0);
    ASSERT_NE (twice.response, nullptr);
    const auto& twiceSamples = twice.response->getSamples();
    ASSERT_EQ (twiceSamples.getNumSamples(), 9600);
    const float scale = 44100.0f / 96000.0f;
    for (int i : { 100, 1001, 3000 })
        EXPECT_NEAR (twiceSamples.getSample (0, 2 * i + 4), samples[(size_t) i] * scale, 2e-5f) << i;
}

TEST (ThreadedImpulseResponseLoader, EveryResponseFollowsOneEnergyRuleAndIsOnlyEverAttenuated)
{
    // One file as each kind of source: the library's and the built-in responses are brought to unit energy as a
    // user's file is, whatever the user's switch (which only concerns the user's own files).
    LoaderBench bench;
    std::vector<float> loud (100, 0.0f);
    loud[10] = 2.0f; // a sum of squares of 4: scaled by 0.5
    writeWav (bench.scratch.getFile(), { loud }, 44100.0, 32);
    bench.source = [&bench] (const juce::String&)
    {
        ImpulseResponseSource source;
        source.kind = bench.sourceKind;
        if (bench.sourceKind == ImpulseResponseSource::ready)
            source.reader.reset (
                juce::WavAudioFormat().createReaderFor (bench.scratch.getFile().createInputStream().release(), true));
        else
            source.file = bench.scratch.getFile();
        return source;
    };
    const struct
    {
        int kind;
        bool userSwitch;
        float played;
    } cases[] = { { ImpulseResponseSource::user, true, 1.0f },       { ImpulseResponseSource::user, false, 2.0f },
                  { ImpulseResponseSource::downloaded, true, 1.0f }, { ImpulseResponseSource::downloaded, false, 1.0f },
                  { ImpulseResponseSource::ready, true, 1.0f },      { ImpulseResponseSource::ready, false, 1.0f } };
    for (const auto& c : cases)
    {
        bench.sourceKind = c.kind;
        const auto output = bench.run (44100.0, 0.5f, false, 1.0f, c.userSwitch);
        ASSERT_NE (output.response, nullptr) << c.kind;
        EXPECT_FLOAT_EQ (output.response->getSamples().getSample (0, 10), c.played)
            << "source kind " << c.kind << ", user switch " << c.userSwitch;
    }

    std::vector<float> quiet (100, 0.0f);
    quiet[3] = 0.5f;
    quiet[4] = -0.5f; // a sum of squares of 0.5: unchanged
    writeWav (bench.scratch.getFile(), { quiet }, 44100.0, 32);
    for (const int kind : { (int) ImpulseResponseSource::user, (int) ImpulseResponseSource::downloaded })
    {
        bench.sourceKind = kind;
        EXPECT_FLOAT_EQ (bench.run (44100.0, 0.5f, false, 1.0f, true).response->getSamples().getSample (0, 3), 0.5f)
            << kind;
    }
}

TEST (ThreadedImpulseResponseLoader, GatedResponsesLastTwoSeconds)
{
    LoaderBench bench;
    writeWav (bench.scratch.getFile(), { std::vector<float> (48000, 0.25f) }, 48000.0, 32);

    auto gated = bench.run (48000.0, 0.5f, true, 0.0f);
    ASSERT_NE (gated.response, nullptr);
    const auto& samples = gated.response->getSamples();
    ASSERT_EQ (samples.getNumSamples(), 96000);
    // With decay 0 the 0.2 s fade starts at once: (3 - 2E) E^2 from E = 1 down, then silence.
    const float level = 0.25f * 0.91875f;
    EXPECT_NEAR (samples.getSample (0, 0), level, 1e-6f);
    const double e = 1.0 - 4800.0 / 9600.0;
    EXPECT_NEAR (samples.getSample (0, 4800), level * (3.0 - 2.0 * e) * e * e, 1e-6);
    EXPECT_EQ (samples.getSample (0, 9600), 0.0f);
    EXPECT_EQ (samples.getSample (1, 60000), 0.0f);
}

TEST (ThreadedImpulseResponseLoader, NothingToLoadAndUnreadableFilesGiveNoResponse)
{
    LoaderBench bench;
    bench.sourceKind = ImpulseResponseSource::nothing;
    const auto none = bench.run (44100.0);
    EXPECT_EQ (none.response, nullptr);
    EXPECT_TRUE (none.error.isEmpty());

    bench.sourceKind = ImpulseResponseSource::user;
    ASSERT_TRUE (bench.scratch.getFile().replaceWithText ("RIFF, but not really a wave file at all"));
    const auto broken = bench.run (44100.0);
    EXPECT_EQ (broken.response, nullptr);
    EXPECT_EQ (broken.error, ThreadedImpulseResponseLoader::unreadableFileError);

    // A file cut short (1,000 bytes of a 16-bit file of 20,000 samples): its reader would give silence for the rest.
    writeWav (bench.scratch.getFile(), { loaderRamp (20000) }, 44100.0, 16);
    juce::MemoryBlock whole;
    ASSERT_TRUE (bench.scratch.getFile().loadFileAsData (whole));
    ASSERT_TRUE (bench.scratch.getFile().replaceWithData (whole.getData(), 1000));
    const auto cut = bench.run (44100.0);
    EXPECT_EQ (cut.response, nullptr);
    EXPECT_EQ (cut.error, ThreadedImpulseResponseLoader::unreadableFileError);

    ASSERT_TRUE (bench.scratch.getFile().deleteFile());
    EXPECT_EQ (bench.run (44100.0).response, nullptr);

    // A named pipe in its place is never opened: nobody writes to it, and opening it would wait for ever.
    ASSERT_EQ (::mkfifo (bench.scratch.getFile().getFullPathName().toRawUTF8(), 0600), 0);
    const auto pipe = bench.run (44100.0);
    EXPECT_EQ (pipe.response, nullptr);
    EXPECT_EQ (pipe.error, ThreadedImpulseResponseLoader::unreadableFileError);
}

TEST (ThreadedImpulseResponseLoader, AWholeStateReplacementKeepsTheResponseAndDropsStaleResults)
{
    LoaderBench bench;
    writeWav (bench.scratch.getFile(), { std::vector<float> (600, 0.25f) }, 44100.0, 32);
    bench.loader->init();

    auto first = bench.run (44100.0);
    ASSERT_NE (first.response, nullptr);
    bench.loader->handleOutput (first);
    EXPECT_EQ (bench.target.getValue(), first.response);

    // A document load replaces the band: the room plays on with the old response until the new one is prepared, and
    // a result prepared for the old state that arrives afterwards is dropped.
    const auto stale = bench.run (44100.0, 0.2f);
    ASSERT_NE (stale.response, nullptr);
    bench.band.notifyListeners (StateUpdateContext::make (StateUpdateContext::forced));
    EXPECT_EQ (bench.target.getValue(), first.response);
    bench.loader->handleOutput (stale);
    EXPECT_EQ (bench.target.getValue(), first.response);
}

// A host's restore or a preset load on the message side prepares the new document's response before it returns, so that
// the response travels to the audio side ahead of the document; a user's edit still leaves it to the worker.
TEST (ThreadedImpulseResponseLoader, AWholeStateReplacementOnTheMessageSidePreparesTheNewResponseBeforeItReturns)
{
    LoaderBench bench;
    ASSERT_NO_FATAL_FAILURE (readARampOnTheMessageThread (bench));
    // A worker whose thread never runs: only the replacement's own call can prepare a response.
    CoreSharedServices shared;
    ThreadedValueProvider worker (shared.provider, "ThreadedValueProvider");
    worker.addContext (*bench.loader);
    EXPECT_EQ (bench.target.getValue(), nullptr);
    EXPECT_TRUE (bench.loader->isLoading());

    bench.band.notifyListeners (StateUpdateContext::make (StateUpdateContext::forced));
    const auto replaced = bench.target.getValue();
    ASSERT_NE (replaced, nullptr);
    EXPECT_FALSE (bench.loader->isLoading());

    bench.stretch.set (0.2f);
    EXPECT_EQ (bench.target.getValue(), replaced);
    EXPECT_TRUE (bench.loader->isLoading());
    worker.removeContext (*bench.loader);
}

// A whole-state replacement assigns the band, then the module's normalising switch, each telling with the load's kind:
// the band's notice prepares the document's response, and the switch's prepares it again only where the document
// changes the switch. (The switch's notice started every band over: a host's restore on its own thread made each
// band's response and ringing twice before it returned, 100-450 ms for a room preset on two loaded cores.)
TEST (ThreadedImpulseResponseLoader, AReplacementThatKeepsTheNormalisingSwitchPreparesTheResponseOnce)
{
    for (const bool switchChanges : { false, true })
    {
        SCOPED_TRACE (switchChanges ? "the switch changes" : "the switch stays");
        LoaderBench bench;
        ASSERT_NO_FATAL_FAILURE (readARampOnTheMessageThread (bench));
        // A worker whose thread never runs: only the replacement's own calls prepare.
        CoreSharedServices shared;
        ThreadedValueProvider worker (shared.provider, "ThreadedValueProvider");
        worker.addContext (*bench.loader);
        int published = 0;
        const auto counter = bench.target.createFunctionListener ([&published] { ++published; });

        const auto load = StateUpdateContext::make (StateUpdateContext::forced);
        bench.band.notifyListeners (load);
        const auto fromTheBand = bench.target.getValue();
        ASSERT_NE (fromTheBand, nullptr);
        EXPECT_EQ (published, 1);
        if (switchChanges)
            bench.normalise.set (true, load);
        else
            bench.normalise.notifyListeners (load);

        EXPECT_EQ (published, switchChanges ? 2 : 1);
        EXPECT_EQ (bench.target.getValue() == fromTheBand, ! switchChanges);
        EXPECT_FALSE (bench.loader->isLoading());
        worker.removeContext (*bench.loader);
    }
}

namespace
{
/** Another loader as the worker sees it: its next preparation holds the worker's pass until it is released. */
class HeldPreparation : public ThreadedValueProvider::AbstractContext
{
public:
    /** Asks for a preparation and waits until the worker is inside it. */
    bool hold()
    {
        m_worker->request (
            [this]
            {
                m_pending = true;
                return true;
            });
        const auto end = juce::Time::getMillisecondCounter() + 30000;
        while (! entered)
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            else
                juce::Thread::sleep (1);
        return true;
    }

    void takeInput() override { m_working = std::exchange (m_pending, false); }

    void work() override
    {
        if (! std::exchange (m_working, false))
            return;
        entered = true;
        while (! release)
            juce::Thread::sleep (1);
    }

    std::atomic<bool> entered{ false }, release{ false };

private:
    bool m_pending = false, m_working = false;
};
} // namespace

// The same while the worker is busy with another loader's preparation as the replacement comes: the replacement waits
// for it and then prepares its own response before it returns. Left for the worker to take up as well, the request
// was taken there first when that preparation ended, and its response came later, off the message side (where a room
// that joins with the switch gets no ringing of what was playing).
TEST (ThreadedImpulseResponseLoader, AWholeStateReplacementOnTheMessageSideIsPreparedThereWhileTheWorkerIsBusy)
{
    LoaderBench bench;
    ASSERT_NO_FATAL_FAILURE (readARampOnTheMessageThread (bench));
    CoreSharedServices shared;
    ThreadedValueProvider worker (shared.provider, "ThreadedValueProvider");
    HeldPreparation other;
    worker.addContext (other);
    worker.addContext (*bench.loader);
    worker.start();
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return ! bench.loader->isLoading(); }));
    const auto first = bench.target.getValue();
    ASSERT_NE (first, nullptr);

    ASSERT_TRUE (other.hold());
    std::thread releaser (
        [&other]
        {
            juce::Thread::sleep (50);
            other.release = true;
        });
    bench.band.notifyListeners (StateUpdateContext::make (StateUpdateContext::forced));
    const auto replaced = bench.target.getValue();
    releaser.join();
    EXPECT_NE (replaced, nullptr);
    EXPECT_NE (replaced, first) << "the replacement's response is published before it returns";
    EXPECT_FALSE (bench.loader->isLoading());

    EXPECT_TRUE (worker.stop (30000));
    worker.removeContext (*bench.loader);
    worker.removeContext (other);
}

TEST (ThreadedImpulseResponseLoader, StretchingChangesTheLengthAndRestoresTheTone)
{
    // A steady level of 0.25 from a 44.1 kHz file at a 44.1 kHz host. Shortened (stretch 0): half as long, level
    // times 44,100 / 22,050 = 2, and the 160 Hz low shelf lifts the steady part by sqrt 2. Lengthened (stretch 1):
    // twice as long, level times 44,100 / 88,200 = 0.5, and the high shelf leaves the steady part alone.
    LoaderBench bench;
    writeWav (bench.scratch.getFile(), { std::vector<float> (4410, 0.25f) }, 44100.0, 32);

    const auto shortened = bench.run (44100.0, 0.0f);
    ASSERT_NE (shortened.response, nullptr);
    EXPECT_EQ (shortened.response->getSamples().getNumSamples(), 2205);
    EXPECT_NEAR (shortened.response->getSamples().getSample (0, 2000), 0.5f * std::sqrt (2.0f), 1e-4f);

    const auto lengthened = bench.run (44100.0, 1.0f);
    ASSERT_NE (lengthened.response, nullptr);
    EXPECT_EQ (lengthened.response->getSamples().getNumSamples(), 8820);
    EXPECT_NEAR (lengthened.response->getSamples().getSample (1, 8000), 0.125f, 1e-4f);
}

TEST (ThreadedImpulseResponseLoader, ShorterDecayFadesTheTailAfterAHold)
{
    // Two seconds of a steady level at 48 kHz: with decay 0.2 the response keeps its level through the hold
    // (at least 12 ms), then falls and is cut where the fade passes 2^-20; decay 1 leaves it whole.
    LoaderBench bench;
    writeWav (bench.scratch.getFile(), { std::vector<float> (96000, 0.25f) }, 48000.0, 32);
    const float level = 0.25f * 0.91875f;

    const auto whole = bench.run (48000.0, 0.5f, false, 1.0f);
    ASSERT_NE (whole.response, nullptr);
    EXPECT_EQ (whole.response->getLength(), 96000);

    const auto faded = bench.run (48000.0, 0.5f, false, 0.2f);
    ASSERT_NE (faded.response, nullptr);
    const auto& samples = faded.response->getSamples();
    const int length = faded.response->getLength();
    EXPECT_GT (length, 576);
    EXPECT_LT (length, 48000);
    EXPECT_FLOAT_EQ (samples.getSample (0, 500), level);
    float previous = level;
    for (int i = 1000; i < length; i += 1000)
    {
        EXPECT_LE (samples.getSample (0, i), previous) << i;
        previous = samples.getSample (0, i);
    }
    EXPECT_LT (previous, level);
    EXPECT_EQ (samples.getSample (1, length), 0.0f);
    EXPECT_EQ (samples.getSample (1, 95999), 0.0f);
}
