#include "modules/drive/DriveFlexerProcessor.h"
#include "engine/AllPorts.h"
#include "engine/Flexers.h"
#include "engine/OscilloscopeProcessor.h"
#include "engine/SharedObjects.h"
#include "model/DriveFlexerState.h"

#include "support/engine/ModuleTestHelpers.h"
#include "support/engine/ProductTestInstance.h"

#include <gtest/gtest.h>

namespace
{
void setDriveOn (ProductTestInstance& instance, bool on)
{
    for (auto* state : { &instance.message(), &instance.audio() })
        state->getFlexerState (DriveFlexerId)->on.set (on);
}

DriveFlexerProcessor* driveOf (ProductTestInstance& instance)
{
    return ModuleTestHelpers::processorOf<DriveFlexerProcessor> (instance, DriveFlexerId);
}
} // namespace

TEST (DriveFlexerProcessor, TheProductRunsDriveWithItsLatencyAndStaysAligned)
{
    struct Case
    {
        double rate;
        int driveLatency;
    };
    for (auto c : { Case{ 44100.0, 16 }, Case{ 96000.0, 16 }, Case{ 192000.0, 0 } })
    {
        SCOPED_TRACE (c.rate);
        ProductTestInstance instance ({}, c.rate);
        ASSERT_NE (driveOf (instance), nullptr) << "Drive runs its own processor";
        ModuleTestHelpers::showAlone (instance, DriveFlexerId);
        // Fully dry: the band chain delays the dry signal by its clients' latency, so the output is the input.
        for (auto* state : { &instance.message(), &instance.audio() })
            for (int band = 0; band < 3; ++band)
                state->getFlexerState (DriveFlexerId)->getBandState (static_cast<Defs::Band> (band))->mix.set (0.0f);

        const int offsetOn = ModuleTestHelpers::impulseOffset (instance);
        const int latencyOn = instance.processor->getLatencySamples();
        EXPECT_EQ (driveOf (instance)->getLatency(), c.driveLatency);
        EXPECT_EQ (offsetOn, latencyOn) << "the output lines up with the reported latency";

        setDriveOn (instance, false);
        const int offsetOff = ModuleTestHelpers::impulseOffset (instance);
        const int latencyOff = instance.processor->getLatencySamples();
        EXPECT_EQ (offsetOff, latencyOff);
        // The constant base latency (on by default) keeps Drive's 16-sample share whether Drive runs or not, and
        // the output pad makes up what Drive's own latency leaves of it (all of it at 192 kHz).
        EXPECT_EQ (latencyOn, latencyOff);
    }
}

TEST (DriveFlexerProcessor, DrivenBandsShapeTheSignalAndSilenceStaysSilent)
{
    for (double rate : { 44100.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        ProductTestInstance instance ({}, rate);
        ModuleTestHelpers::showAlone (instance, DriveFlexerId);
        for (auto* state : { &instance.message(), &instance.audio() })
            for (int band = 0; band < 3; ++band)
            {
                auto& b = *static_cast<DriveFlexerState*> (state->getFlexerState (DriveFlexerId))
                               ->getBand (static_cast<Defs::Band> (band));
                b.style.setValueIndex ((int) Defs::DriveStyle::hardClip,
                                       StateUpdateContext::make (StateUpdateContext::unspecified));
                b.inputGain.set (1.0f); // +36 dB into the clipper
            }

        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, 512);
        float peakOut = 0.0f;
        for (int block = 0; block < 40; ++block)
        {
            for (int i = 0; i < 512; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, 0.5f * std::sin (0.05f * (float) (block * 512 + i)));
            instance.processor->processBlock (buffer, midi);
            if (block >= 20)
                peakOut = std::max (peakOut, buffer.getMagnitude (0, 512));
        }
        // The clipped bands (64 x 0.5, then clipped to 1 and compensated) stay well under the gained input.
        EXPECT_LT (peakOut, 5.0f);
        EXPECT_GT (peakOut, 0.05f);

        for (int block = 0; block < 200; ++block)
        {
            buffer.clear();
            instance.processor->processBlock (buffer, midi);
        }
        EXPECT_LT (buffer.getMagnitude (0, 512), 1e-6f) << "no DC or ringing is left from silence";
    }
}

