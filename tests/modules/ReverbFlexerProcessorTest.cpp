#include "modules/reverb/ReverbFlexerProcessor.h"
#include "dsp/SegmentedImpulseResponse.h"
#include "engine/AllPorts.h"
#include "engine/Flexers.h"
#include "engine/ImpulseResponseSource.h"
#include "engine/KestrelonContext.h"
#include "engine/KestrelonFilePathProvider.h"
#include "engine/SharedObjects.h"
#include "engine/ThreadedImpulseResponseLoader.h"
#include "model/ReverbFlexerState.h"

#include "support/MessageLoop.h"
#include "support/engine/FlexerTestRig.h"
#include "support/engine/ModuleTestHelpers.h"
#include "support/engine/ProductTestInstance.h"

#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

namespace
{
ReverbFlexerBandState& reverbBand (PluginState& state, int band)
{
    return *static_cast<ReverbFlexerState*> (state.getFlexerState (ReverbFlexerId))
                ->getBand (static_cast<Defs::Band> (band));
}

/** Reverb alone in the chain with one band (both splits at their ends), fully wet, flat Send and Volume waves at
    `level`, a free pre-delay of `delayTime` and the response `file` asked for on the message side. */
void showReverbAlone (ProductTestInstance& instance, float level, float delayTime, const juce::String& file)
{
    ModuleTestHelpers::showAlone (instance, ReverbFlexerId, 0.0f, 1.0f);
    for (auto* state : { &instance.message(), &instance.audio() })
        for (int band = 0; band < 3; ++band)
        {
            auto& b = reverbBand (*state, band);
            b.mix.set (1.0f);
            b.delayTime.set (delayTime);
            b.delaySync.setValueIndex (0, StateUpdateContext::make (StateUpdateContext::unspecified));
            for (auto* section : { &b.send, &b.volume })
                section->lfo.smoothing.set (0.0f);
        }
    for (auto* state : { &instance.message(), &instance.audio() })
        for (int band = 0; band < 3; ++band)
            for (auto* section : { &reverbBand (*state, band).send, &reverbBand (*state, band).volume })
                section->lfo.wave.setPointValues ({ { 0, level, WavePoint::soft } });
    reverbBand (instance.message(), 1)
        .impulseResponseFile.set (file, StateUpdateContext::make (StateUpdateContext::userEdit));
}

ReverbFlexerProcessor* reverbOf (ProductTestInstance& instance)
{
    auto* flexers = instance.processor->getServiceProvider().getService<Flexers> (ServiceDomain::shared);
    return dynamic_cast<ReverbFlexerProcessor*> (flexers->get (ReverbFlexerId));
}

ModulePorts& reverbPorts (ProductTestInstance& instance)
{
    auto* ports = static_cast<AllPorts*> (
        instance.processor->getServiceProvider().getService<AllPortsBase> (ServiceDomain::audio));
    return *ports->getModulePorts (ReverbFlexerId);
}

/** Runs silent blocks until every band's loader has answered its last request and the audio side's mid band holds
    that answer, a response other than `previous`, with a pre-delay ring (the worker prepares them), within a generous
    bound. */
bool waitForResponse (ProductTestInstance& instance, const SegmentedImpulseResponseStereo* previous = nullptr)
{
    auto* context = instance.processor->getServiceProvider().getService<KestrelonContext> (ServiceDomain::shared);
    if (context == nullptr)
        return false;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 512);
    return TestSupport::runMessageLoopUntil (
        [&]
        {
            buffer.clear();
            instance.processor->processBlock (buffer, midi);
            for (const auto* loader : context->getImpulseResponseLoaders())
                if (loader->isLoading())
                    return false;
            const auto& message = reverbBand (instance.message(), 1).impulseResponse;
            const auto& audio = reverbBand (instance.audio(), 1);
            return audio.impulseResponse.hasValue() && audio.impulseResponse.getValue().get() != previous
                   && audio.impulseResponse.getValue().get() == message.getValue().get()
                   && audio.delayBuffer.hasValue();
        });
}

/** Plays one unit impulse (both channels) after some silence and returns `length` samples of the output from the
    impulse on. */
