#include "engine/AudioTriggerProcessor.h"
#include "../dsp/DspTestRoot.h"
#include "dsp/analysis/AudioTriggerFluxEnvelope.h"
#include "dsp/analysis/AudioTriggerOnsetDetector.h"
#include "engine/AllPorts.h"
#include "engine/AudioProcessor.h"
#include "engine/Flexers.h"
#include "model/FlexerSectionState.h"
#include "model/PluginState.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** The product processor at 48 kHz with only the audio trigger running ("General", full detail, no pre-filter,
    MIDI note 61), fed one signal in host blocks; collects the MIDI it sends. */
struct TriggerInstance
{
    explicit TriggerInstance (int blockSize = 1024)
        : m_blockSize (blockSize)
    {
        processor.setRateAndBufferSizeDetails (48000.0, blockSize);
        processor.prepareToPlay (48000.0, blockSize);
        auto& state = processor.getAudioState();
        for (int id = 0; id < numFlexerIds; ++id)
            if (auto* module = state.getFlexerState (static_cast<FlexerId> (id)))
                module->on.set (false);
        state.useConstantBaseLatency.set (false);
        // The audio trigger runs while an active module has an audio-triggered LFO; the Pan module has its latency
        // at 0, so the trigger's look-ahead is all the plug-in's latency.
        auto* pan = state.getFlexerState (PanFlexerId);
        pan->visible.set (true);
        pan->on.set (true);
        auto& lfo = pan->getBandState (Defs::Band::mid)->getSection (0)->lfo;
        lfo.triggerMode.set (LfoTriggerMode::Loop);
        lfo.triggerSource.set (LfoTriggerSource::Audio);
        auto& trigger = state.audioTriggering;
        trigger.detail.set (1.0f);
        trigger.hpCutoff.set (0.0f);
        trigger.lpCutoff.set (1.0f);
        trigger.delay.set (0.5f);
        trigger.threshold.set (AudioTriggerState().threshold.getValue());
        trigger.algorithm.set (AudioTriggerProcessorAlgorithm::general);
        trigger.midiOutNote.set (61);
        EXPECT_TRUE (trigger.active.getValue());
    }

    AudioTriggerProcessor& trigger()
    {
        return static_cast<AudioTriggerProcessor&> (
            *processor.getServiceProvider().getService<AbstractAudioTriggerProcessor> (ServiceDomain::audio));
    }

    struct Message
    {
        int position; // from the start of the run
        bool on;
        int note, velocity;
    };

    std::vector<Message> run (const std::vector<float>& signal)
    {
        std::vector<Message> messages;
        juce::AudioBuffer<float> buffer (2, m_blockSize);
        for (int start = 0; start + m_blockSize <= (int) signal.size(); start += m_blockSize)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < m_blockSize; ++i)
                    buffer.setSample (c, i, signal[(size_t) (start + i)]);
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);
            for (const auto metadata : midi)
            {
                const auto message = metadata.getMessage();
                EXPECT_EQ (message.getChannel(), 1);
                messages.push_back ({ start + metadata.samplePosition,
                                      message.isNoteOn(),
                                      message.getNoteNumber(),
                                      message.getVelocity() });
            }
        }
        return messages;
    }

    AudioProcessor processor;

private:
    int m_blockSize;
};

/** Silence with a burst of 48 samples at a constant level at each position. */
std::vector<float> bursts (const std::vector<int>& positions, int length, float level)
{
    std::vector<float> signal ((size_t) length, 0.0f);
    for (const auto p : positions)
        std::fill_n (signal.begin() + p, 48, level);
    return signal;
}

/** Where the onset detection alone ("General", full detail, delay 0.5, default threshold) puts trigger values
    above the threshold on the same signal. */
std::vector<int> detectorHits (const std::vector<float>& signal)
{
    StereoPort input;
    MonoPort envelope;
    AudioTriggerFluxEnvelope flux (testRoot(), { &input, &envelope }, 48000.0);
    AudioTriggerOnsetDetector detector (testRoot(), 48000.0, 1);
    AudioTriggerState defaults;
    const auto threshold = defaults.threshold.getValue();
    const auto context = AudioTriggerOnsetDetector::makeContext (48000.0, 0.5f, 1.0f, threshold);
    std::vector<int> hits;
    for (int start = 0; start + 512 <= (int) signal.size(); start += 512)
    {
        for (int c = 0; c < 2; ++c)
            std::copy_n (signal.begin() + start, 512, input.getChannel (c));
        input.setVarying (true);
        flux.process (512, 1);
        for (int i = 0; i < 512; ++i)
        {
            detector.processSample (context, envelope[i], input.getChannel (0)[i], input.getChannel (1)[i]);
            if (envelope[i] > threshold)
                hits.push_back (start + i);
        }
    }
    return hits;
}
} // namespace

