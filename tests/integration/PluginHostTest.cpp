// Loads the built bundles through JUCE's hosting classes, as a host would.

#include "PluginLoader.h"
#include "support/BuiltPlugins.h"
#include "support/MessageLoop.h"
#include "support/ScratchFolder.h"
#include "support/engine/ProductTestInstance.h"
#include "support/library/WaitingNotes.h"

#include "engine/KestrelonContext.h"
#include "model/AllFlexerStates.h"
#include "model/FlexerLfoState.h"
#include "model/FlexerSectionState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace
{
using BuiltPlugins::Format;

std::string nameOf (Format format)
{
    return format == Format::vst3 ? "VST3" : "LV2";
}

PluginLoader::Instance loadOrFail (Format format, double sampleRate, int blockSize)
{
    juce::String error;
    auto plugin = PluginLoader::load (BuiltPlugins::getBundle (format), sampleRate, blockSize, error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

/** A stereo test signal that no processing leaves exactly as it was by chance. */
juce::AudioBuffer<float> makeSignal (int length, double sampleRate)
{
    juce::AudioBuffer<float> signal (2, length);
    for (int i = 0; i < length; ++i)
    {
        const auto t = (double) i / sampleRate;
        signal.setSample (0, i, (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 440.0 * t)));
        signal.setSample (1, i, (float) (0.25 * std::sin (juce::MathConstants<double>::twoPi * 660.0 * t)));
    }
    return signal;
}

/** Waits as a playing host does, its blocks running while its message loop turns, until `done` holds (at most
    `TestSupport::generousWaitMs`); true when it held. JUCE's LV2 client tells its host values only inside a block,
    and a restore the plug-in's own message thread did not take within the restore's wait is applied at its next tick:
    a host that only turned its loop after its blocks would never hear of it. */
bool playUntil (juce::AudioPluginInstance& plugin, const std::function<bool()>& done)
{
    auto block = makeSignal (512, 48000.0);
    return TestSupport::runMessageLoopUntil (
        [&]
        {
            if (done())
                return true;
            PluginLoader::process (plugin, block, 512);
            return false;
        });
}

class PluginHostTest : public ::testing::TestWithParam<Format>
{
};
} // namespace

TEST_P (PluginHostTest, ReportsNameBusesAndParameters)
{
    auto plugin = loadOrFail (GetParam(), 48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (plugin->getName(), "Kestrelon 3");

    ASSERT_GE (plugin->getBusCount (true), 1);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (plugin->getBus (true, 0)->isEnabled());
    EXPECT_EQ (plugin->getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (plugin->getBus (false, 0)->isEnabled());

    if (GetParam() == Format::vst3)
    {
        // The LV2 build declares no sidechain: its wrapper cannot leave a disabled bus unconnected.
        ASSERT_EQ (plugin->getBusCount (true), 2);
        EXPECT_EQ (plugin->getBus (true, 1)->getName(), "Sidechain");
        EXPECT_FALSE (plugin->getBus (true, 1)->isEnabled());
    }

    // Exactly the fixed list, no parameter added by a wrapper. JUCE's LV2 host lists the plug-in's enable port
    // (lv2:enabled, which a bypassable LV2 plug-in has) first, as one more control named "Bypass".
    const auto& parameters = plugin->getParameters();
    const int first = GetParam() == Format::lv2 ? 1 : 0;
    ASSERT_EQ (parameters.size(), 2956 + first);
    EXPECT_EQ (parameters[first + 0]->getName (64), "X (Reserved)");
    EXPECT_EQ (parameters[first + 1]->getName (64), "X (Reserved)");
    EXPECT_EQ (parameters[first + 2]->getName (64), "Bypass");
    EXPECT_EQ (parameters[first + 3]->getName (64), "Master Mix");
    EXPECT_EQ (parameters[first + 15]->getName (64), "X (Reserved)");
    EXPECT_EQ (parameters[first + 16]->getName (64), "TimeFlexer On");
    EXPECT_EQ (parameters[first + 2955]->getName (64), "X (Reserved)");
}

// One instance per rate, prepared again for each block size as a host does when its buffer size changes: loading a
// bundle costs far more than the few blocks each set-up plays.
TEST_P (PluginHostTest, ProcessesOddBlockSizesAtEveryRate)
{
    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        auto plugin = loadOrFail (GetParam(), sampleRate, 1);
        ASSERT_NE (plugin, nullptr);
        for (const auto blockSize : { 1, 13, 512, 1300, 4096 })
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz, blocks of " << blockSize);
            plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
            plugin->prepareToPlay (sampleRate, blockSize);

            const auto length = blockSize * 3 + 7;
            auto audio = makeSignal (length, sampleRate);
            PluginLoader::process (*plugin, audio, blockSize);
            plugin->releaseResources();

            EXPECT_EQ (audio.getNumSamples(), length);
            for (int channel = 0; channel < audio.getNumChannels(); ++channel)
                for (int i = 0; i < length; ++i)
                    ASSERT_TRUE (std::isfinite (audio.getSample (channel, i)));
        }
    }
}

// The preparation tells the latency, so that the host compensates by it from its first block: JUCE's LV2 host reads
// it from the first block's latency port, its VST3 host from the wrapper's report on the message thread.
TEST_P (PluginHostTest, ReportsTheConstantBaseLatencyFromItsPreparation)
{
    auto plugin = loadOrFail (GetParam(), 48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);
    auto audio = makeSignal (512, 48000.0);
    PluginLoader::process (*plugin, audio, 512);
    TestSupport::runMessageLoopUntil ([&] { return plugin->getLatencySamples() == 16; });
    EXPECT_EQ (plugin->getLatencySamples(), 16);
}

TEST_P (PluginHostTest, StateRoundTripsThroughTheHost)
{
    auto first = loadOrFail (GetParam(), 48000.0, 512);
    ASSERT_NE (first, nullptr);
    first->prepareToPlay (48000.0, 512);
    const auto& firstParameters = first->getParameters();
    // The LV2 host lists its enable control first.
    ASSERT_EQ (firstParameters.size(), 2956 + (GetParam() == Format::lv2 ? 1 : 0));
    const auto offset = GetParam() == Format::lv2 ? 1 : 0;
    // Master Mix, then values spread over the module blocks; a host delivers them with the next block.
    const std::vector<std::pair<int, float>> written{ { 3, 0.25f },
                                                      { 16, 1.0f },
                                                      { 18, 0.75f },
                                                      { 125, 0.4f },
                                                      { 1148, 1.0f } };
    for (const auto& [index, value] : written)
        firstParameters[index + offset]->setValue (value);
    auto warmUp = makeSignal (512, 48000.0);
    PluginLoader::process (*first, warmUp, 512);
    // The message side hears the audio side's changes on its timer.
    playUntil (*first,
               [&]
               {
                   return std::all_of (
                       written.begin(),
                       written.end(),
                       [&] (const auto& entry) {
                           return std::abs (firstParameters[entry.first + offset]->getValue() - entry.second) <= 0.01f;
                       });
               });
    for (const auto& [index, value] : written)
        EXPECT_NEAR (firstParameters[index + offset]->getValue(), value, 0.01f)
            << firstParameters[index + offset]->getName (64);

    juce::MemoryBlock saved;
    first->getStateInformation (saved);

    auto second = loadOrFail (GetParam(), 48000.0, 512);
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    second->prepareToPlay (48000.0, 512);
    PluginLoader::process (*second, warmUp, 512);

    const auto& secondParameters = second->getParameters();
    ASSERT_EQ (firstParameters.size(), secondParameters.size());
    playUntil (*second,
               [&]
               {
                   for (int i = 0; i < firstParameters.size(); ++i)
                       if (std::abs (secondParameters[i]->getValue() - firstParameters[i]->getValue()) > 1e-6f)
                           return false;
                   return true;
               });
    for (int i = 0; i < firstParameters.size(); ++i)
        EXPECT_NEAR (secondParameters[i]->getValue(), firstParameters[i]->getValue(), 1e-6f) << i;
}

TEST_P (PluginHostTest, DeclaresItsMidiOutputAndTheMidiItSendsReachesTheHost)
{
    // The block's MIDI buffer carries what the plug-in sends, as the host's own notes pass through it: it reaches the
    // host only when the format declares a MIDI output.
    auto plugin = loadOrFail (GetParam(), 48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    EXPECT_TRUE (plugin->producesMidi());
    plugin->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (juce::jmax (2, plugin->getTotalNumInputChannels()), 512);
    int notes = 0;
    for (int block = 0; block < 4; ++block)
    {
        buffer.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 100);
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 300);
        plugin->processBlock (buffer, midi);
        for (const auto metadata : midi)
            if (metadata.getMessage().isNoteOn() && metadata.getMessage().getNoteNumber() == 60)
                ++notes;
    }
    EXPECT_EQ (notes, 4);
    plugin->releaseResources();
}