juce::AudioBuffer<float> impulseResponseOf (ProductTestInstance& instance, int length)
{
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 512);
    for (int block = 0; block < 8; ++block)
    {
        buffer.clear();
        instance.processor->processBlock (buffer, midi);
    }
    juce::AudioBuffer<float> out (2, length);
    for (int done = 0; done < length; done += 512)
    {
        buffer.clear();
        if (done == 0)
        {
            buffer.setSample (0, 0, 1.0f);
            buffer.setSample (1, 0, 1.0f);
        }
        instance.processor->processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, done, buffer, c, 0, std::min (512, length - done));
    }
    return out;
}

/** Compares the output, from `offset` on, with the response scaled by `gain`; returns the largest difference
    relative to the response's peak. */
float worstDifference (const juce::AudioBuffer<float>& out,
                       const SegmentedImpulseResponseStereo& response,
                       int offset,
                       float gain,
                       int length)
{
    const auto& samples = response.getSamples();
    const float peak = std::max (samples.getMagnitude (0, 0, length), samples.getMagnitude (1, 0, length));
    float worst = 0.0f;
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < offset; ++i)
            worst = std::max (worst, std::abs (out.getSample (c, i)) / peak);
        for (int i = 0; i < length; ++i)
            worst = std::max (worst, std::abs (out.getSample (c, offset + i) - gain * samples.getSample (c, i)) / peak);
    }
    return worst;
}
} // namespace

TEST (ReverbFlexerProcessor, AnImpulseThroughTheBuiltInHallReturnsThePreparedResponseAfterThePreDelay)
{
    ProductTestInstance instance;
    ASSERT_NE (reverbOf (instance), nullptr) << "Reverb runs its own processor";
    // 0.25 in free mode: 0.15 x 0.5^2 = 0.0375 s, 1,800 samples at 48 kHz.
    showReverbAlone (instance, 1.0f, 0.25f, ImpulseResponseSourceFunction::standardHallName);
    ASSERT_TRUE (waitForResponse (instance));
    const auto response = reverbBand (instance.audio(), 1).impulseResponse.getValue();

    auto& lanes = reverbPorts (instance).band (1);
    const int preDelay = 1800;
    const int length = 6000;
    const auto out = impulseResponseOf (instance, preDelay + length + instance.processor->getLatencySamples());
    const auto& send = lanes.sections[0]->lane;
    const auto& volume = lanes.sections[1]->lane;
    ASSERT_FALSE (send.isVarying());
    ASSERT_FALSE (volume.isVarying());
    ASSERT_GT (send[0] * volume[0], 0.1f);
    const int offset = instance.processor->getLatencySamples() + preDelay;
    EXPECT_LT (worstDifference (out, *response, offset, send[0] * volume[0], length), 1.0e-4f);
    EXPECT_TRUE (reverbOf (instance)->hasTail()) << "the hall still rings";
}

TEST (ReverbFlexerProcessor, WidthNarrowsTheReverberatedSignalToMono)
{
    ProductTestInstance instance;
    showReverbAlone (instance, 1.0f, 0.0f, ImpulseResponseSourceFunction::standardHallName);
    for (auto* state : { &instance.message(), &instance.audio() })
        reverbBand (*state, 1).width.set (0.0f);
    ASSERT_TRUE (waitForResponse (instance));
    // Let the width glide to 0 (three one-pole stages at about 11.5 Hz).
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 512);
    for (int block = 0; block < 200; ++block)
    {
        buffer.clear();
        instance.processor->processBlock (buffer, midi);
    }
    const auto out = impulseResponseOf (instance, 8192);
    float side = 0.0f;
    float mid = 0.0f;
    for (int i = 0; i < 8192; ++i)
    {
        side = std::max (side, std::abs (out.getSample (0, i) - out.getSample (1, i)));
        mid = std::max (mid, std::abs (out.getSample (0, i) + out.getSample (1, i)));
    }
    EXPECT_GT (mid, 0.01f);
    EXPECT_LT (side, 1.0e-3f * mid);
}

