#include "engine/AllPorts.h"
#include "model/AllFlexerStates.h"
#include "model/FlexerSectionEnvState.h"
#include "support/engine/ModuleTestHelpers.h"
#include "support/engine/ProductTestInstance.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr double settleTolerance = 6.103515625e-05; // 2^-14

AllPorts& portsOf (ProductTestInstance& instance)
{
    return static_cast<AllPorts&> (
        *instance.processor->getServiceProvider().getService<AllPortsBase> (ServiceDomain::audio));
}

using ModuleTestHelpers::collectPort;
using ModuleTestHelpers::glideStart;
} // namespace

TEST (ProcessorParameterPorts, EnvelopeThresholdReachesItsPortAndFollowsALaterChange)
{
    ProductTestInstance instance ({}, 44100.0);
    ProductTestInstance::showOnly (instance.audio(), CrushFlexerId);
    auto* parameter = instance.findParameter ("Crush Bits Low Env Threshold");
    ASSERT_NE (parameter, nullptr);
    auto& threshold = instance.audio()
                          .getFlexerState (CrushFlexerId)
                          ->getBandState (Defs::Band::low)
                          ->getSection (0)
                          ->getEnvelopeFollowerState()
                          ->threshold;
    auto& port = portsOf (instance).getModulePorts (CrushFlexerId)->band (0).sections[0]->getEnvelopePorts()[0];
    ASSERT_EQ (port.source, &threshold);

    collectPort (instance, port.buffer, 1024);
    parameter->setValueNotifyingHost (0.5f);
    collectPort (instance, port.buffer, 8192);
    ASSERT_FLOAT_EQ (threshold.getValue(), 0.5f);
    EXPECT_FALSE (port.buffer.isVarying()) << "settled";
    EXPECT_FLOAT_EQ (port.buffer[0], 0.5f);

    // A settled smoother must follow the next change: three 50 Hz poles bring even a full step from 0 to 1 within
    // 2^-14 of its target in 2,034 samples.
    parameter->setValueNotifyingHost (1.0f);
    const auto values = collectPort (instance, port.buffer, 4096);
    ASSERT_FLOAT_EQ (threshold.getValue(), 1.0f);
    const auto start = glideStart (values, 0.5f);
    ASSERT_LT (start + 2034, values.size()) << "the port never left 0.5";
    EXPECT_GT (1.0 - values[start + 512], settleTolerance) << "a glide, not a jump";
    EXPECT_LE (1.0 - values[start + 2033], settleTolerance);
    instance.run (512);
    EXPECT_FALSE (port.buffer.isVarying());
    EXPECT_FLOAT_EQ (port.buffer[0], 1.0f);
}

TEST (ProcessorParameterPorts, SmoothedHostParametersDriveTheirBandPorts)
{
    struct Case
    {
        FlexerId module;
        const char* parameter; // empty: no host parameter, the audio-side value is set directly
        int band;
        const char* key;
    };
    const Case cases[] = {
        { VolumeFlexerId, "Volume Low Gain", 0, "gain" },
        { PanFlexerId, "Pan High Haas Mix", 2, "haasMix" },
        { CrushFlexerId, "Crush Mid Resample Jitter", 1, "jitter" },
        { CrushFlexerId, "Crush Low Bits Push", 0, "bitsDcOffset" },
        { CrushFlexerId, "Crush High Treble", 2, "treble" },
        { DriveFlexerId, "Drive Mid Push", 1, "push" },
        { DriveFlexerId, "Drive Low Output Gain", 0, "outputGain" },
        { DriveFlexerId, "Drive High Tone", 2, "tone" },
        { NoiseFlexerId, "Noise Mid LP", 1, "lpCutoff" },
        { FilterFlexerId, "Filter Low Stereo Offset", 0, "stereoOffset" },
        { LiquidFlexerId, "Liquid High Stereo Offset", 2, "stereoOffset" },
        { PitchFlexerId, "Pitch Mid Vintage Grain Size", 1, "grainSizeCyclic" },
        { ReverbFlexerId, "", 1, "width" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.parameter) + " " + c.key);
        ProductTestInstance instance;
        ProductTestInstance::showOnly (instance.audio(), c.module);
        auto* port = portsOf (instance).getModulePorts (c.module)->getParameterPort (c.band, c.key);
        ASSERT_NE (port, nullptr);
        ASSERT_NE (port->source, nullptr);

        // A module that becomes active starts with its values in place; later changes glide.
        collectPort (instance, port->buffer, 1024);
        const auto target = port->source->getValue() > 0.5f ? 0.2f : 0.8f;
        if (*c.parameter != 0)
        {
            auto* parameter = instance.findParameter (c.parameter);
            ASSERT_NE (parameter, nullptr);
            parameter->setValueNotifyingHost (target);
        }
        else
        {
            port->source->set (target);
        }

        // Drive's and Crush's parameters glide at about 11.46 Hz and need the longer wait.
        const auto values = collectPort (instance, port->buffer, 16384);
        EXPECT_FLOAT_EQ (port->source->getValue(), target);
        EXPECT_NE (values[1024], values[0]) << "glides";
        EXPECT_FALSE (port->buffer.isVarying()) << "settled";
        EXPECT_FLOAT_EQ (port->buffer[0], target);
    }
}