namespace
{
/** A document the product saves itself: the Volume module shown, its mid lane looping on audio triggers, and the
    audio trigger sending MIDI note `note`. */
juce::MemoryBlock saveDocumentWithAudioTriggerNotes (int note)
{
    ProductTestInstance product;
    auto& state = product.message();
    ProductTestInstance::showOnly (state, VolumeFlexerId);
    auto& lfo = state.volume.getBand (Defs::Band::mid)->getSection (0)->lfo;
    lfo.triggerMode.set (LfoTriggerMode::Loop);
    lfo.triggerSource.set (LfoTriggerSource::Audio);
    state.audioTriggering.midiOutNote.set (note + 1);
    juce::MemoryBlock saved;
    product.processor->getStateInformation (saved);
    return saved;
}

/** What a host stores for the instance when the plug-in's state is `document`: for the VST3 the component state
    that JUCE's host keeps, for the LV2 the instance's own saved state with the plug-in's state string in place. */
juce::MemoryBlock
hostStateCarrying (Format format, juce::AudioPluginInstance& plugin, const juce::MemoryBlock& document)
{
    juce::MemoryBlock hostState;
    if (format == Format::vst3)
    {
        juce::XmlElement state ("VST3PluginState");
        state.createNewChildElement ("IComponent")->addTextElement (document.toBase64Encoding());
        juce::AudioProcessor::copyXmlToBinary (state, hostState);
        return hostState;
    }

    // The LV2 state keeps the plug-in's state string under the plug-in's "StateString" key.
    plugin.getStateInformation (hostState);
    const auto text = hostState.toString();
    const auto key = text.indexOf ("StateString>");
    const auto open = key < 0 ? -1 : text.indexOfChar (key, '"');
    const auto close = open < 0 ? -1 : text.indexOfChar (open + 1, '"');
    EXPECT_GT (close, open) << text;
    if (close <= open)
        return {};
    const auto replaced = text.substring (0, open + 1) + document.toBase64Encoding() + text.substring (close);
    return juce::MemoryBlock (replaced.toRawUTF8(), replaced.getNumBytesAsUTF8());
}

/** A kick drum at 120 BPM: a falling 150 to 50 Hz sine decaying over 150 ms every half second. */
float kickSample (int index, double rate)
{
    const auto beat = static_cast<int> (0.5 * rate);
    const auto t = static_cast<double> (index % beat) / rate;
    const auto frequency = 50.0 + 100.0 * std::exp (-t / 0.03);
    return static_cast<float> (0.9 * std::exp (-t / 0.05)
                               * std::sin (juce::MathConstants<double>::twoPi * frequency * t));
}
} // namespace

