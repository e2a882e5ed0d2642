#include "FactoryPresetMaterials.h"
#include "FactorySoundHomes.h"
#include "LibraryTestSupport.h"
#include "state/StateModelUpdateFactory.h"
#include "support/MessageLoop.h"
#include "support/engine/ProductTestInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

// A preset switch while the transport plays, as a musician makes it: a host restoring a document from its own thread
// (the message thread free, or busy so that the restore waits for the next tick), from its message thread, or the
// browser's arrow loading the next factory preset, while the host's audio thread plays small blocks in real time.
// Across the switch the output neither drops to exact silence nor steps harder than either preset steps on the same
// material.
namespace PresetSwitchDetail
{
using FactoryPresetMaterials::Material;

constexpr double rate = 48000.0;
/** Where the switch is asked for, and how long the run plays: long enough for the checked spans after a restore that
    a loaded machine makes slow to return. */
constexpr int switchAt = (int) (1.6 * rate);
constexpr int runLength = (int) (4.0 * rate);
/** The new document is heard within this long of the restore's return. */
constexpr int heardWithin = (int) (0.1 * rate);
/** The span around the switch that is checked, and the spans before and after it that give each preset's own steps
    and silences on the same material. */
constexpr int windowBefore = (int) (0.25 * rate);
constexpr int windowAfter = (int) (0.75 * rate);
constexpr int referenceLength = (int) (0.75 * rate);

enum class Road
{
    hostThread,      ///< setStateInformation from a host thread, the message thread free
    hostThreadBusy,  ///< the same while the message thread is busy: the restore waits for the next tick
    messageThread,   ///< setStateInformation on the message thread
    browserArrow     ///< the preset browser loading the next preset through the preset manager
};

const char* nameOf (Road road)
{
    constexpr const char* names[] = { "host thread", "host thread, message thread busy", "message thread", "browser arrow" };
    return names[static_cast<int> (road)];
}

enum class Input
{
    sine,
    sawLead,
    noiseBursts,
    denseMix
};

/** Noise bursts of 120 ms at -10 dBFS, 80 ms apart, over a floor 70 dB down. */
const juce::AudioBuffer<float>& noiseBursts()
{
    static const juce::AudioBuffer<float> made = []
    {
        juce::AudioBuffer<float> buffer (2, runLength);
        juce::Random random (4711);
        const int burst = (int) (0.12 * rate);
        const int period = (int) (0.2 * rate);
        for (int i = 0; i < runLength; ++i)
        {
            const float level = i % period < burst ? 0.32f : 0.00032f;
            for (int channel = 0; channel < 2; ++channel)
                buffer.setSample (channel, i, level * (2.0f * random.nextFloat() - 1.0f));
        }
        return buffer;
    }();
    return made;
}

const juce::AudioBuffer<float>& inputOf (Input input)
{
    switch (input)
    {
        case Input::sine:
            return FactoryPresetMaterials::materialAt (Material::sine, rate);
        case Input::sawLead:
            return FactoryPresetMaterials::materialAt (Material::lead, rate);
        case Input::noiseBursts:
            return noiseBursts();
        case Input::denseMix:
            return FactoryPresetMaterials::materialAt (Material::dense, rate);
    }
    return noiseBursts();
}

const char* nameOf (Input input)
{
    constexpr const char* names[] = { "sine", "saw lead", "noise bursts", "dense mix" };
    return names[static_cast<int> (input)];
}

struct SwitchCase
{
    const char* from;
    const char* to;
    Road road;
    Input input;
    int block;
};

std::ostream& operator<< (std::ostream& stream, const SwitchCase& c)
{
    return stream << c.from << " to " << c.to << " (" << nameOf (c.road) << ", " << nameOf (c.input) << ", blocks of "
                  << c.block << ")";
}

/** The largest sample step of either channel in [start, end). */
float largestStep (const juce::AudioBuffer<float>& output, int start, int end)
{
    float largest = 0.0f;
    for (int channel = 0; channel < output.getNumChannels(); ++channel)
    {
        const auto* samples = output.getReadPointer (channel);
        for (int i = std::max (1, start); i < end; ++i)
            largest = std::max (largest, std::abs (samples[i] - samples[i - 1]));
    }
    return largest;
}

/** The longest run of samples in [start, end) at exactly zero in both channels. */
int longestSilence (const juce::AudioBuffer<float>& output, int start, int end)
{
    int longest = 0, run = 0;
    for (int i = start; i < end; ++i)
    {
        bool silent = true;
        for (int channel = 0; channel < output.getNumChannels(); ++channel)
            silent = silent && output.getSample (channel, i) == 0.0f;
        run = silent ? run + 1 : 0;
        longest = std::max (longest, run);
    }
    return longest;
}

/** The document a host saved with the factory preset of that name loaded. */
juce::MemoryBlock hostDocumentOf (ProductTestInstance& instance, const juce::String& name)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (loadFactoryPreset (instance, name)) << name;
    TestSupport::runMessageLoopUntil ([&] { return ! instance.processor->isRestartingModules(); }, 2000);
    instance.processor->getStateInformation (bytes);
    return bytes;
}