TEST (AudioTriggerProcessor, ActiveTriggeringAddsWindowAndAlignmentToTheLatency)
{
    TriggerInstance instance;
    auto& state = instance.processor.getAudioState();
    auto& trigger = instance.trigger();
    EXPECT_EQ (trigger.getDetectionLatency(), 480);
    EXPECT_EQ (trigger.getAlignmentDelay(), 192);
    EXPECT_EQ (instance.processor.getRequestedLatency(), 480 + 192);

    state.audioTriggering.algorithm.set (AudioTriggerProcessorAlgorithm::complex);
    EXPECT_EQ (instance.processor.getRequestedLatency(), 960 + 192);

    // Without an audio-triggered LFO the trigger stops and its latency goes.
    state.getFlexerState (PanFlexerId)
        ->getBandState (Defs::Band::mid)
        ->getSection (0)
        ->lfo.triggerSource.set (LfoTriggerSource::Midi);
    EXPECT_FALSE (state.audioTriggering.active.getValue());
    EXPECT_EQ (instance.processor.getRequestedLatency(), 0);
}

TEST (AudioTriggerProcessor, GraphStreamsAggregateSevenAndFourTenthsMilliseconds)
{
    // trunc (0.007f x rate) and trunc (0.0004f x rate) in single precision.
    struct Case
    {
        double rate;
        int floating, snapshot;
    };
    for (const auto& c : { Case{ 44100.0, 308, 17 }, Case{ 48000.0, 336, 19 }, Case{ 96000.0, 672, 38 } })
    {
        SCOPED_TRACE (c.rate);
        TriggerInstance instance;
        instance.processor.prepareToPlay (c.rate, 1024);
        EXPECT_EQ (instance.trigger().getGraphAggregation (true), c.floating);
        EXPECT_EQ (instance.trigger().getGraphAggregation (false), c.snapshot);
    }
}

TEST (AudioTriggerProcessor, EachBurstSendsNoteSixtyAndItsNoteOffATenthOfASecondLater)
{
    TriggerInstance instance;
    const std::vector<int> positions = { 5000, 20000, 35300 };
    // Warm-up blocks let the reported latency settle before the bursts.
    const auto signal = bursts (positions, 48 * 1024, 0.25f);
    const auto messages = instance.run (signal);
    const auto hits = detectorHits (signal);
    ASSERT_EQ (hits.size(), positions.size());
    const int reported = instance.processor.getLatencySamples();

    ASSERT_EQ (reported, 480 + 192);

    std::vector<TriggerInstance::Message> ons, offs;
    for (const auto& m : messages)
        (m.on ? ons : offs).push_back (m);
    ASSERT_EQ (ons.size(), positions.size());
    ASSERT_EQ (offs.size(), positions.size());
    for (size_t k = 0; k < positions.size(); ++k)
    {
        EXPECT_EQ (ons[k].note, 60);
        // A level of 0.25 gives velocity int (sqrt (0.25) x 127) = 63.
        EXPECT_EQ (ons[k].velocity, 63);
        // The trigger comes W + delay - 1 samples after the burst's largest rise, which follows its start within
        // a few samples; the note goes out one sample after the trigger (no latency besides the trigger's own),
        // wherever the chunk and block borders fall.
        EXPECT_GE (hits[k], positions[k] + 480 + 192 - 1);
        EXPECT_LE (hits[k], positions[k] + 480 + 192 + 24);
        EXPECT_EQ (ons[k].position, hits[k] + 1) << k;
        EXPECT_EQ (offs[k].note, 60);
        EXPECT_EQ (offs[k].position - ons[k].position, 4800) << k;
    }
}

