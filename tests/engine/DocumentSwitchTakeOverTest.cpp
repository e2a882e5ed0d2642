#include "model/FlexerCatalogue.h"
#include "state/StateModelUpdateFactory.h"
#include "state/ValueTreeCodec.h"
#include "support/engine/ProductTestInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

// A document switch while the host plays is taken over by the blocks at the output's dip, a share of the tree and of
// its waves a block: the audio side must end on the document (the newest, when another comes meanwhile), and the
// changes made after the switch must reach it after the switch, as they would behind a switch taken at once.
namespace DocumentSwitchTakeOverDetail
{
constexpr int switchBlock = 32;

/** A product instance playing a sine (never silent, so that every switch dips) in blocks of 32 at 48 kHz. */
struct SwitchPlayingInstance : ProductTestInstance
{
    SwitchPlayingInstance()
        : ProductTestInstance ({}, 48000.0, switchBlock)
    {
    }

    void play (int blocks = 1)
    {
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < switchBlock; ++i)
                for (int channel = 0; channel < 2; ++channel)
                    buffer.setSample (channel, i, 0.25f * std::sin (0.03f * (float) (counter + i)));
            counter += switchBlock;
            juce::MidiBuffer midi;
            processor->processBlock (buffer, midi);
        }
    }

    int generation (ServiceDomain domain) const
    {
        auto* context = processor->getServiceProvider().findService<StateModelUpdateFactoryContext> (domain);
        return context != nullptr ? context->getGeneration() : -1;
    }

    /** A host restore on the message thread, handed on to the audio side's queue by the message side's tick. */
    void restore (const juce::MemoryBlock& document)
    {
        processor->setStateInformation (document.getData(), (int) document.getSize());
        processor->timerCallback();
    }

    /** Plays until the audio side has taken every switch on its way; the blocks it took, or -1 past a second. */
    int playUntilTaken()
    {
        for (int blocks = 0; blocks < 1000; ++blocks)
        {
            if (generation (ServiceDomain::audio) == generation (ServiceDomain::message)
                && ! processor->isTakingSwitch())
                return blocks;
            play();
        }
        return -1;
    }

    juce::AudioBuffer<float> buffer{ 2, switchBlock };
};

/** A value each document sets apart, and the edit after a switch sets again. */
auto& marker (PluginState& state)
{
    return state.getFlexerState (VolumeFlexerId)->split.lowFrequencyParameter;
}

juce::ValueTree encodeState (StateModel& model)
{
    ValueTreeTranscoderSettings settings;
    return ValueTreeEncoder (settings).encode (dynamic_cast<void*> (&model), model.getTypeDescriptor());
}

/** Two documents far apart: each shows and switches on other modules, at another split of the Volume module. */
std::array<juce::MemoryBlock, 2> twoFarDocuments()
{
    const std::array<std::vector<FlexerId>, 2> shown{ { { PitchFlexerId, DelayFlexerId, VolumeFlexerId },
                                                        { FilterFlexerId, DriveFlexerId, WidthFlexerId } } };
    std::array<juce::MemoryBlock, 2> documents;
    for (size_t d = 0; d < documents.size(); ++d)
    {
        ProductTestInstance source;
        for (int id = 0; id < numFlexerIds; ++id)
        {
            const bool on = std::find (shown[d].begin(), shown[d].end(), static_cast<FlexerId> (id)) != shown[d].end()
                            && getFlexerConfig (static_cast<FlexerId> (id)).available;
            ProductTestInstance::show (source.message(), static_cast<FlexerId> (id), on, on);
        }
        marker (source.message()).set (d == 0 ? 0.2f : 0.3f);
        source.run (64);
        source.processor->getStateInformation (documents[d]);
    }
    return documents;
}
} // namespace DocumentSwitchTakeOverDetail

using namespace DocumentSwitchTakeOverDetail;