TEST_P (PluginHostTest, RestoresASavedAudioTriggerAndItsNotesReachTheHost)
{
    // The audio trigger's own notes, not the host's passing through: the host sends no MIDI at all.
    constexpr int note = 60;
    const auto document = saveDocumentWithAudioTriggerNotes (note);
    ASSERT_GT (document.getSize(), 0u);

    auto plugin = loadOrFail (GetParam(), 48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    const auto hostState = hostStateCarrying (GetParam(), *plugin, document);
    ASSERT_GT (hostState.getSize(), 0u);
    plugin->setStateInformation (hostState.getData(), static_cast<int> (hostState.getSize()));
    plugin->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (juce::jmax (2, plugin->getTotalNumInputChannels()), 512);
    int notes = 0, otherMessages = 0, silentNotes = 0;
    for (int block = 0, index = 0; block < 4 * 94; ++block) // four seconds, eight kicks
    {
        buffer.clear();
        for (int i = 0; i < 512; ++i, ++index)
            for (int channel = 0; channel < 2; ++channel)
                buffer.setSample (channel, i, kickSample (index, 48000.0));
        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);
        for (const auto metadata : midi)
        {
            const auto message = metadata.getMessage();
            if (message.isNoteOn() && message.getNoteNumber() == note)
                ++notes;
            else if (! message.isNoteOff() || message.getNoteNumber() != note)
                ++otherMessages;
        }
        // The state the wrapper restored reaches the audio side through the message thread.
        if (block == 0)
            TestSupport::runMessageLoopUntil ([] { return false; }, 50);
    }
    plugin->releaseResources();

    // A kick every half second for four seconds: one note each, the first perhaps missed while the restore settles.
    EXPECT_GE (notes, 7);
    EXPECT_LE (notes, 8);
    EXPECT_EQ (otherMessages, 0);

    // Without the document the same kicks send nothing.
    auto plain = loadOrFail (GetParam(), 48000.0, 512);
    ASSERT_NE (plain, nullptr);
    plain->prepareToPlay (48000.0, 512);
    for (int block = 0, index = 0; block < 94; ++block)
    {
        for (int i = 0; i < 512; ++i, ++index)
            for (int channel = 0; channel < 2; ++channel)
                buffer.setSample (channel, i, kickSample (index, 48000.0));
        juce::MidiBuffer midi;
        plain->processBlock (buffer, midi);
        silentNotes += midi.getNumEvents();
    }
    EXPECT_EQ (silentNotes, 0);
}

