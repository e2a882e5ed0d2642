// Hosts the built bundles the way hosts really call them: preparation, release and state calls from the host's own
// thread while other threads write parameters and process blocks, next to the plug-in's own message thread.

#include "PluginLoader.h"
#include "support/BuiltPlugins.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

namespace
{
enum class HostFormat
{
    vst3,
    lv2
};

constexpr double stressSampleRate = 48000.0;
constexpr int stressBlockSize = 32;
constexpr int masterMixIndex = 3;

/** A loaded and prepared instance that has processed one block (an LV2 instance lists its parameters only then). */
PluginLoader::Instance loadStressPlugin (HostFormat format)
{
    juce::String error;
    auto plugin =
        PluginLoader::load (format == HostFormat::vst3 ? BuiltPlugins::getVst3Bundle() : BuiltPlugins::getLv2Bundle(),
                            stressSampleRate,
                            stressBlockSize,
                            error);
    EXPECT_NE (plugin, nullptr) << error;
    if (plugin != nullptr)
    {
        plugin->prepareToPlay (stressSampleRate, stressBlockSize);
        juce::AudioBuffer<float> silence (2, stressBlockSize);
        silence.clear();
        PluginLoader::process (*plugin, silence, stressBlockSize);
    }
    return plugin;
}

/** The plug-in's own parameters as the host lists them (JUCE's LV2 host puts the enable control first). */
juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& plugin, HostFormat format)
{
    juce::Array<juce::AudioProcessorParameter*> result;
    const auto& all = plugin.getParameters();
    for (int i = format == HostFormat::lv2 ? 1 : 0; i < all.size(); ++i)
        result.add (all[i]);
    return result;
}

/** Whether two host values stand for the same value of the parameter (the same step of a stepped one). */
bool sameHostValue (const juce::AudioProcessorParameter& parameter, float a, float b)
{
    if (parameter.isDiscrete())
    {
        const auto last = (float) juce::jmax (1, parameter.getNumSteps() - 1);
        return (int) (a * last + 0.5f) == (int) (b * last + 0.5f);
    }
    return std::abs (a - b) < 1.0e-5f;
}

/** Writes that the checks can predict: switches named "Link" would tie values together, so they are left alone. */
bool isWrittenByStress (const juce::AudioProcessorParameter& parameter)
{
    const auto name = parameter.getName (128);
    return ! name.containsIgnoreCase ("link");
}

/** Values the state itself ties to others once the audio side has applied them: the LFO timing members of a section
    whose bands are linked (the default) are copied across its bands, and an LFO's wave button follows the wave it
    selects. A document keeps what the state made of the writes, not each write. */
bool isTiedByTheState (const juce::AudioProcessorParameter& parameter)
{
    const auto name = parameter.getName (128);
    for (const auto* suffix : { " Length", " Speed", " Timing Mode", " Wave" })
        if (name.endsWith (suffix))
            return true;
    return false;
}

/** An LFO timing value of a section's low or high band: while the section is linked (the default), the state takes
    no host write of it (it copies the middle band's value) and the parameter reports nothing to the host. */
bool isOuterBandLinkedValue (const juce::AudioProcessorParameter& parameter)
{
    const auto name = parameter.getName (128);
    if (! name.contains (" Low ") && ! name.contains (" High "))
        return false;
    for (const auto* suffix : { " Length", " Speed", " Timing Mode" })
        if (name.endsWith (suffix))
            return true;
    return false;
}

bool isPlaceholder (const juce::AudioProcessorParameter& parameter)
{
    return parameter.getName (64) == "X (Reserved)";
}

juce::AudioBuffer<float> makeStressSignal (std::mt19937& random)
{
    std::uniform_real_distribution<float> sample (-0.5f, 0.5f);
    juce::AudioBuffer<float> signal (2, stressBlockSize);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < stressBlockSize; ++i)
            signal.setSample (channel, i, sample (random));
    return signal;
}