TEST (DriveFlexerProcessor, DeclaresTwentyFourHostParametersThatGlideSlowly)
{
    ProductTestInstance instance ({}, 44100.0);
    auto& parameters = instance.processor->getParameters();
    int first = -1;
    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i]->getName (128) == "Drive Low Push")
        {
            first = i;
            break;
        }
    ASSERT_GE (first, 0);
    const char* names[] = { "Push", "Grip", "Tone", "Accent", "Input Gain", "Output Gain" };
    const char* bands[] = { "Low", "Mid", "High" };
    for (int band = 0; band < 3; ++band)
    {
        for (int k = 0; k < 6; ++k)
        {
            auto* parameter = parameters[first + 8 * band + k];
            EXPECT_EQ (parameter->getName (128), juce::String ("Drive ") + bands[band] + " " + names[k]);
            EXPECT_TRUE (parameter->isAutomatable());
        }
        for (int k = 6; k < 8; ++k)
        {
            EXPECT_EQ (parameters[first + 8 * band + k]->getName (128), "X (Reserved)");
            EXPECT_FALSE (parameters[first + 8 * band + k]->isAutomatable());
        }
    }

    // A host change of a Drive parameter glides through three one-pole stages at about 11.46 Hz: far from its
    // target after the 2,034 samples a 50 Hz smoother needs, within 2^-14 of it after 10,000.
    ModuleTestHelpers::showAlone (instance, DriveFlexerId);
    auto& port = ModuleTestHelpers::portsOf (instance, DriveFlexerId).getParameterPort (1, "tone")->buffer;
    ModuleTestHelpers::collectPort (instance, port, 4 * 512);
    ASSERT_FLOAT_EQ (port[0], 0.5f);
    instance.findParameter ("Drive Mid Tone")->setValueNotifyingHost (1.0f);
    const auto values = ModuleTestHelpers::collectPort (instance, port, 24 * 512);
    const auto start = ModuleTestHelpers::glideStart (values, 0.5f);
    ASSERT_LT (start + 10000, values.size());
    EXPECT_GT (1.0f - values[start + 2034], 0.01f);
    EXPECT_LT (1.0f - values[start + 10000], 1.0f / 16384.0f);
}

TEST (DriveFlexerProcessor, TheOscilloscopeDrawsTheSelectedDriveSectionItsLatencyBack)
{
    ProductTestInstance instance ({}, 44100.0);
    ModuleTestHelpers::showAlone (instance, DriveFlexerId);
    for (auto* state : { &instance.message(), &instance.audio() })
        state->selectedSection.set (SectionId{ DriveFlexerId, 0 });
    ModuleTestHelpers::impulseOffset (instance); // runs blocks, which aim the display

    auto* drive = driveOf (instance);
    const int expected = drive->getLatency() - drive->getModulationLatency();
    ASSERT_GT (expected, 0);
    EXPECT_EQ (instance.processor->getOscilloscopeTraceDelay(), expected);

    auto* oscilloscope =
        instance.processor->getServiceProvider().findService<OscilloscopeProcessor> (ServiceDomain::audio);
    ASSERT_NE (oscilloscope, nullptr);
    ASSERT_EQ (oscilloscope->getNumLayers(), 5);
    for (int layer = 0; layer < 4; ++layer)
        EXPECT_EQ (oscilloscope->getLayer (layer)->getDelay(), expected) << layer;
    EXPECT_EQ (oscilloscope->getLayer (4)->getDelay(), 0) << "the modulation trace is not delayed";
}

TEST (DriveFlexerProcessor, TheShownSectionsFollowerDrawsItsDetectorWhileTheEditorIsOpen)
{
    // The follower need not be active: while its section and band are shown in an open editor, its detector is
    // drawn into the follower trace; another section selected, the trace is left alone.
    ProductTestInstance instance ({}, 44100.0);
    ModuleTestHelpers::showAlone (instance, DriveFlexerId);
    auto& traces = instance.processor->getServiceProvider().getService<SharedObjects> (ServiceDomain::shared)->traces;
    auto& followerTrace = traces[static_cast<size_t> (OscilloscopeProcessor::followerLayer)];

    for (auto* state : { &instance.message(), &instance.audio() })
    {
        state->getMetaData().editorOpen.set (true);
        state->selectedSection.set (SectionId{ VolumeFlexerId, 0 });
    }
    ModuleTestHelpers::impulseOffset (instance);
    EXPECT_EQ (followerTrace.m_writeHead.load(), 0) << "not shown: nothing drawn";

    for (auto* state : { &instance.message(), &instance.audio() })
        state->selectedSection.set (SectionId{ DriveFlexerId, 0 });
    ModuleTestHelpers::impulseOffset (instance);
    EXPECT_GT (followerTrace.m_writeHead.load(), 0) << "shown: the detector is drawn";
}

TEST (DriveFlexerProcessor, TheReferenceSignalTrailsByTheLatencyAndResetClearsItsDelays)
{
    // The module's reference signal (the side trace of the oscilloscope) is delayed by half the latency before the
    // band chain and half after it; a reset starts both delays again from silence.
    for (double rate : { 44100.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        ProductTestInstance instance ({}, rate);
        ModuleTestHelpers::showAlone (instance, DriveFlexerId);
        auto* drive = driveOf (instance);
        ASSERT_NE (drive, nullptr);
        const int latency = drive->getLatency();
        EXPECT_EQ (drive->getHalfLatency(), latency / 2);

        auto* allPorts = static_cast<AllPorts*> (
            instance.processor->getServiceProvider().getService<AllPortsBase> (ServiceDomain::audio));
        auto& reference = allPorts->getStereoPort (AllPorts::moduleSidechainPort);
        auto runReference = [&] (float value)
        {
            reference.setVarying (true);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 64; ++i)
                    reference.getChannel (ch)[i] = value;
            drive->processAudio (64);
            std::vector<float> out (reference.getChannel (1), reference.getChannel (1) + 64);
            return out;
        };

        const auto first = runReference (1.0f);
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ (first[(size_t) i], i < latency ? 0.0f : 1.0f) << i;

        drive->resetModule();
        const auto afterReset = runReference (0.0f);
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ (afterReset[(size_t) i], 0.0f) << "nothing of the earlier signal is left: " << i;
    }
}