// A host scans the plug-in or loads a project, building it on a thread that is not the plug-in's own message thread,
// while another process holds the library (another instance's sync) and five writes an earlier instance made wait as
// notes: the load waits one short wait for the library, not a statement's budget per note, and no note is lost; once
// the library is free, an instance lands every one of them.
TEST_P (PluginHostTest, LoadsBesideAHeldLibraryWithNotesWaitingAtOnceAndTheNotesLandLater)
{
    // A home of the test's own: the plug-in's data folder is below it (JUCE reads the configuration folder as
    // "~/.config"), and the in-process instances that leave the notes use the same one.
    const TestSupport::ScratchFolder scratch;
    const auto before = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    ::setenv ("HOME", scratch.folder.getFullPathName().toRawUTF8(), 1);
    KestrelonContext::setApplicationDataFolder (scratch.folder.getChildFile (".config"));
    const juce::ScopeGuard restore{ [&]
                                    {
                                        KestrelonContext::setApplicationDataFolder ({});
                                        if (before.isNotEmpty())
                                            ::setenv ("HOME", before.toRawUTF8(), 1);
                                        else
                                            ::unsetenv ("HOME");
                                    } };
    TestSupport::WaitingNotes waiting (KestrelonContext::getProductDataFolder(), 1700000000041);
    ASSERT_EQ (waiting.notes().size(), 5);

    // A probe: loaded, asked whether it has an editor, unloaded.
    bool loaded = false;
    const auto probeMs = TestSupport::millisecondsOf (
        [&]
        {
            auto probe = loadOrFail (GetParam(), 48000.0, 512);
            loaded = probe != nullptr && probe->hasEditor();
        });
    ASSERT_TRUE (loaded);
    std::printf ("a %s probe beside a held library with five notes took %.0f ms\n",
                 nameOf (GetParam()).c_str(),
                 probeMs);
    // Each note waiting a statement's budget took 41 s for the VST3 and 23 s for the LV2.
    EXPECT_LT (probeMs, TestSupport::faultSeparatingBoundMs (5 * Database::statementBudgetMilliseconds));
    EXPECT_EQ (waiting.notes().size(), 5) << "a note was lost";

    waiting.other->release();
    auto plugin = loadOrFail (GetParam(), 48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    EXPECT_TRUE (TestSupport::runMessageLoopUntil ([&] { return waiting.notes().isEmpty(); }));
    EXPECT_TRUE (waiting.unlanded().isEmpty()) << waiting.unlanded().joinIntoString (", ");
}

INSTANTIATE_TEST_SUITE_P (Formats,
                          PluginHostTest,
                          ::testing::Values (Format::vst3, Format::lv2),
                          [] (const auto& testInfo) { return nameOf (testInfo.param); });

TEST (PluginLoaderLv2, TheBundlesManifestNamesThePluginToLoad)
{
    EXPECT_EQ (PluginLoader::findLv2PluginUri (BuiltPlugins::getLv2Bundle()),
               "https://brellinox.com/plugins/kestrelon3");

    // A manifest that declares other subjects before its plug-in, with tabs and line breaks between the parts.
    const juce::TemporaryFile folder;
    const auto bundle = folder.getFile();
    ASSERT_TRUE (bundle.createDirectory());
    bundle.getChildFile ("manifest.ttl")
        .replaceWithText ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                          "<urn:example:ui>\n\ta ui:X11UI .\n"
                          "<urn:example:plugin>\n\ta\tlv2:Plugin ;\n\tlv2:binary <x.so> .\n");
    EXPECT_EQ (PluginLoader::findLv2PluginUri (bundle), "urn:example:plugin");
    bundle.getChildFile ("manifest.ttl").replaceWithText ("<urn:example:ui> a ui:X11UI .\n");
    EXPECT_EQ (PluginLoader::findLv2PluginUri (bundle), "");
    EXPECT_EQ (PluginLoader::findLv2PluginUri (bundle.getChildFile ("missing.lv2")), "");
    bundle.deleteRecursively();
}