/** The host's thread waits while running its own message loop, as a host's UI thread does. */
void hostWait (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Lets every thread of the plug-in settle as a playing host does: blocks keep coming while the host's message loop
    turns. The plug-in's message thread ticks every 50 ms; its ticks carry the audio side's replies over, and a restore
    that its own message thread did not take within the restore's wait is handed over at such a tick. JUCE's LV2
    client tells its host the values only inside a block, so blocks run through the whole wait, not only before it.
    Runs at least eight blocks and 400 ms, then until `settled` holds (at most `TestSupport::generousWaitMs`). */
void settle (juce::AudioPluginInstance& plugin, const std::function<bool()>& settled = {})
{
    std::mt19937 random (7);
    const auto start = juce::Time::getMillisecondCounter();
    for (int blocks = 1;; ++blocks)
    {
        auto block = makeStressSignal (random);
        PluginLoader::process (plugin, block, stressBlockSize);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        const auto elapsed = juce::Time::getMillisecondCounter() - start;
        if (blocks >= 8 && elapsed >= 400 && (! settled || settled()))
            return;
        if (elapsed >= (juce::uint32) TestSupport::generousWaitMs)
            return;
    }
}

/** An LV2 host hands parameter writes to the plug-in only with the next block; a VST3 host also through the
    controller, which it updates before every state call. */
void deliverWritesOverLv2 (juce::AudioPluginInstance& plugin, HostFormat format)
{
    if (format != HostFormat::lv2)
        return;
    juce::AudioBuffer<float> silence (2, stressBlockSize);
    silence.clear();
    PluginLoader::process (plugin, silence, stressBlockSize);
}

/** Every parameter's host value, in list order. */
std::vector<float> hostValues (const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    std::vector<float> values;
    for (auto* parameter : parameters)
        values.push_back (parameter->getValue());
    return values;
}

/** A thread of the stress scenario that runs until told to stop. A subclass starts it last in its constructor and
    stops it first in its destructor. */
class StressThread
{
public:
    virtual ~StressThread() = default;

    /** Lets the thread finish its minimum work, then joins it. */
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

protected:
    void start()
    {
        m_thread = std::thread ([this] { run(); });
    }
    bool isStopping() const noexcept { return m_stop.load(); }
    virtual void run() = 0;

private:
    std::atomic<bool> m_stop{ false };
    std::thread m_thread;
};

/** Runs a thread that writes every written parameter, round after round in a shuffled order with random values, until
    told to stop, and remembers the last value it wrote to each. */
class ParameterWriter final : public StressThread
{
public:
    ParameterWriter (const juce::Array<juce::AudioProcessorParameter*>& parameters, unsigned seed, int minimumRounds)
        : m_parameters (parameters)
        , m_lastWritten ((size_t) parameters.size(), -1.0f)
        , m_lastWriteNumbers ((size_t) parameters.size(), -1)
        , m_random (seed)
        , m_minimumRounds (minimumRounds)
    {
        for (int i = 0; i < parameters.size(); ++i)
            if (i != masterMixIndex && isWrittenByStress (*parameters[i]))
                m_order.push_back (i);
        start();
    }

    ~ParameterWriter() override { stop(); }

    /** Holds the writes back while it lives. */
    std::unique_lock<std::mutex> pause() { return std::unique_lock<std::mutex> (m_gate); }

    int getRounds() const noexcept { return m_rounds.load(); }
    /** How many writes were made so far; each write's number is the count before it. */
    int getWriteCount() const noexcept { return m_writes.load(); }
    const std::vector<float>& getLastWritten() const noexcept { return m_lastWritten; }
    /** The number of the last write to each parameter (-1: never written). Once stopped. */
    const std::vector<int>& getLastWriteNumbers() const noexcept { return m_lastWriteNumbers; }

private:
    void run() override
    {
        std::uniform_real_distribution<float> value (0.0f, 1.0f);
        while (! isStopping() || m_rounds.load() < m_minimumRounds)
        {
            std::shuffle (m_order.begin(), m_order.end(), m_random);
            for (auto index : m_order)
            {
                const auto v = value (m_random);
                const std::lock_guard<std::mutex> gate (m_gate);
                m_parameters[index]->setValue (v);
                m_lastWritten[(size_t) index] = v;
                m_lastWriteNumbers[(size_t) index] = m_writes.load();
                ++m_writes;
            }
            ++m_rounds;
        }
    }

    juce::Array<juce::AudioProcessorParameter*> m_parameters;
    std::vector<int> m_order;
    std::vector<float> m_lastWritten;
    std::vector<int> m_lastWriteNumbers;
    std::mt19937 m_random;
    int m_minimumRounds;
    std::atomic<int> m_rounds{ 0 };
    std::atomic<int> m_writes{ 0 };
    std::mutex m_gate;
};

/** Runs a thread that processes blocks of 32 samples, writing "Master Mix" before each, until told to stop. */
class BlockProcessor final : public StressThread
{
public:
    /** `masterMix` null: blocks only. */
    BlockProcessor (juce::AudioPluginInstance& plugin,
                    juce::AudioProcessorParameter* masterMix,
                    unsigned seed,
                    int minimumBlocks)
        : m_plugin (plugin)
        , m_masterMix (masterMix)
        , m_random (seed)
        , m_minimumBlocks (minimumBlocks)
    {
        start();
    }

    ~BlockProcessor() override { stop(); }

    /** Waits until the thread has processed `count` more blocks (a generous bound keeps a stuck plug-in from hanging
        the test). */
    void waitForMoreBlocks (int count)
    {
        const auto target = m_blocks.load() + count;
        for (int i = 0; i < 20000 && m_blocks.load() < target; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    float getLastMasterMix() const noexcept { return m_lastMasterMix; }
    bool producedOnlyFiniteSamples() const noexcept { return m_finite; }

private:
    void run() override
    {
        std::uniform_real_distribution<float> value (0.0f, 1.0f);
        int blocks = 0;
        while (! isStopping() || blocks < m_minimumBlocks)
        {
            if (m_masterMix != nullptr)
            {
                m_lastMasterMix = value (m_random);
                m_masterMix->setValue (m_lastMasterMix);
            }
            auto block = makeStressSignal (m_random);
            PluginLoader::process (m_plugin, block, stressBlockSize);
            for (int channel = 0; channel < block.getNumChannels(); ++channel)
                for (int i = 0; i < block.getNumSamples(); ++i)
                    m_finite = m_finite && std::isfinite (block.getSample (channel, i));
            ++blocks;
            ++m_blocks;
        }
    }

    juce::AudioPluginInstance& m_plugin;
    juce::AudioProcessorParameter* m_masterMix;
    std::mt19937 m_random;
    int m_minimumBlocks;
    float m_lastMasterMix = 0.0f;
    bool m_finite = true;
    std::atomic<int> m_blocks{ 0 };
};

/** The indices whose host value differs from the expected one (negative expected values are not checked). */
std::vector<size_t> mismatchesOf (const juce::Array<juce::AudioProcessorParameter*>& parameters,
                                  const std::vector<float>& actual,
                                  const std::vector<float>& expected)
{
    std::vector<size_t> mismatches;
    for (size_t i = 0; i < expected.size() && i < actual.size(); ++i)
        if (expected[i] >= 0.0f && ! sameHostValue (*parameters[(int) i], actual[i], expected[i]))
            mismatches.push_back (i);
    return mismatches;
}

/** Compares host values with the expected ones (negative expected values are not checked). */
void expectHostValues (const juce::Array<juce::AudioProcessorParameter*>& parameters,
                       const std::vector<float>& actual,
                       const std::vector<float>& expected,
                       const char* what)
{
    ASSERT_EQ (actual.size(), (size_t) parameters.size()) << what;
    const auto mismatches = mismatchesOf (parameters, actual, expected);
    for (size_t n = 0; n < mismatches.size() && n < 5; ++n)
    {
        const auto i = mismatches[n];
        ADD_FAILURE() << what << ": parameter " << i << " \"" << parameters[(int) i]->getName (64) << "\" is "
                      << actual[i] << ", expected " << expected[i];
    }
    EXPECT_EQ (mismatches.size(), 0u) << what;
}

/** Settles while the host's values are not yet `expected` (negative values are not checked). */
void settleUntilTheHostShows (juce::AudioPluginInstance& plugin,
                              const juce::Array<juce::AudioProcessorParameter*>& parameters,
                              const std::vector<float>& expected)
{
    settle (plugin, [&] { return mismatchesOf (parameters, hostValues (parameters), expected).empty(); });
}

/** Loads the saved state into a fresh instance and returns its host values once it has settled and shows
    `restoredWhen` (negative values are not checked): those values say the restore has reached the host. */
std::vector<float>
valuesAfterRestoring (HostFormat format, const juce::MemoryBlock& saved, const std::vector<float>& restoredWhen)
{
    auto fresh = loadStressPlugin (format);
    if (fresh == nullptr)
        return {};
    fresh->setStateInformation (saved.getData(), (int) saved.getSize());
    const auto parameters = ownParameters (*fresh, format);
    settleUntilTheHostShows (*fresh, parameters, restoredWhen);
    return hostValues (parameters);
}

struct StressCase
{
    HostFormat format;
    unsigned seed;
};

class HostThreadStressTest : public ::testing::TestWithParam<StressCase>
{
};

std::string nameOfCase (const ::testing::TestParamInfo<StressCase>& info)
{
    return (info.param.format == HostFormat::vst3 ? "VST3_seed" : "LV2_seed") + std::to_string (info.param.seed);
}
} // namespace

// The host's thread prepares and releases while a second thread writes every parameter and a third processes
// blocks; afterwards the latest write of each parameter is what the host sees and what the state holds.
TEST_P (HostThreadStressTest, PrepareAndReleaseFromTheHostThreadWhileParametersAreWrittenAndBlocksRun)
{
    const auto [format, seed] = GetParam();
    auto plugin = loadStressPlugin (format);
    ASSERT_NE (plugin, nullptr);
    const auto parameters = ownParameters (*plugin, format);
    ASSERT_EQ (parameters.size(), 2956);

    std::mt19937 random (seed);
    ParameterWriter writer (parameters, seed, 3);
    float lastMasterMix = -1.0f;
    int writesBeforeLastRecreation = 0;
    for (int cycle = 0; cycle < 6; ++cycle)
    {
        {
            // JUCE's LV2 host re-creates the instance in prepareToPlay and restores its state into it; the plug-in
            // reports the restored values with its next block, and the host takes them over its own cache: a write
            // made meanwhile is lost in the host itself, so the writes wait until that block ran. Under VST3 they
            // go on.
            std::unique_lock<std::mutex> paused;
            if (format == HostFormat::lv2)
            {
                paused = writer.pause();
                writesBeforeLastRecreation = writer.getWriteCount();
            }
            // The plug-in's timer drains the audio side right after a release, while the host prepares again.
            plugin->releaseResources();
            hostWait (std::uniform_int_distribution<int> (0, 60) (random));
            plugin->prepareToPlay (stressSampleRate, stressBlockSize);
            plugin->reset();
            deliverWritesOverLv2 (*plugin, format);
        }

        BlockProcessor processor (*plugin, parameters[masterMixIndex], seed + (unsigned) cycle, 60);
        hostWait (std::uniform_int_distribution<int> (10, 80) (random));
        processor.stop();
        EXPECT_TRUE (processor.producedOnlyFiniteSamples());
        lastMasterMix = processor.getLastMasterMix();
    }
    writer.stop();
    EXPECT_GE (writer.getRounds(), 3);

    auto expected = writer.getLastWritten();
    expected[(size_t) masterMixIndex] = lastMasterMix;
    // The host keeps showing its own write of a linked outer band's value, which the plug-in neither takes nor
    // reports; but the LV2 host's re-created instance shows the host every restored value, these too. One last
    // written before the last re-creation therefore shows the state's value there, not the write (the writer need
    // not come round to it again before it stops: on a loaded machine a round can outlast the last cycle).
    if (format == HostFormat::lv2)
    {
        const auto& writeNumbers = writer.getLastWriteNumbers();
        for (size_t i = 0; i < expected.size(); ++i)
            if (isOuterBandLinkedValue (*parameters[(int) i]) && writeNumbers[i] < writesBeforeLastRecreation)
                expected[i] = -1.0f;
    }
    settleUntilTheHostShows (*plugin, parameters, expected);
    expectHostValues (parameters, hostValues (parameters), expected, "host values");

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 0u);
    // Placeholders are bound to no state value: only what the state holds comes back.
    for (size_t i = 0; i < expected.size(); ++i)
        if (isPlaceholder (*parameters[(int) i]) || isTiedByTheState (*parameters[(int) i]))
            expected[i] = -1.0f;
    expectHostValues (parameters, valuesAfterRestoring (format, saved, expected), expected, "restored state");
}

// The host's thread saves and restores documents while parameters are written and blocks are processed; the last
// document restored is the live state afterwards.
TEST_P (HostThreadStressTest, SaveAndRestoreFromTheHostThreadWhileParametersAreWrittenAndBlocksRun)
{
    const auto [format, seed] = GetParam();
    auto plugin = loadStressPlugin (format);
    ASSERT_NE (plugin, nullptr);
    const auto parameters = ownParameters (*plugin, format);
    ASSERT_EQ (parameters.size(), 2956);

    // The document restored last: the start-up state with every written parameter set to a random value.
    std::mt19937 random (seed);
    juce::MemoryBlock finalDocument;
    // The written values a restore of that document shows the host as they were written: they tell that the restore
    // has reached it.
    std::vector<float> restoredWhen ((size_t) parameters.size(), -1.0f);
    {
        auto source = loadStressPlugin (format);
        ASSERT_NE (source, nullptr);
        const auto sourceParameters = ownParameters (*source, format);
        for (int i = 0; i < sourceParameters.size(); ++i)
        {
            auto& parameter = *sourceParameters[i];
            if (! isWrittenByStress (parameter) || isPlaceholder (parameter))
                continue;
            const auto value = std::uniform_real_distribution<float> (0.0f, 1.0f) (random);
            parameter.setValue (value);
            if (! isTiedByTheState (parameter) && ! isOuterBandLinkedValue (parameter))
                restoredWhen[(size_t) i] = value;
        }
        settle (*source);
        source->getStateInformation (finalDocument);
        ASSERT_GT (finalDocument.getSize(), 0u);
    }
    // What a fresh instance shows once it has restored that document.
    auto documentValues = valuesAfterRestoring (format, finalDocument, restoredWhen);
    ASSERT_EQ (documentValues.size(), (size_t) parameters.size());
    for (int i = 0; i < parameters.size(); ++i)
        if (isPlaceholder (*parameters[i]))
            documentValues[(size_t) i] = -1.0f;

    {
        ParameterWriter writer (parameters, seed, 2);
        BlockProcessor processor (*plugin, nullptr, seed, 200);
        for (int round = 0; round < 6; ++round)
        {
            juce::MemoryBlock saved;
            plugin->getStateInformation (saved);
            ASSERT_GT (saved.getSize(), 0u);
            plugin->setStateInformation (saved.getData(), (int) saved.getSize());
            plugin->setStateInformation (finalDocument.getData(), (int) finalDocument.getSize());
            hostWait (std::uniform_int_distribution<int> (5, 50) (random));
        }
        writer.stop();
        // An LV2 host hands writes over only with its next block: once two more blocks ran, every write has reached
        // the plug-in. The restore comes after all of them, while blocks still run.
        processor.waitForMoreBlocks (2);
        plugin->setStateInformation (finalDocument.getData(), (int) finalDocument.getSize());
        processor.stop();
        EXPECT_TRUE (processor.producedOnlyFiniteSamples());
    }

    // A VST3 host reads every value back from the plug-in as part of a restore. JUCE's LV2 host keeps its own cache,
    // which it updates only from the values a block reports, and a report of an earlier restore can land in it after
    // a later one: there the host's cache is not the plug-in's value, and only the live state is compared.
    if (format == HostFormat::vst3)
    {
        settleUntilTheHostShows (*plugin, parameters, documentValues);
        expectHostValues (parameters, hostValues (parameters), documentValues, "host values after the last restore");
    }
    else
    {
        settle (*plugin);
    }

    juce::MemoryBlock live;
    plugin->getStateInformation (live);
    expectHostValues (parameters, valuesAfterRestoring (format, live, documentValues), documentValues, "live state");
}

INSTANTIATE_TEST_SUITE_P (FormatsAndSeeds,
                          HostThreadStressTest,
                          ::testing::Values (StressCase{ HostFormat::vst3, 1u },
                                             StressCase{ HostFormat::vst3, 2u },
                                             StressCase{ HostFormat::vst3, 3u },
                                             StressCase{ HostFormat::lv2, 1u },
                                             StressCase{ HostFormat::lv2, 2u },
                                             StressCase{ HostFormat::lv2, 3u }),
                          nameOfCase);

namespace
{
class HostStateRestoreTest : public ::testing::TestWithParam<HostFormat>
{
};
} // namespace

// Values A are set and saved, values B set, the saved state restored: every value is A again, also the writes of B
// that were still on their way to the state when the restore came.
TEST_P (HostStateRestoreTest, RestoreWinsOverEveryEarlierHostWrite)
{
    const auto format = GetParam();
    auto plugin = loadStressPlugin (format);
    ASSERT_NE (plugin, nullptr);
    const auto parameters = ownParameters (*plugin, format);
    ASSERT_EQ (parameters.size(), 2956);

    std::mt19937 random (11);
    std::uniform_real_distribution<float> value (0.0f, 1.0f);
    std::vector<float> a ((size_t) parameters.size(), -1.0f);
    for (int i = 0; i < parameters.size(); ++i)
        if (isWrittenByStress (*parameters[i]))
        {
            a[(size_t) i] = value (random);
            parameters[i]->setValue (a[(size_t) i]);
        }

    deliverWritesOverLv2 (*plugin, format);
    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);

    for (int i = 0; i < parameters.size(); ++i)
        if (isWrittenByStress (*parameters[i]))
            parameters[i]->setValue (value (random));
    deliverWritesOverLv2 (*plugin, format);

    plugin->setStateInformation (saved.getData(), (int) saved.getSize());
    for (size_t i = 0; i < a.size(); ++i)
        if (isPlaceholder (*parameters[(int) i]) || isTiedByTheState (*parameters[(int) i]))
            a[i] = -1.0f;
    // A VST3 host reads the values back from the controller as part of the restore; an LV2 host hears of them only
    // from the plug-in's next blocks.
    if (format == HostFormat::vst3)
        expectHostValues (parameters, hostValues (parameters), a, "right after the restore");

    settleUntilTheHostShows (*plugin, parameters, a);
    expectHostValues (parameters, hostValues (parameters), a, "once settled");
}

INSTANTIATE_TEST_SUITE_P (Formats,
                          HostStateRestoreTest,
                          ::testing::Values (HostFormat::vst3, HostFormat::lv2),
                          [] (const auto& formatInfo)
                          { return formatInfo.param == HostFormat::vst3 ? "VST3" : "LV2"; });