TEST (AudioTriggerProcessor, ARepeatedNoteEndsTheSoundingOneFirst)
{
    TriggerInstance instance;
    const auto messages = instance.run (bursts ({ 8000, 10500 }, 24 * 1024, 0.5f));
    ASSERT_EQ (messages.size(), 4u);
    EXPECT_TRUE (messages[0].on);
    // The second trigger comes 2,500 samples later, inside the first note's 4,800: note-off, then note-on, at once.
    EXPECT_FALSE (messages[1].on);
    EXPECT_TRUE (messages[2].on);
    EXPECT_EQ (messages[1].position, messages[2].position);
    EXPECT_NEAR (messages[2].position - messages[0].position, 2500, 24);
    EXPECT_FALSE (messages[3].on);
    EXPECT_EQ (messages[3].position - messages[2].position, 4800);
    // sqrt (0.5) x 127 = 89.8.
    EXPECT_EQ (messages[0].velocity, 89);
}

TEST (AudioTriggerProcessor, ALevelAtTheThresholdSendsNothing)
{
    TriggerInstance instance;
    auto& state = instance.processor.getAudioState().audioTriggering;
    state.threshold.set (0.25f);
    EXPECT_TRUE (instance.run (bursts ({ 8000 }, 16 * 1024, 0.25f)).empty());
    EXPECT_EQ (instance.run (bursts ({ 8000 }, 16 * 1024, 0.2501f)).size(), 2u);
}

TEST (AudioTriggerProcessor, TheInputReachesTheModulesDelayedByTheLookAhead)
{
    TriggerInstance instance (512);
    auto& processor = instance.processor;
    auto& input =
        static_cast<AllPorts&> (*processor.getServiceProvider().getService<AllPortsBase> (ServiceDomain::audio))
            .getStereoPort (AllPorts::inputPort);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    buffer.clear();
    processor.processBlock (buffer, midi);
    buffer.clear();
    buffer.setSample (0, 10, 1.0f);
    buffer.setSample (1, 10, 1.0f);
    processor.processBlock (buffer, midi);
    buffer.clear();
    processor.processBlock (buffer, midi);
    // 672 samples of look-ahead: the impulse at 10 reaches the modules at 682, sample 170 of the next block.
    ASSERT_TRUE (input.isVarying());
    EXPECT_FLOAT_EQ (input.getChannel (0)[170], 1.0f);
    EXPECT_FLOAT_EQ (input.getChannel (1)[170], 1.0f);
    EXPECT_FLOAT_EQ (input.getChannel (0)[169], 0.0f);
}

// What leaves the trigger's look-ahead delays silent reaches the modules as a constant block, as the host's silence
// does without the trigger; the chunk that carries the delayed impulse stays as it is.
TEST (AudioTriggerProcessor, SilenceOutOfTheLookAheadReachesTheModulesAsAConstant)
{
    TriggerInstance instance (512);
    auto& processor = instance.processor;
    auto& ports =
        static_cast<AllPorts&> (*processor.getServiceProvider().getService<AllPortsBase> (ServiceDomain::audio));
    const auto& input = ports.getStereoPort (AllPorts::inputPort);
    const auto& sidechain = ports.getStereoPort (AllPorts::sidechainPort);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const auto play = [&] (int impulseAt)
    {
        buffer.clear();
        if (impulseAt >= 0)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, impulseAt, 1.0f);
        processor.processBlock (buffer, midi);
    };

    struct Step
    {
        int impulseAt;
        bool inputVarying;
    };
    // 672 samples of look-ahead: the impulse at 10 of the second block reaches the modules in the third.
    const Step steps[] = { { -1, false }, { 10, false }, { -1, true }, { -1, false }, { -1, false } };
    int block = 0;
    for (const auto& step : steps)
    {
        play (step.impulseAt);
        EXPECT_EQ (input.isVarying(), step.inputVarying) << "block " << block;
        EXPECT_FALSE (sidechain.isVarying()) << "block " << block;
        if (! input.isVarying())
        {
            EXPECT_EQ (input.getChannel (0)[0], 0.0f) << "block " << block;
            EXPECT_EQ (input.getChannel (1)[0], 0.0f) << "block " << block;
        }
        ++block;
    }
    ASSERT_TRUE (processor.getAudioState().audioTriggering.active.getValue());
}

TEST (AudioTriggerProcessor, SwitchingToASilentSidechainSendsNoTrigger)
{
    TriggerInstance instance;
    auto& trigger = instance.processor.getAudioState().audioTriggering;
    trigger.hpCutoff.set (0.2f);
    // A loud steady tone, then the detector listens to the (silent) sidechain.
    std::vector<float> tone (24 * 1024);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.9f * std::sin (0.01f * (float) i);
    const auto before = instance.run (tone);
    trigger.useSidechain.set (true);
    EXPECT_TRUE (instance.run (tone).empty());
    EXPECT_LE (before.size(), 2u);
}