// A validator's state check, in its order, over every automatable parameter but the bypass of the hosted VST3: the
// state is saved once; then, one parameter at a time, the parameter's value is read, a random one is written from the
// validator's own thread, the saved state is restored on the message thread, and the first value must come back.
// Every module's sections start with their bands linked, so the writes into a linked band (which the band itself
// does not report while it follows another) and the copies linking makes of them are among what a restore replaces.
TEST (PluginHostVst3, ARestoreOnTheMessageThreadBringsBackEveryValueAHostWroteJustBefore)
{
    auto plugin = loadOrFail (Format::vst3, 48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);

    std::vector<juce::AudioProcessorParameter*> automatable;
    for (auto* parameter : plugin->getParameters())
        if (parameter->isAutomatable() && parameter != plugin->getBypassParameter())
            automatable.push_back (parameter);
    ASSERT_EQ (automatable.size(), 874u) << "the bound parameters but the bypass";

    struct Miss
    {
        juce::String name;
        float expected, actual;
    };
    std::vector<Miss> misses;
    std::atomic<bool> done{ false };
    std::thread validator (
        [&]
        {
            juce::Random random (1234);
            for (auto* parameter : automatable)
            {
                const auto original = parameter->getValue();
                parameter->setValue (random.nextFloat());
                juce::WaitableEvent restored;
                juce::MessageManager::callAsync (
                    [&]
                    {
                        plugin->setStateInformation (saved.getData(), (int) saved.getSize());
                        restored.signal();
                    });
                restored.wait();
                const auto actual = parameter->getValue();
                if (std::abs (actual - original) > 0.1f)
                    misses.push_back ({ parameter->getName (64), original, actual });
            }
            done = true;
        });
    TestSupport::runMessageLoopUntil ([&] { return done.load(); }, 600000);
    validator.join();

    for (const auto& miss : misses)
        ADD_FAILURE() << miss.name << " not restored: " << miss.actual << " instead of " << miss.expected;
    EXPECT_TRUE (misses.empty()) << misses.size() << " of " << automatable.size() << " parameters";
}