TEST (ReverbFlexerProcessor, AUserResponseFromTheUserFolderIsPlayedOnceItLoads)
{
    TestSupport::ScratchHome home { "kestrelon-reverb-home" };
    const auto userFolder = juce::File (KestrelonFilePathProvider::userContentFolder ("Kestrelon 3 User Reverbs"));
    ASSERT_TRUE (userFolder.isAChildOf (home.folder)) << userFolder.getFullPathName();
    ASSERT_TRUE (userFolder.createDirectory());
    {
        juce::AudioBuffer<float> spikes (1, 2000);
        spikes.clear();
        spikes.setSample (0, 0, 0.5f);
        spikes.setSample (0, 700, -0.25f);
        spikes.setSample (0, 1999, 0.125f);
        auto stream = userFolder.getChildFile ("Spikes.wav").createOutputStream();
        ASSERT_NE (stream, nullptr);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.release(), 48000.0, 1, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (spikes, 0, 2000);
    }

    ProductTestInstance instance;
    auto* context = instance.processor->getServiceProvider().getService<KestrelonContext> (ServiceDomain::shared);
    context->getReverbFiles().rescanFiles();
    showReverbAlone (instance, 1.0f, 0.0f, ":custom/Spikes.wav");
    ASSERT_TRUE (waitForResponse (instance));
    const auto response = reverbBand (instance.audio(), 1).impulseResponse.getValue();
    ASSERT_EQ (response->getLength(), 2000);
    // The user's file (shaped by the preparation), on both sides: its three spikes and silence between.
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_LT (response->getSamples().getSample (c, 700), -0.1f);
        EXPECT_EQ (response->getSamples().getSample (c, 699), 0.0f);
        EXPECT_EQ (response->getSamples().getSample (c, 1000), 0.0f);
    }

    const auto& lanes = reverbPorts (instance).band (1);
    const auto out = impulseResponseOf (instance, 2000 + instance.processor->getLatencySamples());
    const float gain = lanes.sections[0]->lane[0] * lanes.sections[1]->lane[0];
    EXPECT_LT (worstDifference (out, *response, instance.processor->getLatencySamples(), gain, 2000), 1.0e-4f);
}

TEST (ReverbFlexerProcessor, TheShownBandSweepsTheResponseDisplayOncePerResponseLength)
{
    ProductTestInstance instance;
    showReverbAlone (instance, 0.5f, 0.0f, ImpulseResponseSourceFunction::standardHallName);
    ASSERT_TRUE (waitForResponse (instance));
    const auto response = reverbBand (instance.audio(), 1).impulseResponse.getValue();
    auto& shared = *instance.processor->getServiceProvider().getService<SharedObjects> (ServiceDomain::shared);
    auto& trace = shared.traces[SharedObjects::reverbDisplayTrace];
    const auto* layer = reverbOf (instance)->getBandClient (1).getDisplayLayer();
    ASSERT_NE (layer, nullptr);

    // Without an open editor the display only starts over, every block.
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 512);
    const auto runNoise = [&] (int blocks)
    {
        juce::Random random (7);
        for (int block = 0; block < blocks; ++block)
        {
            for (int i = 0; i < 512; ++i)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
            instance.processor->processBlock (buffer, midi);
        }
    };
    shared.reverbDisplayRestart = false;
    runNoise (2);
    EXPECT_TRUE (shared.reverbDisplayRestart.load());
    EXPECT_EQ (trace.m_writeHead.load(), 0);

    for (auto* state : { &instance.message(), &instance.audio() })
        state->getMetaData().editorOpen.set (true);
    shared.reverbDisplayRestart = false;
    runNoise (4);
    EXPECT_FALSE (shared.reverbDisplayRestart.load()) << "a running sweep is not restarted";
    EXPECT_FLOAT_EQ (layer->m_frequency, (float) (48000.0 / response->getLength())) << "one sweep per response";
    // 4 x 512 samples of a response of L samples cover 2048 / L of the columns.
    const float expectedColumns = 2048.0f * (float) layer->m_numColumns / (float) response->getLength();
    EXPECT_NEAR (layer->m_position, expectedColumns, 1.0f);
    // A column half way along the part swept so far holds the response (any hall length).
    EXPECT_GT (trace.m_left[(size_t) (expectedColumns / 2.0f)].intensity.load(), 0.0f);
    const auto& volume = reverbPorts (instance).band (1).sections[1]->lane;
    EXPECT_FLOAT_EQ (shared.reverbPeakHold.read(), volume[0]) << "the Volume lane's peak";

    // Another module's section shown: the display and its peak hold start over.
    for (auto* state : { &instance.message(), &instance.audio() })
        state->selectedSection.set (SectionId{ VolumeFlexerId, 0 });
    runNoise (1);
    EXPECT_TRUE (shared.reverbDisplayRestart.load());
    EXPECT_EQ (layer->m_position, 0.0f);
    EXPECT_EQ (shared.reverbPeakHold.value.load(), 0.0f);
    EXPECT_EQ (shared.reverbPeakHold.count.load(), 1);
}