TEST (DocumentSwitchWhilePlaying, TheBlocksAtTheFloorEndOnTheDocumentAndAnEditAfterTheSwitchComesAfterIt)
{
    const auto documents = twoFarDocuments();
    SwitchPlayingInstance instance;
    instance.restore (documents[0]);
    ASSERT_GE (instance.playUntilTaken(), 0);
    instance.play (40);

    instance.restore (documents[1]);
    // An edit made after the switch, on its way behind it.
    marker (instance.message()).set (0.25f, StateUpdateContext::make (StateUpdateContext::userEdit));
    int taking = 0;
    for (int block = 0; block < 1000 && (taking == 0 || instance.processor->isTakingSwitch()); ++block)
    {
        instance.play();
        if (instance.processor->isTakingSwitch())
        {
            ++taking;
            EXPECT_NE (marker (instance.audio()).getValue(), 0.25f) << "the edit came before the switch was taken";
        }
    }
    EXPECT_GT (taking, 2) << "the switch was taken over in steps";
    ASSERT_GE (instance.playUntilTaken(), 0);

    EXPECT_FLOAT_EQ (marker (instance.audio()).getValue(), 0.25f);
    EXPECT_TRUE (encodeState (instance.audio()).isEquivalentTo (encodeState (instance.message())))
        << "the audio side's tree is the document's";

    // The same switch taken at once (the instance does not play): the same tree.
    ProductTestInstance atOnce;
    for (const auto& document : documents)
    {
        atOnce.processor->setStateInformation (document.getData(), (int) document.getSize());
        atOnce.processor->timerCallback();
        atOnce.processor->drainAudioQueue();
    }
    EXPECT_FALSE (atOnce.processor->isTakingSwitch());
    marker (atOnce.audio()).set (0.25f);
    EXPECT_TRUE (encodeState (instance.audio()).isEquivalentTo (encodeState (atOnce.audio())));
}

TEST (DocumentSwitchWhilePlaying, ASecondSwitchArrivingWhileTheFirstIsTakenEndsOnTheNewest)
{
    const auto documents = twoFarDocuments();
    for (const int switchedAfter : { 1, 2, 3 })
    {
        SCOPED_TRACE ("second switch after " + std::to_string (switchedAfter) + " block(s) of the first's take-over");
        SwitchPlayingInstance instance;
        instance.restore (documents[0]);
        ASSERT_GE (instance.playUntilTaken(), 0);
        instance.play (40);

        instance.restore (documents[1]);
        int taking = 0;
        for (int block = 0; block < 1000 && taking < switchedAfter; ++block)
        {
            instance.play();
            taking += instance.processor->isTakingSwitch() ? 1 : 0;
        }
        ASSERT_TRUE (instance.processor->isTakingSwitch());
        instance.restore (documents[0]);
        ASSERT_GE (instance.playUntilTaken(), 0);

        EXPECT_FLOAT_EQ (marker (instance.audio()).getValue(), 0.2f);
        EXPECT_TRUE (instance.audio().getFlexerState (PitchFlexerId)->on.getValue());
        EXPECT_FALSE (instance.audio().getFlexerState (FilterFlexerId)->on.getValue());
        EXPECT_TRUE (encodeState (instance.audio()).isEquivalentTo (encodeState (instance.message())));
    }
}