TEST (ProcessorParameterPorts, LevelAndStereoSmoothersGlideAtAbout11Hz)
{
    // Volume's trim, Pan's Haas Mix and Reverb's width glide through three one-pole stages at about 11.46 Hz: at
    // 44.1 kHz a step is still more than 1 % from its target after the 2,034 samples in which a 50 Hz glide
    // settles, and within 2^-14 of it after 8,876 samples (where a full-scale step settles).
    struct Case
    {
        FlexerId module;
        const char* parameter; // empty: no host parameter, the audio-side value is set directly
        const char* key;
    };
    const Case cases[] = {
        { VolumeFlexerId, "Volume Mid Gain", "gain" },
        { PanFlexerId, "Pan Mid Haas Mix", "haasMix" },
        { ReverbFlexerId, "", "width" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.parameter) + " " + c.key);
        ProductTestInstance instance ({}, 44100.0);
        ProductTestInstance::showOnly (instance.audio(), c.module);
        auto* port = portsOf (instance).getModulePorts (c.module)->getParameterPort (1, c.key);
        ASSERT_NE (port, nullptr);
        ASSERT_NE (port->source, nullptr);
        collectPort (instance, port->buffer, 1024);
        ASSERT_FLOAT_EQ (port->buffer[0], 0.5f);

        if (*c.parameter != 0)
            instance.findParameter (c.parameter)->setValueNotifyingHost (1.0f);
        else
            port->source->set (1.0f);
        const auto values = collectPort (instance, port->buffer, 12288);
        const auto start = glideStart (values, 0.5f);
        ASSERT_LT (start + 8876, values.size());
        EXPECT_GT (1.0f - values[start + 2033], 0.01f);
        EXPECT_LE (1.0 - values[start + 8875], settleTolerance);
    }
}

TEST (ProcessorParameterPorts, SmoothersFollowTheHostsSampleRate)
{
    // At 88.2 kHz the same 11.46 Hz glide takes twice as many samples as at 44.1 kHz: a step from 0 to 1 is still
    // farther than 2^-14 from its target after 8,876 samples and within it after 2 x 8,876.
    ProductTestInstance instance ({}, 88200.0);
    ProductTestInstance::showOnly (instance.audio(), VolumeFlexerId);
    auto* parameter = instance.findParameter ("Volume Mid Gain");
    ASSERT_NE (parameter, nullptr);
    auto& port = *portsOf (instance).getModulePorts (VolumeFlexerId)->getParameterPort (1, "gain");

    parameter->setValueNotifyingHost (0.0f);
    collectPort (instance, port.buffer, 32768);
    ASSERT_FALSE (port.buffer.isVarying());
    ASSERT_EQ (port.buffer[0], 0.0f);

    parameter->setValueNotifyingHost (1.0f);
    const auto values = collectPort (instance, port.buffer, 20480);
    const auto start = glideStart (values, 0.0f);
    ASSERT_LT (start + 2 * 8876, values.size());
    EXPECT_GT (1.0 - values[start + 8875], settleTolerance);
    EXPECT_LE (1.0 - values[start + 2 * 8876 - 1], settleTolerance);
}