TEST (ReverbFlexerProcessor, HidingTheModuleHandsTheConvolutionBuffersBackToTheResponsesSoShowingItAgainBindsThemWhole)
{
    ProductTestInstance instance;
    showReverbAlone (instance, 1.0f, 0.0f, ImpulseResponseSourceFunction::standardHallName);
    ASSERT_TRUE (waitForResponse (instance));
    auto* reverb = reverbOf (instance);
    auto& disposer = reverb->getDisposer();
    disposer.collect();
    ASSERT_EQ (disposer.getNumWaiting(), 0);

    // Hiding the module drops every band's responses on the audio thread: their partitions go back to the responses
    // (the message side frees them with the responses), nothing is freed there.
    reverb->release();
    EXPECT_EQ (disposer.getNumWaiting(), 0);

    // Bound again, a response finds every one of its segments.
    const auto response = reverbBand (instance.audio(), 1).impulseResponse.getValue();
    ASSERT_NE (response, nullptr);
    auto& engine = reverb->getBandClient (1).getEngine();
    engine.setImpulseResponse (response.get());
    EXPECT_EQ (engine.getConvolution().getChannel (0).getSegmentCount(),
               std::min (response->getLeft().getNumSegments(), FastConvolution::maxPartitions));
}

TEST (ReverbFlexerProcessor, TakingTheModuleOutOfTheChainDropsEveryBandsResponse)
{
    ProductTestInstance instance;
    showReverbAlone (instance, 1.0f, 0.0f, ImpulseResponseSourceFunction::standardHallName);
    ASSERT_TRUE (waitForResponse (instance));
    auto* reverb = reverbOf (instance);

    // Every band bound to a response, also one that did not come through its band state.
    const auto response = reverbBand (instance.audio(), 1).impulseResponse.getValue();
    for (int band = 0; band < 3; ++band)
        reverb->getBandClient (band).getEngine().setImpulseResponse (response.get());

    // The engine tells the module when "VISIBLE" goes off: no band keeps a response.
    instance.audio().getFlexerState (ReverbFlexerId)->visible.set (false);
    for (int band = 0; band < 3; ++band)
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ (
                reverb->getBandClient (band).getEngine().getConvolution().getChannel (channel).getImpulseResponse(),
                nullptr)
                << "band " << band << ", channel " << channel;
}

TEST (ReverbFlexerProcessor, AFullyDryBandStillReverberatesSoRaisingItsMixRevealsTheTail)
{
    ProductTestInstance instance;
    showReverbAlone (instance, 1.0f, 0.0f, ImpulseResponseSourceFunction::standardHallName);
    ASSERT_TRUE (waitForResponse (instance));
    const auto setMix = [&] (float mix)
    {
        for (auto* state : { &instance.message(), &instance.audio() })
            reverbBand (*state, 1).mix.set (mix);
    };

    // Fully dry: the impulse comes out alone, after the plug-in's latency, while the band's reverb takes it in.
    setMix (0.0f);
    const int latency = instance.processor->getLatencySamples();
    const auto dry = impulseResponseOf (instance, 2048);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 2048; ++i)
            ASSERT_NEAR (dry.getSample (c, i), i == latency ? 1.0f : 0.0f, 1e-6f) << "channel " << c << " at " << i;
    EXPECT_TRUE (reverbOf (instance)->hasTail()) << "the band still rings while dry";

    // Made wet again, the band plays the tail of the impulse it heard while dry.
    setMix (1.0f);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 512);
    float tail = 0.0f;
    for (int block = 0; block < 8; ++block)
    {
        buffer.clear();
        instance.processor->processBlock (buffer, midi);
        tail = std::max (tail, buffer.getMagnitude (0, 512));
    }
    EXPECT_GT (tail, 1e-4f);
}