// A save the host asks for while a switch comes (the output dipping towards the floor) or while the blocks at the floor
// take it over waits for the switch to be taken: it writes the whole new document, never the old one nor a tree part
// new, part old.
TEST (DocumentSwitchWhilePlaying, ASaveAskedWhileTheSwitchIsOnItsWayWritesTheWholeNewDocument)
{
    const auto documents = twoFarDocuments();
    ProductTestInstance reference;
    reference.processor->setStateInformation (documents[1].getData(), (int) documents[1].getSize());
    const auto expectTheNewDocument = [&] (const juce::MemoryBlock& saved, const char* when)
    {
        SCOPED_TRACE (when);
        ProductTestInstance reopened;
        reopened.processor->setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_FLOAT_EQ (marker (reopened.message()).getValue(), 0.3f);
        for (int id = 0; id < numFlexerIds; ++id)
        {
            const auto flexer = static_cast<FlexerId> (id);
            EXPECT_EQ (reopened.message().getFlexerState (flexer)->on.getValue(),
                       reference.message().getFlexerState (flexer)->on.getValue())
                << "module " << id;
            EXPECT_EQ (reopened.message().getFlexerState (flexer)->visible.getValue(),
                       reference.message().getFlexerState (flexer)->visible.getValue())
                << "module " << id;
        }
    };

    for (const bool whileTaking : { false, true })
    {
        SwitchPlayingInstance instance;
        instance.restore (documents[0]);
        ASSERT_GE (instance.playUntilTaken(), 0);
        instance.play (40); // past the modules' latency: the output is heard, so the switch dips

        // A host's audio thread in real time, taking the callback lock around each block as JUCE's wrappers do.
        std::atomic<bool> stop{ false }, sawTaking{ false };
        std::thread audio (
            [&]
            {
                const auto period = std::chrono::microseconds (1333);
                auto deadline = std::chrono::steady_clock::now();
                while (! stop.load())
                {
                    {
                        const juce::ScopedLock lock (instance.processor->getCallbackLock());
                        instance.play();
                        if (instance.processor->isTakingSwitch())
                            sawTaking = true;
                    }
                    deadline += period;
                    std::this_thread::sleep_until (std::max (deadline, std::chrono::steady_clock::now()));
                }
            });
        instance.restore (documents[1]);
        // Up to 2 s: on a busy machine the audio thread may be late to its first blocks after the restore.
        for (int wait = 0; whileTaking && wait < 20000 && ! sawTaking.load(); ++wait)
            std::this_thread::sleep_for (std::chrono::microseconds (100));
        juce::MemoryBlock saved;
        instance.processor->getStateInformation (saved);
        for (int wait = 0; wait < 20000 && ! sawTaking.load(); ++wait)
            std::this_thread::sleep_for (std::chrono::microseconds (100));
        stop = true;
        audio.join();
        ASSERT_TRUE (sawTaking.load()) << "the switch was taken over at the floor";
        expectTheNewDocument (saved, whileTaking ? "saved while the switch was taken over" : "saved as it came");
    }
}

// Eight instances switched in the same block (a host's scene recall, all on one audio thread) share one block's share
// of time for their take-overs: their shares together stay under it, so that each takes its switch over in fewer
// nodes a piece than an instance alone, over more blocks at the floor, the eight ending on the new document.
TEST (DocumentSwitchWhilePlaying, EightInstancesSwitchedInTheSameBlocksShareOneInstancesTimeAtTheFloor)
{
    const auto documents = twoFarDocuments();
    // The blocks an instance spends at the floor taking the switch over, one block of every instance a round.
    const auto takingBlocks = [&] (std::vector<std::unique_ptr<SwitchPlayingInstance>>& instances)
    {
        for (auto& instance : instances)
        {
            instance->restore (documents[0]);
            EXPECT_GE (instance->playUntilTaken(), 0);
            instance->play (40);
        }
        for (auto& instance : instances)
            instance->restore (documents[1]);
        std::vector<int> taking (instances.size(), 0);
        for (int round = 0; round < 2000; ++round)
        {
            bool under = round < 20;
            for (size_t n = 0; n < instances.size(); ++n)
            {
                instances[n]->play();
                const bool taken =
                    instances[n]->generation (ServiceDomain::audio) == instances[n]->generation (ServiceDomain::message)
                    && ! instances[n]->processor->isTakingSwitch();
                taking[n] += instances[n]->processor->isTakingSwitch() ? 1 : 0;
                under = under || ! taken;
            }
            if (! under)
                break;
        }
        for (auto& instance : instances)
            EXPECT_FLOAT_EQ (marker (instance->audio()).getValue(), 0.3f);
        return taking;
    };

    std::vector<std::unique_ptr<SwitchPlayingInstance>> one;
    one.push_back (std::make_unique<SwitchPlayingInstance>());
    const int alone = takingBlocks (one).front();
    ASSERT_GT (alone, 1) << "the switch was taken over in steps";

    std::vector<std::unique_ptr<SwitchPlayingInstance>> eight;
    for (int n = 0; n < 8; ++n)
        eight.push_back (std::make_unique<SwitchPlayingInstance>());
    auto together = takingBlocks (eight);
    std::sort (together.begin(), together.end());
    // Each instance's share of a block is an eighth of one alone's, on average: the eight together take as many
    // blocks of one instance's share as eight switches alone, so the last of them spends several times as many
    // blocks at the floor (by design eight; three leaves room for a busy machine's scatter).
    EXPECT_GE (together.back(), 3 * alone) << "alone " << alone << ", the eight's median " << together[4];
}