/** The browser's arrow: the preset chooser hands the hash of the row it stepped to to the view state's load call. */
bool stepTheBrowserTo (ProductTestInstance& instance, const juce::String& name)
{
    auto& manager = *instance.processor->getServiceProvider().getService<PresetManager> (ServiceDomain::shared);
    const auto rows = RowsCollector<Preset>::collect (manager.getDatabaseController().getPresets(),
                                                      DatabaseBasicFilterFactory::noFilter(),
                                                      0,
                                                      1000);
    auto& view = manager.getPresetViewState();
    if (! rows.hasValue() || ! view.loadPresetCallback)
        return false;
    for (const auto& row : rows.getValue())
        if (row.name == name && (row.author == "Brellinox" || name == "Init"))
        {
            view.loadPresetCallback (row.hash, PackFilter{});
            return manager.getCurrentPresetHash().getValue() == row.hash;
        }
    return false;
}

/** The generation of the document the audio side plays: it moves on with every restore the audio side takes. */
int audioGeneration (ProductTestInstance& instance)
{
    auto* context = instance.processor->getServiceProvider().findService<StateModelUpdateFactoryContext> (
        ServiceDomain::audio);
    return context != nullptr ? context->getGeneration() : 0;
}

struct SwitchRun
{
    juce::AudioBuffer<float> output{ 2, runLength };
    /** The first sample of the block in which the audio side played the new document; -1: it never did. */
    int switchedAt = -1;
    /** The samples played when the restore (or the browser's step) returned. */
    int returnedAt = -1;
};

/** Plays the input in real time on a thread of its own while the switch is made on its road. */
SwitchRun playAcrossTheSwitch (ProductTestInstance& instance, const SwitchCase& c)
{
    const juce::MemoryBlock target = c.road == Road::browserArrow ? juce::MemoryBlock() : hostDocumentOf (instance, c.to);
    EXPECT_TRUE (loadFactoryPreset (instance, c.from)) << c.from;
    EXPECT_TRUE (waitForSoundsOnTheAudioSide (instance));

    PlayingTransport transport;
    instance.processor->setPlayHead (&transport);
    const juce::ScopeGuard detach{ [&] { instance.processor->setPlayHead (nullptr); } };
    instance.processor->reset();

    SwitchRun run;
    const auto& input = inputOf (c.input);
    std::atomic<int> played{ 0 };
    std::atomic<int> switchedAt{ -1 };
    const int before = audioGeneration (instance);
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> block (2, c.block);
            juce::MidiBuffer midi;
            const auto start = std::chrono::steady_clock::now();
            for (int offset = 0; offset + c.block <= runLength; offset += c.block)
            {
                // A host's device calls at the pace of the samples.
                std::this_thread::sleep_until (start + std::chrono::microseconds ((juce::int64) (offset * 1.0e6 / rate)));
                for (int channel = 0; channel < 2; ++channel)
                    block.copyFrom (channel, 0, input, channel, offset, c.block);
                midi.clear();
                transport.samples = offset;
                instance.processor->processBlock (block, midi);
                for (int channel = 0; channel < 2; ++channel)
                    run.output.copyFrom (channel, offset, block, channel, 0, c.block);
                if (switchedAt.load() < 0 && audioGeneration (instance) != before)
                    switchedAt = offset;
                played = offset + c.block;
            }
            played = runLength;
        });

    TestSupport::runMessageLoopUntil ([&] { return played.load() >= switchAt; });
    std::thread host;
    std::atomic<int> returnedAt{ -1 };
    const auto restore = [&]
    {
        instance.processor->setStateInformation (target.getData(), (int) target.getSize());
        returnedAt = played.load();
    };
    switch (c.road)
    {
        case Road::hostThread:
            host = std::thread (restore);
            break;
        case Road::hostThreadBusy:
            host = std::thread (restore);
            std::this_thread::sleep_for (std::chrono::milliseconds (60));
            break;
        case Road::messageThread:
            restore();
            break;
        case Road::browserArrow:
            EXPECT_TRUE (stepTheBrowserTo (instance, c.to)) << c.to;
            returnedAt = played.load();
            break;
    }
    TestSupport::runMessageLoopUntil ([&] { return played.load() >= runLength; });
    if (host.joinable())
        host.join();
    audio.join();
    run.switchedAt = switchedAt.load();
    run.returnedAt = returnedAt.load();
    return run;
}
} // namespace PresetSwitchDetail