TEST (ReverbFlexerProcessor, HiddenAndShownAgainTheReverbPlaysItsResponse)
{
    ProductTestInstance instance;
    showReverbAlone (instance, 1.0f, 0.0f, ImpulseResponseSourceFunction::standardHallName);
    ASSERT_TRUE (waitForResponse (instance));
    ASSERT_GT (impulseResponseOf (instance, 4096).getMagnitude (0, 4096), 0.01f);

    auto& visible = instance.audio().getFlexerState (ReverbFlexerId)->visible;
    visible.set (false);
    impulseResponseOf (instance, 512);
    visible.set (true);
    EXPECT_GT (impulseResponseOf (instance, 4096).getMagnitude (0, 4096), 0.01f);
}

TEST (ReverbFlexerProcessor, AfterAWholePluginResetInTheMiddleOfNoiseTheHallAnswersAnImpulseAsIfFresh)
{
    ProductTestInstance instance;
    showReverbAlone (instance, 1.0f, 0.0f, ImpulseResponseSourceFunction::standardHallName);
    ASSERT_TRUE (waitForResponse (instance));
    const auto response = reverbBand (instance.audio(), 1).impulseResponse.getValue();

    // A second of loud noise fills every convolution buffer; the hall would ring on for seconds.
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 512);
    juce::Random random (17);
    for (int block = 0; block < 94; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, random.nextFloat() - 0.5f);
        instance.processor->processBlock (buffer, midi);
    }
    ASSERT_TRUE (reverbOf (instance)->hasTail());

    // Controller 123 resets the whole plug-in; the modules restart over the next blocks.
    juce::MidiBuffer reset;
    reset.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    buffer.clear();
    instance.processor->processBlock (buffer, reset);
    for (int block = 0; block < 100 && instance.processor->isRestartingModules(); ++block)
    {
        buffer.clear();
        instance.processor->processBlock (buffer, midi);
    }
    ASSERT_FALSE (instance.processor->isRestartingModules());
    EXPECT_FALSE (reverbOf (instance)->hasTail());

    // Nothing of the noise is heard before or under the impulse's answer, which is the prepared response itself.
    const auto& lanes = reverbPorts (instance).band (1);
    const float gain = lanes.sections[0]->lane[0] * lanes.sections[1]->lane[0];
    const int latency = instance.processor->getLatencySamples();
    const int length = 6000;
    const auto out = impulseResponseOf (instance, latency + length);
    EXPECT_LT (worstDifference (out, *response, latency, gain, length), 1.0e-4f);
}

TEST (ReverbFlexerProcessor, TheHallPlaysAtOneLevelAtEveryHostRate)
{
    // The built-in hall fully wet at 48, 96 and 192 kHz: its gain at each of forty frequencies from 100 Hz to 4 kHz,
    // taken from the whole impulse response as it comes out of the product, averaged as power. A response resampled
    // for a faster host has more samples; its level stays the same.
    std::vector<double> frequencies;
    for (int k = 0; k < 40; ++k)
        frequencies.push_back (100.0 * std::pow (40.0, k / 39.0));
    const auto meanPowerAt = [&frequencies] (double rate)
    {
        ProductTestInstance instance ({}, rate, 512);
        showReverbAlone (instance, 1.0f, 0.0f, ImpulseResponseSourceFunction::standardHallName);
        EXPECT_TRUE (waitForResponse (instance));
        const auto response = reverbBand (instance.audio(), 1).impulseResponse.getValue();
        const int latency = instance.processor->getLatencySamples();
        const auto out = impulseResponseOf (instance, latency + response->getLength() + 512);
        double sum = 0.0;
        for (const auto frequency : frequencies)
        {
            double re = 0.0, im = 0.0;
            for (int i = latency; i < out.getNumSamples(); ++i)
            {
                const auto phase = juce::MathConstants<double>::twoPi * frequency * (i - latency) / rate;
                re += out.getSample (0, i) * std::cos (phase);
                im -= out.getSample (0, i) * std::sin (phase);
            }
            sum += re * re + im * im;
        }
        return 10.0 * std::log10 (sum / (double) frequencies.size());
    };
    const auto at48 = meanPowerAt (48000.0);
    for (const double rate : { 96000.0, 192000.0 })
        EXPECT_NEAR (meanPowerAt (rate), at48, 0.5) << rate << " Hz against 48 kHz";
}