using namespace PresetSwitchDetail;

class PresetSwitchWhilePlaying : public ::testing::TestWithParam<SwitchCase>
{
};

TEST_P (PresetSwitchWhilePlaying, NeitherFallsSilentNorStepsHarderThanEitherPreset)
{
    const auto& c = GetParam();
    const UserHome home (FactorySoundHomes::withSounds());
    ProductTestInstance instance ({}, rate, c.block);
    const auto run = playAcrossTheSwitch (instance, c);
    ASSERT_GE (run.switchedAt, switchAt) << c << ": the audio side never took the new document";
    EXPECT_LE (run.switchedAt, std::max (run.returnedAt, switchAt) + heardWithin)
        << c << ": the new document was heard later than 100 ms after the restore returned";
    ASSERT_LT (run.switchedAt + windowAfter + referenceLength, runLength) << c << ": the restore returned too late";

    const int windowStart = run.switchedAt - windowBefore;
    const int windowEnd = run.switchedAt + windowAfter;
    const auto& out = run.output;
    const float ownStep = std::max (largestStep (out, windowStart - referenceLength, windowStart),
                                    largestStep (out, windowEnd, windowEnd + referenceLength));
    const int ownSilence = std::max (longestSilence (out, windowStart - referenceLength, windowStart),
                                     longestSilence (out, windowEnd, windowEnd + referenceLength));
    EXPECT_GT (ownStep, 0.0f) << c;
    EXPECT_LE (largestStep (out, windowStart, windowEnd), 4.0f * ownStep) << c;
    EXPECT_LE (longestSilence (out, windowStart, windowEnd), std::max (ownSilence, 1)) << c;
}

INSTANTIATE_TEST_SUITE_P (
    FactoryPresets,
    PresetSwitchWhilePlaying,
    ::testing::Values (SwitchCase{ "Echo Throws", "Space Echo", Road::hostThread, Input::sine, 64 },
                       SwitchCase{ "Scratch", "Breakdown", Road::hostThreadBusy, Input::sawLead, 32 },
                       SwitchCase{ "Backspin", "Dub Repeats", Road::messageThread, Input::denseMix, 64 },
                       SwitchCase{ "Dub Repeats", "Repeater", Road::browserArrow, Input::noiseBursts, 32 },
                       SwitchCase{ "Space Echo", "Space Echo", Road::hostThread, Input::sawLead, 64 },
                       SwitchCase{ "Breakdown", "Scratch", Road::browserArrow, Input::sine, 64 },
                       SwitchCase{ "Filter Sweep", "Wah Rhythm", Road::hostThreadBusy, Input::denseMix, 64 },
                       SwitchCase{ "Space Echo", "Init", Road::messageThread, Input::noiseBursts, 32 },
                       SwitchCase{ "Space Echo", "Echo Throws", Road::browserArrow, Input::sawLead, 32 },
                       SwitchCase{ "Drive Hits", "Drive Rhythm", Road::hostThread, Input::noiseBursts, 32 },
                       SwitchCase{ "Swelling Hall", "Deep Space", Road::browserArrow, Input::denseMix, 64 }));
