#include "modules/drive/DriveFlexerModulation.h"
#include "engine/AudioMath.h"
#include "modules/drive/DriveBandGroup.h"
#include "modules/drive/DriveShaping.h"
#include "tables/OversamplingTables.h"

#include "dsp/DspTestRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

namespace
{
/** One Drive band over its own ports, at a chosen sample rate. */
struct DriveBand
{
    explicit DriveBand (double rate = 44100.0)
    {
        audioMath.setSampleRate (512, rate);
        for (auto* port : { &drive, &grip, &push, &accent, &tone, &inputGain, &outputGain })
            port->setConstant (0.0f);
        accent.setConstant (0.5f);
        tone.setConstant (0.5f);
        inputGain.setConstant (0.5f);
        outputGain.setConstant (0.5f);
        band = std::make_unique<DriveFlexerModulation> (
            testRoot(),
            DriveFlexerModulation::BandPorts{ &signal, &drive, &grip, &push, &accent, &tone, &inputGain, &outputGain },
            style,
            meters,
            audioMath);
    }

    void setStyle (int s) { style.setValueIndex (s, StateUpdateContext::make (StateUpdateContext::unspecified)); }

    /** Runs the full kernel of a path (factor 1, 2 or 4) over one base-rate sample whose sub-samples are all `x`. */
    float shapeOne (int factor, int s, float d, float p, float a, float x)
    {
        setStyle (s);
        drive.setConstant (d);
        push.setConstant (p);
        accent.setConstant (a);
        for (int ch = 0; ch < 2; ++ch)
            for (int j = 0; j < factor; ++j)
                band->getOversampled (ch)[j] = x;
        fullKernel (factor, 1);
        return band->getOversampled (0)[0];
    }

    void fullKernel (int factor, int count)
    {
        factor == 4 ? band->shapeFull4x (count) : factor == 2 ? band->shapeFull2x (count) : band->shapeFull1x (count);
    }

    void lightKernel (int factor, int count)
    {
        factor == 4   ? band->shapeLight4x (count)
        : factor == 2 ? band->shapeLight2x (count)
                      : band->shapeLight1x (count);
    }

    ServiceProvider services;
    AudioMath audioMath{ services };
    StereoPort signal;
    MonoPort drive, grip, push, accent, tone, inputGain, outputGain;
    EnumState<Defs::DriveStyle> style;
    DriveFlexerModulation::Meters meters;
    std::unique_ptr<DriveFlexerModulation> band;
};

struct CurveCase
{
    int style;
    float drive, push, accent, input, expected;
    int paths; // bit 0: native rate, bit 1: 2x, bit 2: 4x
};

constexpr int allPaths = 7;
constexpr int exactPaths = 3; // the paths that compute powers and exponentials exactly
} // namespace

TEST (DriveShaping, CurvesOfEveryStyleMatchTheirReferenceValues)
{
    // Values from the definitions of the styles: clip, square, rectify and fold families at rest and driven.
    const CurveCase cases[] = {
        // Soft Clip
        { 0, 0.0f, 0.0f, 0.5f, 1.0f, 0.6f, allPaths },
        { 0, 0.0f, 0.0f, 0.5f, -1.0f, -0.833333f, allPaths },
        { 0, 0.0f, 0.0f, 0.5f, 0.5f, 0.375f, allPaths },
        { 0, 0.0f, 0.0f, 0.5f, -0.5f, -0.492063f, allPaths },
        { 0, 0.0f, 0.0f, 0.5f, 0.1f, 0.09375f, allPaths },
        { 0, 1.0f, 0.0f, 0.5f, 1.0f, 0.257456f, allPaths },
        { 0, 1.0f, 0.0f, 0.5f, -1.0f, -0.172643f, allPaths },
        { 0, 1.0f, 0.0f, 0.5f, 0.01f, 0.163288f, allPaths },
        { 0, 1.0f, 0.0f, 0.0f, 1.0f, 0.149732f, allPaths },
        { 0, 1.0f, 0.0f, 1.0f, 1.0f, 0.420118f, allPaths },
        { 0, 0.5f, 0.0f, 0.5f, 1.0f, 0.303383f, allPaths },
        { 0, 0.5f, 1.0f, 0.5f, 1.0f, 0.303383f, allPaths },           // Push plays no part
        { 0, 1.0f, 0.0f, 0.5f, 1000.0f, 1.5f * 0.172643f, allPaths }, // towards 1.5 G
        { 0, 1.0f, 0.0f, 0.5f, -1000.0f, -0.172643f, allPaths },      // towards -G
        // Smooth Clip
        { 1, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, exactPaths },
        { 1, 0.0f, 0.0f, 0.5f, 1.0f, 0.925f, exactPaths },
        { 1, 0.0f, 0.0f, 0.5f, 2.0f, 0.98269f, exactPaths },
        { 1, 0.0f, 0.0f, 0.5f, -1.0f, -0.925f, exactPaths },
        { 1, 0.0f, 0.0f, 0.5f, 0.85f, 0.85f, exactPaths }, // on the knee: the curve branch gives the knee
        { 1, 0.0f, 0.0f, 0.5f, 0.5f, 0.49996f, 4 },
        { 1, 0.0f, 0.0f, 0.5f, 1.0f, 0.92498f, 4 },
        { 1, 1.0f, 0.0f, 0.0f, 0.001f, 0.0257f, allPaths },
        { 1, 1.0f, 0.0f, 0.0f, 1.0f, 0.10041f, allPaths },
        // Hard Clip, first sub-sample after reset
        { 2, 0.0f, 0.0f, 0.5f, 0.5f, 0.25005f, allPaths },
        { 2, 0.0f, 0.0f, 0.5f, 2.0f, 0.75001f, allPaths },
        // Soft Square
        { 3, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, exactPaths },
        { 3, 0.0f, 0.0f, 0.5f, 0.5f, 0.499962628f, 4 },
        { 3, 0.0f, 0.0f, 0.5f, 1.0f, 0.999925196f, 4 },
        { 3, 1.0f, 0.0f, 0.5f, 0.5f, 0.90572366f * 0.301914f, exactPaths },
        { 3, 1.0f, 0.0f, 0.5f, -0.5f, -0.90572366f * 0.301914f, exactPaths },
        { 3, 1.0f, 0.0f, 0.5f, 0.5f, 0.905789554f * 0.301914f, 4 },
        { 3, 1.0f, 0.0f, 0.0f, 1.0f, 0.21709f, allPaths & ~4 },
        { 3, 1.0f, 0.0f, 1.0f, 1.0f, 0.425159f, exactPaths },
        { 3, 0.5f, 0.0f, 0.5f, 1.0f, 0.453202f, exactPaths },
        { 3, 1.0f, 0.0f, 0.0f, 0.5f, 0.1966f, exactPaths },
        { 3, 1.0f, 0.0f, 0.0f, -1.0f, -0.21709f, allPaths & ~4 },
        { 3, 1.0f, 0.7f, 0.5f, 0.5f, 0.90572366f * 0.301914f, exactPaths }, // Push plays no part
        // Hard Square (first sub-sample after reset, or with no square share at drive 0)
        { 4, 0.0f, 0.0f, 0.5f, 0.5f, 0.465811968f, allPaths },
        { 4, 0.0f, 0.0f, 0.5f, 1.0f, 0.777777791f, allPaths },
        { 4, 0.0f, 0.0f, 0.5f, 3.0f, 1.0f, allPaths },
        { 4, 1.0f, 0.0f, 0.5f, 0.5f, 0.928553f * 0.240719f, allPaths },
        // Soft Rectify
        { 5, 0.0f, 0.0f, 0.5f, -2.0f, 0.0f, allPaths },
        { 5, 0.0f, 0.0f, 0.5f, 1.0f, 0.9392f, allPaths },
        { 5, 0.0f, 0.0f, 0.5f, -3.0f, 0.9392f, allPaths },
        { 5, 0.0f, 0.0f, 0.5f, -1.0f, -0.9352f, allPaths },
        { 5, 0.0f, 0.0f, 0.5f, 0.5f, 0.5582f, allPaths },
        { 5, 0.0f, 0.0f, 0.5f, -0.5f, -0.6125f, allPaths },
        { 5, 0.0f, 0.0f, 0.5f, 2.0f, 1.0648f, allPaths },
        { 5, 0.0f, 0.0f, 0.5f, 0.1f, 0.1209f, allPaths },
        { 5, 0.0f, 0.0f, 0.5f, -0.1f, -0.1237f, allPaths },
        { 5, 0.0f, 1.0f, 0.5f, 0.5f, 0.3227f, allPaths },
        { 5, 0.0f, 1.0f, 0.5f, -1.0f, 0.9352f, allPaths },
        { 5, 0.0f, 1.0f, 0.5f, 2.0f, 1.8744f, allPaths },
        { 5, 0.0f, 1.0f, 0.5f, 0.1f, 0.0149f, allPaths },
        { 5, 0.0f, 0.5f, 0.5f, -1.0f, 0.0f, allPaths },
        { 5, 0.0f, 0.5f, 0.5f, 1.0f, 1.1707f, allPaths },
        { 5, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f, allPaths },
        { 5, 0.0f, 0.0f, 0.5f, -4.0f, 1.0648f, allPaths },
        { 5, 0.0f, 1.0f, 0.5f, -0.5f, 0.3227f, allPaths },
        { 5, 0.0f, 1.0f, 0.5f, 1.0f, 0.9352f, allPaths },
        { 5, 0.0f, 1.0f, 0.5f, 3.0f, 2.0f, allPaths },
        { 5, 0.0f, 1.0f, 0.5f, -3.0f, 2.0f, allPaths },
        { 5, 0.0f, 1.0f, 0.5f, -0.1f, 0.0149f, allPaths },
        // Hard Rectify
        { 6, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, allPaths },
        { 6, 0.0f, 0.0f, 0.5f, 2.0f, 1.0f, allPaths },
        { 6, 0.0f, 0.0f, 0.5f, -1.5f, -0.5f, allPaths },
        { 6, 0.0f, 0.0f, 0.5f, -2.0f, 0.0f, allPaths },
        { 6, 0.0f, 0.0f, 0.5f, -5.0f, 1.0f, allPaths },
        { 6, 0.0f, 1.0f, 0.5f, -0.5f, 0.5f, allPaths },
        { 6, 0.0f, 1.0f, 0.5f, 3.0f, 2.0f, allPaths },
        { 6, 0.0f, 0.5f, 0.5f, 2.0f, 1.5f, allPaths },
        { 6, 0.0f, 0.5f, 0.5f, -2.0f, 1.0f, allPaths },
        { 6, 1.0f, 0.0f, 0.5f, -0.0625f, -0.2283f, allPaths },
        { 6, 1.0f, 0.0f, 0.5f, 0.0625f, 0.2283f, allPaths },
        { 6, 1.0f, 0.0f, 0.5f, 1.0f, 0.2283f, allPaths },
        { 6, 1.0f, 0.0f, 0.5f, -0.1875f, 0.2283f, allPaths },
        { 6, 0.0f, 0.0f, 0.5f, -1.0f, -1.0f, allPaths },
        { 6, 0.0f, 0.0f, 0.5f, 0.1f, 0.1f, allPaths },
        { 6, 0.0f, 0.0f, 0.5f, 3.0f, 1.0f, allPaths },
        { 6, 0.0f, 0.0f, 0.5f, -3.0f, 1.0f, allPaths },
        { 6, 0.0f, 1.0f, 0.5f, 0.5f, 0.5f, allPaths },
        { 6, 0.0f, 1.0f, 0.5f, -1.0f, 1.0f, allPaths },
        { 6, 0.0f, 1.0f, 0.5f, -2.0f, 2.0f, allPaths },
        { 6, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f, allPaths },
        { 6, 0.0f, 0.5f, 0.5f, -1.0f, 0.0f, allPaths },
        { 6, 0.0f, 0.5f, 0.5f, 3.0f, 1.5f, allPaths },
        // Skew Fold
        { 7, 0.0f, 0.0f, 0.5f, 0.001f, 0.001279f, allPaths },
        { 7, 0.0f, 0.0f, 0.5f, 0.1f, 0.1227f, allPaths },
        { 7, 0.0f, 0.0f, 0.5f, 0.5f, 0.51493f, allPaths },
        { 7, 0.0f, 0.0f, 0.5f, 1.0f, 0.81975f, allPaths },
        { 7, 0.0f, 0.0f, 0.5f, -1.0f, -0.81975f, allPaths },
        { 7, 0.0f, 0.0f, 0.5f, 2.0f, 0.9990f, allPaths },
        { 7, 0.0f, 1.0f, 0.5f, 0.5f, 0.20446f, allPaths },
        { 7, 0.0f, 1.0f, 0.5f, 1.0f, 0.27797f, allPaths },
        { 7, 0.0f, 1.0f, 0.5f, -1.0f, -0.9544f, allPaths },
        { 7, 1.0f, 0.0f, 0.5f, 0.1f, 0.16152f, allPaths },
        { 7, 1.0f, 0.0f, 0.5f, 1.0f, 0.14780f, allPaths },
        { 7, 0.0f, 0.0f, 0.5f, -0.5f, -0.51493f, allPaths },
        // Sine Fold
        { 8, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, allPaths },
        { 8, 0.0f, 0.0f, 0.5f, 1.0f, 0.92074f, allPaths },
        { 8, 0.0f, 0.0f, 0.5f, 2.0f, 0.5706f, allPaths },
        { 8, 0.0f, 1.0f, 0.5f, 0.25f, 0.06121f, allPaths },
        { 8, 0.0f, 1.0f, 0.5f, 0.5f, 0.22985f, allPaths },
        { 8, 0.0f, 1.0f, 0.5f, -1.0f, 0.70807f, allPaths },
        { 8, 0.0f, 1.0f, 0.5f, 0.1f, 0.0100f, allPaths },
        { 8, 1.0f, 0.0f, 0.5f, 0.001f, 0.011962f, allPaths },
        { 8, 1.0f, 0.0f, 0.5f, 0.01f, 0.11943f, allPaths },
        { 8, 1.0f, 0.0f, 0.5f, 1.0f, 0.16764f, allPaths },
        { 8, 0.0f, 0.0f, 0.5f, -1.0f, -0.92074f, allPaths },
        { 8, 0.0f, 0.0f, 0.5f, -0.5f, -0.5f, allPaths },
        { 8, 0.0f, 1.0f, 0.5f, 1.0f, 0.70807f, allPaths },
        { 8, 0.0f, 1.0f, 0.5f, -0.1f, 0.0100f, allPaths },
        // Triangle Fold
        { 9, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, allPaths },
        { 9, 0.0f, 0.0f, 0.5f, 1.0f, 1.0f, allPaths },
        { 9, 0.0f, 0.0f, 0.5f, 1.5f, 0.5f, allPaths },
        { 9, 0.0f, 0.0f, 0.5f, 2.0f, 0.0f, allPaths },
        { 9, 0.0f, 0.0f, 0.5f, 3.0f, 1.0f, allPaths },
        { 9, 0.0f, 0.0f, 0.5f, -1.5f, -0.5f, allPaths },
        { 9, 0.0f, 0.5f, 0.5f, 0.1f, -0.1f, allPaths },
        { 9, 0.0f, 0.5f, 0.5f, -0.1f, -0.1f, allPaths },
        { 9, 0.0f, 1.0f, 0.5f, -0.1f, 0.1f, allPaths },
        { 9, 1.0f, 0.0f, 0.5f, 0.01f, 0.0797f, allPaths },
        { 9, 0.0f, 0.0f, 0.5f, -0.5f, -0.5f, allPaths },
        { 9, 0.0f, 1.0f, 0.5f, 0.1f, 0.1f, allPaths },
        { 9, 0.0f, 1.0f, 0.5f, -1.0f, 1.0f, allPaths },
        { 9, 0.0f, 1.0f, 0.5f, 1.5f, 0.5f, allPaths },
        // Saw Fold
        { 10, 0.0f, 0.0f, 0.5f, 1.5f, 0.5f, allPaths },
        { 10, 0.0f, 0.0f, 0.5f, -1.5f, -0.5f, allPaths },
        { 10, 0.0f, 0.0f, 0.5f, 1.0f, 0.0f, allPaths },
        { 10, 0.0f, 0.0f, 0.5f, 0.3f, 0.3f, allPaths },
        { 10, 1.0f, 0.0f, 0.5f, 0.01f, 0.2323457f * 22.62742f * 0.01f, allPaths },
        { 10, 0.0f, 1.0f, 0.5f, 0.02f, -0.98f * 0.4726892f, allPaths },
        { 10, 0.0f, 0.5f, 0.5f, 0.25f, 0.1783f, allPaths },
        { 10, 0.0f, 0.5f, 0.5f, -0.5f, -0.3566f, allPaths },
        { 10, 0.0f, 0.5f, 0.5f, -1.0f, -0.7132f, allPaths },
        { 10, 0.0f, 0.5f, 0.5f, 0.5f, -0.3566f, allPaths },
        { 10, 0.0f, 0.0f, 0.5f, -1.0f, 0.0f, allPaths },
        { 10, 0.0f, 0.0f, 0.5f, 2.0f, 0.0f, allPaths },
        { 10, 0.0f, 0.0f, 0.5f, -2.0f, 0.0f, allPaths },
        { 10, 0.0f, 0.0f, 0.5f, -0.3f, -0.3f, allPaths },
        { 10, 0.0f, 1.0f, 0.5f, 0.1f, -0.4254f, allPaths },
        { 10, 0.0f, 1.0f, 0.5f, -0.5f, -0.2363f, allPaths },
        { 10, 0.0f, 1.0f, 0.5f, 0.005f, 0.005f * 0.4726892f, allPaths }, // just below the first wrap at 0.01
        { 10, 0.0f, 1.0f, 0.5f, -1.9f, -1.9f * 0.4726892f, allPaths },   // negative input on the central ramp
        { 10, 1.0f, 0.0f, 0.0f, 0.01f, 0.1612218f * 22.62742f * 0.01f, allPaths },
        { 10, 1.0f, 0.0f, 1.0f, 0.01f, 0.3316184f * 22.62742f * 0.01f, allPaths },
        { 10, 1.0f, 1.0f, 0.5f, 0.01f, (0.2262742f + 0.99f - 1.0f - 0.99f) * 0.2323457f, allPaths },
        { 10, 0.5f, 0.0f, 0.5f, 0.01f, 0.3406203f * 6.406854f * 0.01f, allPaths },
        { 10, 0.5f, 0.0f, 0.5f, 0.16f, (6.406854f * 0.16f - 1.0f) * 0.3406203f, allPaths }, // past the wrap
        // Extreme Fold
        { 11, 0.0f, 0.0f, 0.5f, 0.001f, 0.0009999995f, allPaths },
        { 11, 0.0f, 0.0f, 0.5f, 0.1f, 0.09952f, allPaths },
        { 11, 0.0f, 0.0f, 0.5f, 0.5f, 0.4470f, allPaths },
        { 11, 0.0f, 0.0f, 0.5f, -0.5f, -0.4470f, allPaths },
        { 11, 0.0f, 0.0f, 0.5f, 1.0f, 0.6837f, allPaths },
        { 11, 0.0f, 0.0f, 0.5f, 2.0f, 0.6966f, allPaths },
        { 11, 0.0f, 1.0f, 0.5f, 0.1f, 0.2047f, allPaths },
        { 11, 0.0f, 1.0f, 0.5f, -0.1f, -0.2047f, allPaths },
        { 11, 1.0f, 0.0f, 0.5f, 0.1f, 0.1378f, allPaths },
        { 11, 1.0f, 0.0f, 0.5f, 0.5f, -0.1378f, allPaths },
        { 11, 1.0f, 0.0f, 0.5f, 1.0f, -0.1378f, allPaths },
    };

    for (int factor : { 1, 2, 4 })
    {
        DriveBand band (factor == 4 ? 44100.0 : factor == 2 ? 96000.0 : 192000.0);
        for (const auto& c : cases)
        {
            if ((c.paths & (factor == 1 ? 1 : factor == 2 ? 2 : 4)) == 0)
                continue;
            band.band->reset();
            const float out = band.shapeOne (factor, c.style, c.drive, c.push, c.accent, c.input);
            EXPECT_NEAR (out, c.expected, 1e-4f)
                << "factor " << factor << ", style " << c.style << ", drive " << c.drive << ", push " << c.push
                << ", accent " << c.accent << ", input " << c.input;
        }
    }
}

TEST (DriveShaping, CompensationGainsMatchTheirReferenceValues)
{
    using namespace DriveShaping;
    struct Case
    {
        float gain, weight, accent, expected;
    };
    const Case cases[] = {
        { 256.0f, 0.5f, 0.0f, 0.100406f },
        { 256.0f, 0.5f, 0.5f, 0.172643f },
        { 256.0f, 0.5f, 1.0f, 0.281720f },
        { 16.0f, 0.5f, 0.5f, 0.2283f },
        { 25.62890625f, 0.5f, 0.5f, 0.2141f },
        { 16.0f, 0.5f, 0.0f, 0.1475f },
        { 16.0f, 0.5f, 1.0f, 0.3462f },
        { 5.0625f, 0.5f, 0.5f, 0.2998f },
        { 7.0f, 0.4f, 0.0f, 0.21709f },
        { 7.0f, 0.4f, 0.5f, 0.301914f },
        { 7.0f, 0.4f, 1.0f, 0.425159f },
        { 2.5f, 0.4f, 0.0f, 0.41975f },
        { 2.0f, 1.0f, 0.0f, 0.503572f },
        { 2.0f, 1.0f, 0.5f, 0.50856f },
        { 2.0f, 1.0f, 1.0f, 0.522372f },
        { 5.0f, 1.0f, 0.0f, 0.214713f },
        { 5.0f, 1.0f, 0.5f, 0.240719f },
        { 5.0f, 1.0f, 1.0f, 0.301217f },
        { 39.0625f, 0.5f, 0.5f, 0.2040f },
        { 39.0625f, 0.5f, 0.0f, 0.1242f },
        { 39.0625f, 0.5f, 1.0f, 0.3205f },
        { 9.37890625f, 0.5f, 0.5f, 0.2514f },
        { 1.0f, 0.5f, 0.3f, 1.0f },
        { 25.62890625f, 0.5f, 0.0f, 0.1332f },
        { 25.62890625f, 0.5f, 1.0f, 0.3316f },
        { 2.5f, 0.4f, 0.5f, 0.453202f },
        { 2.5f, 0.4f, 1.0f, 0.525874f },
        { 200.0f, 0.43f, 0.0f, 0.1159f }, // Skew Fold at drive 1, push 0
        { 200.0f, 0.43f, 0.5f, 0.1967f },
        { 200.0f, 0.43f, 1.0f, 0.3150f },
        { 61.3588f, 0.5f, 0.0f, 0.1168f }, // Sine Fold at drive 1: (1 + 1.79878783)^4
        { 61.3588f, 0.5f, 0.5f, 0.1949f },
        { 61.3588f, 0.5f, 1.0f, 0.3098f },
        { 13.01247f, 0.5f, 0.5f, 0.23606f }, // Sine Fold at drive 0.5: (1 + 0.89939392)^4
        { 25.875f, 0.43f, 0.5f, 0.23629f },  // Skew Fold at drive 0.5: (0.125 x 0.995 + 0.005) / 0.005
    };
    for (const auto& c : cases)
        EXPECT_NEAR (levelCompensation (c.gain, compensationConstant (c.weight, c.accent)), c.expected, 1e-4f)
            << c.gain << " " << c.weight << " " << c.accent;

    EXPECT_FLOAT_EQ (accentFactor (0.0f), 2.0f);
    EXPECT_FLOAT_EQ (accentFactor (0.5f), 1.0f);
    EXPECT_FLOAT_EQ (accentFactor (1.0f), 0.5f);
    // Extreme Fold's logarithmic law: drive 1, push 0 gives Z = 7.5 and g = 421.875.
    EXPECT_NEAR (logCompensation (421.875f, compensationConstant (0.333f, 0.5f)), 0.10849f, 1e-4f);
    EXPECT_NEAR (logCompensation (2.744f, compensationConstant (0.333f, 0.5f)), 0.4663f, 1e-4f);
    EXPECT_NEAR (logCompensation (421.875f, compensationConstant (0.333f, 0.0f)), 0.06478f, 1e-4f);
    EXPECT_NEAR (logCompensation (421.875f, compensationConstant (0.333f, 1.0f)), 0.17828f, 1e-4f);
    EXPECT_NEAR (logCompensation (592.704f, compensationConstant (0.333f, 0.5f)), 0.10300f, 1e-4f);
    EXPECT_NEAR (compensationConstant (0.333f, 0.5f), 0.69069f, 1e-4f);
    // Saw Fold's law of the compensation drive's gain: 1 + 21.6274166 u^2, with u = 0.3 at drive 0 and push 1.
    EXPECT_NEAR (logCompensation (0.09f * 21.6274166f + 1.0f, compensationConstant (0.25f, 0.5f)), 0.4726892f, 1e-4f);
    EXPECT_NEAR (logCompensation (22.62742f, compensationConstant (0.25f, 0.5f)), 0.2323457f, 1e-4f);
    // Skew Fold's curve at the push offset of drive 0, push 1, and its saturation beyond about 1.3147.
    EXPECT_NEAR (skewFold (0.004f), 0.71947f, 1e-4f);
    EXPECT_NEAR (skewFold (1.4f), 0.99994f, 1e-4f);
    EXPECT_NEAR (skewFold (-5.0f), -0.99994f, 1e-4f);
    EXPECT_NEAR (fastExp2 (0.0f), 0.999925196f, 1e-7f);
    EXPECT_EQ (fastLog2 (0.0f), -127.0f);
    EXPECT_EQ (fastExp2 (-127.0f), 0.0f);
}

TEST (DriveShaping, ClipHistoriesFollowEverySubSampleAndTheLightKernel)
{
    for (int factor : { 1, 2, 4 })
    {
        DriveBand band (factor == 4 ? 44100.0 : factor == 2 ? 96000.0 : 192000.0);
        band.setStyle (2);
        // From a history of 0.5 to 2.0, and a tiny step from 0.3 to 0.30001.
        const std::pair<float, float> steps[] = { { 0.5f, 0.91667f }, { 0.3f, 0.3000095f } };
        for (auto [from, expected] : steps)
        {
            band.band->reset();
            band.band->getOversampled (0)[0] = from;
            band.band->shapeFull1x (1); // one native-rate sample leaves the history at `from`
            EXPECT_DOUBLE_EQ (band.band->getHardClipHistory (0), (double) from);
            band.band->getOversampled (0)[0] = from == 0.5f ? 2.0f : 0.30001f;
            band.band->shapeFull1x (1);
            EXPECT_NEAR (band.band->getOversampled (0)[0], expected, 1e-5f);
        }

        // Steady input after the first sub-sample: the step is 0, so the clip styles give their plain clip (Hard
        // Clip) or a square value of 1 (Hard Square), times the compensation.
        struct SteadyCase
        {
            int style;
            float drive, accent, input, expected;
        };
        for (auto c : { SteadyCase{ 4, 1.0f, 0.5f, 0.5f, 0.223525137f },
                        SteadyCase{ 4, 1.0f, 0.0f, 0.5f, 0.928571403f * 0.214713f },
                        SteadyCase{ 4, 0.5f, 0.5f, 0.5f, 0.327887207f },
                        SteadyCase{ 2, 0.0f, 0.5f, 0.5f, 0.5f },
                        SteadyCase{ 2, 0.0f, 0.5f, 1.5f, 1.0f },
                        SteadyCase{ 2, 0.0f, 0.5f, -1.5f, -1.0f },
                        SteadyCase{ 2, 1.0f, 0.5f, 1.0f / 256.0f, 0.172643f },
                        SteadyCase{ 2, 1.0f, 0.5f, -0.5f, -0.172643f } })
        {
            band.band->reset();
            band.setStyle (c.style);
            band.drive.setConstant (c.drive);
            band.accent.setConstant (c.accent);
            for (int ch = 0; ch < 2; ++ch)
                for (int j = 0; j < 2 * factor; ++j)
                    band.band->getOversampled (ch)[j] = c.input;
            band.fullKernel (factor, 2);
            EXPECT_NEAR (band.band->getOversampled (0)[2 * factor - 1], c.expected, 1e-5f)
                << "factor " << factor << ", style " << c.style << ", drive " << c.drive << ", input " << c.input;
        }

        // Hard Square across a jump from -0.5 to 0.5: the antiderivative difference is 0, so the square value at
        // the jump is about 0 and only the soft clip of 0.5 is left; with the same input again it is 1.
        band.band->reset();
        band.setStyle (4);
        band.drive.setConstant (1.0f);
        band.accent.setConstant (0.5f);
        for (int ch = 0; ch < 2; ++ch)
            for (int j = 0; j < 2 * factor; ++j)
                band.band->getOversampled (ch)[j] = j < factor ? -0.5f : 0.5f;
        band.fullKernel (factor, 2);
        EXPECT_NEAR (band.band->getOversampled (0)[factor], 0.465811968f * 0.240719f, 1e-5f) << factor;
        if (factor > 1)
            EXPECT_NEAR (band.band->getOversampled (0)[factor + 1], 0.223525137f, 1e-5f) << factor;

        // Light kernels leave the signal alone and bring the histories to the driven last sub-sample.
        band.drive.setConstant (0.0f);
        for (int j = 0; j < factor; ++j)
        {
            band.band->getOversampled (0)[j] = j == factor - 1 ? 0.3f : 0.9f;
            band.band->getOversampled (1)[j] = j == factor - 1 ? -0.1f : 0.9f;
        }
        band.lightKernel (factor, 1);
        EXPECT_EQ (band.band->getOversampled (0)[factor - 1], 0.3f);
        EXPECT_DOUBLE_EQ (band.band->getHardSquareHistory (0), (double) (10000.0f * 0.3f));
        EXPECT_DOUBLE_EQ (band.band->getHardSquareHistory (1), (double) (10000.0f * -0.1f));
        band.setStyle (2);
        band.lightKernel (factor, 1);
        EXPECT_DOUBLE_EQ (band.band->getHardClipHistory (0), (double) 0.3f);
    }
}

TEST (DriveShaping, GripStageExpandsQuietSubSamples)
{
    struct Case
    {
        int factor;
        float grip, drive, input, expected, tolerance;
    };
    const Case cases[] = {
        { 2, 1.0f, 1.0f, 0.5f, 0.15625f, 1e-6f },
        { 1, 1.0f, 1.0f, 0.5f, 0.15625f, 1e-6f },
        { 4, 1.0f, 1.0f, 0.5f, 0.15625f, 1e-3f },
        { 1, 1.0f, 1.0f, 0.9f, 1.125f, 1e-6f },
        { 1, 1.0f, 0.0f, -0.2f, -0.0854f, 1e-4f },
        { 2, 1.0f, -1.0f, -0.2f, -0.0854f, 1e-4f },
        { 4, 0.0f, 1.0f, 0.7f, 0.7f, 0.0f },
        { 2, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f },
        { 4, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f },
        // Grip 0.5 at drive 0: k = 0.25, p = 1.75, lift 1.0625; 0.1 lies below the threshold (about 0.186).
        { 2, 0.5f, 0.0f, 0.1f, 1.25f * 0.25f * std::pow (0.4f, 1.75f) * 1.0625f, 1e-6f },
        { 1, 0.5f, 0.0f, 0.3f, 0.3f * 1.0625f, 1e-6f },
    };
    for (const auto& c : cases)
    {
        DriveBand band;
        band.grip.setConstant (c.grip);
        band.drive.setConstant (c.drive);
        band.band->getOversampled (0)[0] = c.input;
        c.factor == 4   ? band.band->applyGrip4x (1)
        : c.factor == 2 ? band.band->applyGrip2x (1)
                        : band.band->applyGrip1x (1);
        EXPECT_NEAR (band.band->getOversampled (0)[0], c.expected, c.tolerance) << c.factor << " " << c.input;
    }
}

TEST (DriveShaping, VaryingParametersGiveThePerSampleResultInEveryStyleAndPath)
{
    // The full kernels shape runs of base-rate samples that share their parameter values with one frame. Buffers
    // that vary (in runs of equal values and in single steps) must give exactly what each base-rate sample gives
    // alone with constant buffers, grip stage and clip histories included.
    constexpr int count = 12;
    const float drives[count] = { 0.2f, 0.2f, 0.2f, 0.7f, 0.7f, 0.0f, 1.0f, 1.0f, 0.4f, 0.4f, 0.4f, 0.9f };
    const float pushes[count] = { 0.0f, 0.0f, 0.3f, 0.3f, 0.3f, 0.3f, 1.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f };
    const float accents[count] = { 0.5f, 0.5f, 0.5f, 0.5f, 0.1f, 0.1f, 0.9f, 0.9f, 0.9f, 0.5f, 0.5f, 0.5f };
    const float grips[count] = { 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 1.0f, 1.0f, 0.2f, 0.2f, 0.0f, 0.0f };
    auto input = [] (int ch, int k) { return 0.6f * std::sin (0.37f * (float) k + (float) ch) * (float) (1 + k % 3); };

    for (int factor : { 1, 2, 4 })
    {
        const double rate = factor == 4 ? 44100.0 : factor == 2 ? 96000.0 : 192000.0;
        for (int style = 0; style < 12; ++style)
        {
            DriveBand varying (rate), single (rate);
            varying.setStyle (style);
            single.setStyle (style);
            for (auto* port : { &varying.drive, &varying.push, &varying.accent, &varying.grip })
                port->setVarying (true);
            for (int i = 0; i < count; ++i)
            {
                varying.drive[i] = drives[i];
                varying.push[i] = pushes[i];
                varying.accent[i] = accents[i];
                varying.grip[i] = grips[i];
            }
            for (int ch = 0; ch < 2; ++ch)
                for (int k = 0; k < factor * count; ++k)
                    varying.band->getOversampled (ch)[k] = input (ch, k);
            varying.fullKernel (factor, count);

            for (int i = 0; i < count; ++i)
            {
                single.drive.setConstant (drives[i]);
                single.push.setConstant (pushes[i]);
                single.accent.setConstant (accents[i]);
                single.grip.setConstant (grips[i]);
                for (int ch = 0; ch < 2; ++ch)
                    for (int j = 0; j < factor; ++j)
                        single.band->getOversampled (ch)[j] = input (ch, factor * i + j);
                single.fullKernel (factor, 1);
                for (int ch = 0; ch < 2; ++ch)
                    for (int j = 0; j < factor; ++j)
                        ASSERT_EQ (varying.band->getOversampled (ch)[factor * i + j],
                                   single.band->getOversampled (ch)[j])
                            << "factor " << factor << ", style " << style << ", sample " << i << ", channel " << ch;
            }
        }
    }
}

TEST (DriveShaping, WholeBlocksShapeEverySubSampleAsItsSampleAloneDoes)
{
    // A block with constant parameters is shaped many sub-samples per instruction (in registers as wide as the
    // processor offers); one base-rate sample alone is shaped one sub-sample at a time. Every style must give the same
    // bits both ways, on sub-samples from silence to far beyond the folds.
    constexpr int count = 512;
    auto input = [] (int ch, int k)
    { return (2.5f + (float) ch) * std::sin (0.0123f * (float) k * (float) (1 + k % 7)) * (float) (k % 5) * 0.5f; };
    for (int factor : { 1, 2, 4 })
    {
        const double rate = factor == 4 ? 44100.0 : factor == 2 ? 96000.0 : 192000.0;
        for (int style = 0; style < 12; ++style)
        {
            DriveBand whole (rate), single (rate);
            for (auto* band : { &whole, &single })
            {
                band->setStyle (style);
                band->drive.setConstant (0.7f);
                band->push.setConstant (0.4f);
                band->accent.setConstant (0.3f);
            }
            for (int ch = 0; ch < 2; ++ch)
                for (int k = 0; k < factor * count; ++k)
                    whole.band->getOversampled (ch)[k] = input (ch, k);
            whole.fullKernel (factor, count);
            for (int i = 0; i < count; ++i)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int j = 0; j < factor; ++j)
                        single.band->getOversampled (ch)[j] = input (ch, factor * i + j);
                single.fullKernel (factor, 1);
                for (int ch = 0; ch < 2; ++ch)
                    for (int j = 0; j < factor; ++j)
                        ASSERT_EQ (whole.band->getOversampled (ch)[factor * i + j], single.band->getOversampled (ch)[j])
                            << "factor " << factor << ", style " << style << ", sample " << i << ", channel " << ch;
            }
        }
    }
}

TEST (DriveShaping, FoldSineFollowsTheSineAndStaysWithinItsRange)
{
    // Sine Fold's sine: within 2e-7 of the sine over the range a fold meets, and never outside [-1, 1], however far
    // a loud input drives it.
    double worst = 0.0;
    for (double x = -1000.0; x <= 1000.0; x += 0.00731)
    {
        const float value = (float) x;
        worst = std::max (worst, std::abs ((double) DriveShaping::foldSine (value) - std::sin ((double) value)));
    }
    EXPECT_LT (worst, 2e-7);
    for (float x : { 1.0e5f, -3.3e6f, 1.0e9f, -3.0e38f })
        EXPECT_LE (std::abs (DriveShaping::foldSine (x)), 1.0f) << x;
    EXPECT_EQ (DriveShaping::foldSine (0.0f), 0.0f);
    EXPECT_TRUE (std::isnan (DriveShaping::foldSine (std::nanf (""))));
}

TEST (DriveShaping, SilenceStaysSilentInEveryStyleAtEveryRate)
{
    for (double rate : { 44100.0, 96000.0, 192000.0 })
        for (int style = 0; style < 12; ++style)
        {
            DriveBand band (rate);
            band.setStyle (style);
            band.drive.setConstant (0.8f);
            band.push.setConstant (0.6f);
            band.grip.setConstant (0.3f);
            band.tone.setConstant (0.2f);
            band.inputGain.setConstant (0.9f);
            for (int block = 0; block < 3; ++block)
            {
                band.signal.setConstant (0.0f);
                band.band->process (512);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 512; ++i)
                        ASSERT_EQ (band.signal.getChannel (ch)[i], 0.0f) << rate << " style " << style;
            }
        }
}

TEST (DriveBandProcessing, PathsAndLatencyFollowTheRate)
{
    struct Case
    {
        double rate;
        int factor, latency;
    };
    for (auto c : { Case{ 44100.0, 4, 16 },
                    Case{ 88199.0, 4, 16 },
                    Case{ 88200.0, 2, 16 },
                    Case{ 96000.0, 2, 16 },
                    Case{ 176400.0, 1, 0 },
                    Case{ 192000.0, 1, 0 } })
    {
        DriveBand band (c.rate);
        EXPECT_EQ (DriveFlexerModulation::getOversamplingFactor (c.rate), c.factor);
        EXPECT_EQ (band.band->getLatency(), c.latency);
    }
    EXPECT_EQ (DriveFlexerModulation::getOversamplingFactor (std::nan ("")), 4);
}

TEST (DriveBandProcessing, ImpulseComesOutSixteenSamplesLaterAtUnityGain)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        DriveBand band (rate);
        std::vector<float> out;
        for (int block = 0; block < 2; ++block)
        {
            band.signal.setVarying (true);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    band.signal.getChannel (ch)[i] = block == 0 && i == 0 ? 1.0f : 0.0f;
            band.band->process (512);
            out.insert (out.end(), band.signal.getChannel (0), band.signal.getChannel (0) + 512);
        }
        const auto peak =
            std::max_element (out.begin(), out.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
        EXPECT_EQ (peak - out.begin(), 16) << rate;
        EXPECT_EQ (out[0], 0.0f); // the decimator's one-sample output delay
    }

    // Unit gain at low frequencies: a 1 kHz sine keeps its level through the resting band.
    for (double rate : { 44100.0, 96000.0, 192000.0 })
    {
        DriveBand band (rate);
        double inEnergy = 0.0, outEnergy = 0.0;
        int n = 0;
        for (int block = 0; block < 40; ++block)
        {
            band.signal.setVarying (true);
            for (int i = 0; i < 512; ++i, ++n)
            {
                const float x = (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * n / rate));
                band.signal.getChannel (0)[i] = x;
                band.signal.getChannel (1)[i] = x;
                if (block >= 20)
                    inEnergy += (double) x * x;
            }
            band.band->process (512);
            if (block >= 20)
                for (int i = 0; i < 512; ++i)
                    outEnergy += (double) band.signal.getChannel (0)[i] * band.signal.getChannel (0)[i];
        }
        EXPECT_NEAR (std::sqrt (outEnergy / inEnergy), 1.0, 0.01) << rate;
    }
}

TEST (DriveBandProcessing, OversamplingIsExactAcrossBlockSizesAndKeepsTheChannelsApart)
{
    // Two different noises, run through a driven band in blocks of 512 and in odd block sizes, and with the channels
    // swapped: the up- and down-sampling filters carry their history across blocks and never mix the channels, so
    // every run gives the same samples bit for bit.
    constexpr int total = 1536;
    std::vector<float> a (total), b (total);
    juce::Random random (48);
    for (int i = 0; i < total; ++i)
    {
        a[(size_t) i] = random.nextFloat() - 0.5f;
        b[(size_t) i] = 0.25f * std::sin (0.05f * (float) i) + 0.1f * (random.nextFloat() - 0.5f);
    }
    const auto run = [&] (double rate, const std::vector<int>& blocks, bool swapped)
    {
        DriveBand band (rate);
        band.setStyle (0);
        band.drive.setConstant (0.3f);
        std::array<std::vector<float>, 2> out;
        int at = 0;
        for (size_t k = 0; at < total; ++k)
        {
            const int count = std::min (blocks[k % blocks.size()], total - at);
            band.signal.setVarying (true);
            for (int i = 0; i < count; ++i)
            {
                band.signal.getChannel (swapped ? 1 : 0)[i] = a[(size_t) (at + i)];
                band.signal.getChannel (swapped ? 0 : 1)[i] = b[(size_t) (at + i)];
            }
            band.band->process (count);
            for (int ch = 0; ch < 2; ++ch)
                out[(size_t) ch].insert (out[(size_t) ch].end(),
                                         band.signal.getChannel (ch),
                                         band.signal.getChannel (ch) + count);
            at += count;
        }
        if (swapped)
            std::swap (out[0], out[1]);
        return out;
    };
    for (double rate : { 44100.0, 96000.0 })
    {
        const auto whole = run (rate, { 512 }, false);
        EXPECT_GT (std::abs (whole[0][100]), 0.0f);
        const auto odd = run (rate, { 7, 1, 130, 3, 509, 2, 64 }, false);
        const auto swapped = run (rate, { 5, 512, 17 }, true);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < total; ++i)
            {
                ASSERT_EQ (whole[(size_t) ch][(size_t) i], odd[(size_t) ch][(size_t) i])
                    << rate << " " << ch << " " << i;
                ASSERT_EQ (whole[(size_t) ch][(size_t) i], swapped[(size_t) ch][(size_t) i])
                    << rate << " " << ch << " " << i;
            }
    }
}

TEST (DriveBandProcessing, BandsSteppedTogetherGetExactlyWhatTheirOwnCallsGive)
{
    // Three bands with their own settings and signals, run alone and as a group (the first member's call runs every
    // member, the later calls take their blocks): each band's samples and filter memories match bit for bit, over
    // blocks of several lengths, at both oversampling factors and for every pair of members.
    struct Case
    {
        double rate;
        std::array<bool, 3> members;
    };
    const Case cases[] = {
        { 44100.0, { true, true, true } }, { 44100.0, { false, true, true } }, { 44100.0, { true, false, true } },
        { 96000.0, { true, true, true } }, { 96000.0, { true, true, false } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " " << c.members[0] << c.members[1] << c.members[2]);
        std::array<std::unique_ptr<DriveBand>, 3> alone, grouped;
        for (int b = 0; b < 3; ++b)
            for (auto* set : { &alone, &grouped })
            {
                auto& band = (*set)[(size_t) b];
                band = std::make_unique<DriveBand> (c.rate);
                band->setStyle (b == 2 ? 4 : b);
                band->drive.setConstant (0.2f + 0.3f * (float) b);
                band->outputGain.setConstant (b == 1 ? 0.4f : 0.5f);
                band->tone.setConstant (b == 0 ? 0.8f : 0.5f);
            }
        DriveBandGroup group ({ grouped[0]->band.get(), grouped[1]->band.get(), grouped[2]->band.get() });
        BandGroupChoice choice;
        choice.members = c.members;
        choice.count = (int) std::count (c.members.begin(), c.members.end(), true);
        choice.type = 1;

        juce::Random random (7);
        for (int count : { 512, 100, 37, 512 })
        {
            for (int b = 0; b < 3; ++b)
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < count; ++i)
                    {
                        const float x = 0.8f * (random.nextFloat() - 0.5f) + 0.05f * (float) b;
                        alone[(size_t) b]->signal.getChannel (ch)[i] = x;
                        grouped[(size_t) b]->signal.getChannel (ch)[i] = x;
                    }
            for (int b = 0; b < 3; ++b)
            {
                alone[(size_t) b]->signal.setVarying (true);
                grouped[(size_t) b]->signal.setVarying (true);
            }
            group.arm (choice);
            for (int b = 0; b < 3; ++b)
            {
                alone[(size_t) b]->band->process (count);
                grouped[(size_t) b]->band->process (count);
            }
            group.clear();
            for (int b = 0; b < 3; ++b)
                for (int ch = 0; ch < 2; ++ch)
                {
                    ASSERT_EQ (grouped[(size_t) b]->band->getDcState (ch), alone[(size_t) b]->band->getDcState (ch))
                        << "band " << b;
                    for (int i = 0; i < count; ++i)
                        ASSERT_EQ (grouped[(size_t) b]->signal.getChannel (ch)[i],
                                   alone[(size_t) b]->signal.getChannel (ch)[i])
                            << "band " << b << " channel " << ch << " at " << i << " of " << count;
                }
        }
        EXPECT_NE (alone[1]->signal.getChannel (0)[10], 0.0f);
    }
}

TEST (DriveBandProcessing, GainStagesMapTheirSettings)
{
    struct Case
    {
        float inputGain, outputGain, expected;
    };
    for (auto c : { Case{ 0.0f, 0.5f, 0.25f },
                    Case{ 1.0f, 0.5f, 64.0f },
                    Case{ 0.5f, 0.0f, 1.0f / 64.0f },
                    Case{ 0.5f, 1.0f, 4.0f },
                    Case{ 0.5f, 0.5f, 1.0f } })
    {
        // At 192 kHz nothing is oversampled; Soft Square at drive 0 on the native path is the identity.
        DriveBand band (192000.0);
        band.setStyle (3);
        band.inputGain.setConstant (c.inputGain);
        band.outputGain.setConstant (c.outputGain);
        band.signal.setConstant (0.01f);
        band.band->process (8);
        // The 10 Hz DC blocker takes a tiny share of the first sample.
        EXPECT_NEAR (band.signal.getChannel (0)[0] / 0.01f, c.expected, c.expected * 2e-3f)
            << c.inputGain << " " << c.outputGain;
    }
}

TEST (DriveBandProcessing, RestingBandIsOnlyFilteredAndToneAtCentreIsSkipped)
{
    // Light kernel at 192 kHz: the signal is not shaped, even above full scale; only the DC blocker acts.
    DriveBand band (192000.0);
    band.setStyle (0);
    band.push.setConstant (0.7f); // Push alone never selects the full kernel for Soft Clip
    band.signal.setConstant (3.0f);
    band.band->process (4);
    EXPECT_NEAR (band.signal.getChannel (0)[0], 3.0f, 3.0f * 1e-3f);

    // Sine Fold with the same Push runs the full kernel.
    DriveBand folded (192000.0);
    folded.setStyle (8);
    folded.push.setConstant (0.7f);
    folded.signal.setConstant (3.0f);
    folded.band->process (4);
    EXPECT_GT (std::abs (folded.signal.getChannel (0)[0] - 3.0f), 0.5f);
}

TEST (DriveBandProcessing, FullKernelRunsWhenAnyShapingParameterIsActive)
{
    // At 192 kHz a sample of 3 passes a resting band (light kernel) nearly unchanged (only the 10 Hz DC blocker
    // acts); the full kernel shapes it even at drive 0. Push counts only for the styles from Soft Rectify on.
    struct Case
    {
        int style;
        float inputGain, drive, grip, push;
        bool varyingDrive, varyingGrip, varyingPush, full;
    };
    const Case cases[] = {
        { 0, 0.5f, 0.0f, 0.0f, 0.0f, false, false, false, false },
        { 0, 0.5001f, 0.0f, 0.0f, 0.0f, false, false, false, true },
        { 0, 0.4999f, 0.0f, 0.0f, 0.0f, false, false, false, true },
        { 0, 0.5f, 0.0f, 0.0f, 0.0f, true, false, false, true },    // a varying lane, even at 0
        { 0, 0.5f, -0.1f, 0.0f, 0.0f, false, false, false, false }, // a lane below 0 is not above 0
        { 0, 0.5f, 0.0f, 0.001f, 0.0f, false, false, false, true },
        { 0, 0.5f, 0.0f, 0.0f, 0.0f, false, true, false, true },
        { 0, 0.5f, 0.0f, 0.0f, 0.7f, false, false, false, false },
        { 4, 0.5f, 0.0f, 0.0f, 0.7f, false, false, true, false },
        { 5, 0.5f, 0.0f, 0.0f, 0.0f, false, false, true, true }, // a varying push, even at 0
        { 6, 0.5f, 0.0f, 0.0f, 0.7f, false, false, false, true },
        { 11, 0.5f, 0.0f, 0.0f, 0.1f, false, false, false, true },
    };
    for (const auto& c : cases)
    {
        DriveBand band (192000.0);
        band.setStyle (c.style);
        band.inputGain.setConstant (c.inputGain);
        band.drive.setConstant (c.drive);
        band.grip.setConstant (c.grip);
        band.push.setConstant (c.push);
        for (auto [port, varying] : { std::pair{ &band.drive, c.varyingDrive },
                                      std::pair{ &band.grip, c.varyingGrip },
                                      std::pair{ &band.push, c.varyingPush } })
            if (varying)
            {
                const float value = (*port)[0];
                port->setVarying (true);
                for (int i = 0; i < 4; ++i)
                    (*port)[i] = value;
            }
        band.signal.setConstant (3.0f);
        band.band->process (4);
        const bool shaped = std::abs (band.signal.getChannel (0)[3] - 3.0f) > 0.5f;
        EXPECT_EQ (shaped, c.full) << "style " << c.style << ", input gain " << c.inputGain << ", drive " << c.drive
                                   << ", grip " << c.grip << ", push " << c.push;
    }
}

TEST (DriveBandProcessing, ToneStageFiltersByTheDriveLaneAndIsSkippedAtItsCentre)
{
    // Hard Rectify at drive 1 and push 0 is exactly linear for inputs below 1/16 (16 G x), so the band's level at a
    // frequency shows the tone stage alone, relative to Tone 0.5, where the stage is skipped. With the drive lane at
    // 1 the stage is fully wet: the low-pass below Tone 0.475, the high-pass above 0.525, each a trapezoidal
    // one-pole at 20.6017 Hz x 1024^t (t = 1.8 Tone + 0.05 for the low-pass, 1.8 Tone - 0.85 for the high-pass).
    const double rate = 48000.0;
    auto levelAt = [&] (float tone, float drive, double frequency)
    {
        DriveBand band (rate);
        band.setStyle (6);
        band.drive.setConstant (drive);
        band.tone.setConstant (tone);
        double inEnergy = 0.0, outEnergy = 0.0;
        int n = 0;
        for (int block = 0; block < 60; ++block)
        {
            band.signal.setVarying (true);
            for (int i = 0; i < 512; ++i, ++n)
            {
                const float x =
                    (float) (0.01 * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * n / rate));
                band.signal.getChannel (0)[i] = x;
                band.signal.getChannel (1)[i] = x;
                if (block >= 30)
                    inEnergy += (double) x * x;
            }
            band.band->process (512);
            if (block >= 30)
                for (int i = 0; i < 512; ++i)
                    outEnergy += (double) band.signal.getChannel (1)[i] * band.signal.getChannel (1)[i];
        }
        return std::sqrt (outEnergy / inEnergy);
    };
    auto cutoff = [] (double t) { return 20.60172230705437 * std::pow (1024.0, t); };
    auto lowPass = [&] (double fc, double f)
    {
        const double r = std::tan (juce::MathConstants<double>::pi * f / rate)
                         / std::tan (juce::MathConstants<double>::pi * fc / rate);
        return 1.0 / std::sqrt (1.0 + r * r);
    };
    auto highPass = [&] (double fc, double f)
    {
        const double r = std::tan (juce::MathConstants<double>::pi * f / rate)
                         / std::tan (juce::MathConstants<double>::pi * fc / rate);
        return r / std::sqrt (1.0 + r * r);
    };

    struct Case
    {
        float tone;
        double frequency, expected;
    };
    const double lowest = cutoff (0.05), centre = cutoff (0.5), highest = cutoff (0.95);
    EXPECT_NEAR (lowest, 29.1, 0.05);
    EXPECT_NEAR (highest, 14917.0, 5.0);
    for (auto c : { Case{ 0.0f, 1000.0, lowPass (lowest, 1000.0) },
                    Case{ 0.25f, centre, std::sqrt (0.5) }, // low-pass at 659 Hz
                    Case{ 0.25f, 3000.0, lowPass (centre, 3000.0) },
                    Case{ 0.45f, 1000.0, lowPass (cutoff (0.86), 1000.0) },
                    Case{ 0.75f, centre, std::sqrt (0.5) }, // high-pass at 659 Hz
                    Case{ 0.75f, 200.0, highPass (centre, 200.0) },
                    Case{ 1.0f, 1000.0, highPass (highest, 1000.0) } })
    {
        const double reference = levelAt (0.5f, 1.0f, c.frequency);
        EXPECT_NEAR (reference, 16.0 * 0.2283, 0.02) << "the linear band at tone 0.5, " << c.frequency << " Hz";
        EXPECT_NEAR (levelAt (c.tone, 1.0f, c.frequency) / reference, c.expected, 0.01 * c.expected + 1e-3)
            << "tone " << c.tone << " at " << c.frequency << " Hz";
    }

    // With the drive lane at 0 the tone stage is skipped whatever Tone is (the band rests: light kernel).
    EXPECT_NEAR (levelAt (0.0f, 0.0f, 1000.0), levelAt (0.5f, 0.0f, 1000.0), 1e-9);
}

TEST (DriveBandProcessing, MetersKeepTheRunningExtremes)
{
    DriveBand band (48000.0);
    band.drive.setVarying (true);
    for (int i = 0; i < 64; ++i)
        band.drive[i] = -0.25f + 0.01f * (float) i;
    band.signal.setVarying (true);
    for (int i = 0; i < 64; ++i)
    {
        band.signal.getChannel (0)[i] = 0.0f;
        band.signal.getChannel (1)[i] = 0.0f;
    }
    band.signal.getChannel (0)[10] = -0.7f;
    band.signal.getChannel (1)[20] = 0.4f;
    band.band->process (64);
    EXPECT_FLOAT_EQ (band.meters[0].value.load(), 0.25f);
    EXPECT_FLOAT_EQ (band.meters[1].value.load(), -0.25f + 0.63f);
    EXPECT_FLOAT_EQ (band.meters[2].value.load(), 0.7f);
    EXPECT_FLOAT_EQ (band.meters[3].value.load(), 0.4f);
    band.band->reset();
    EXPECT_EQ (band.meters[3].value.load(), 0.0f);
    EXPECT_EQ (band.meters[3].count.load(), 0) << "a reset record holds nothing";

    // So the next block's extremes are taken whatever their sign: an input below 0 throughout.
    for (int i = 0; i < 64; ++i)
    {
        band.signal.getChannel (0)[i] = -0.2f;
        band.signal.getChannel (1)[i] = -0.3f;
    }
    band.band->process (64);
    EXPECT_FLOAT_EQ (band.meters[3].value.load(), -0.2f);
    EXPECT_FLOAT_EQ (band.meters[2].value.load(), 0.3f);
}

TEST (DriveBandProcessing, HardClipAtFullDriveKeepsAliasesBelowTheStopBand)
{
    // A 5 kHz sine at 44.1 kHz, driven into the hard clip: its harmonics above 22.05 kHz must not fold back into
    // the audible band at more than the oversampling filter lets through.
    const double rate = 44100.0;
    const int length = 8192;
    DriveBand band (rate);
    band.setStyle (2);
    band.drive.setConstant (1.0f);
    std::vector<float> out;
    const double freq = rate * 929.0 / length; // a bin-centred frequency near 5 kHz (5,001 Hz)
    int n = 0;
    for (int block = 0; block < 4 * length / 512; ++block)
    {
        band.signal.setVarying (true);
        for (int i = 0; i < 512; ++i, ++n)
        {
            const float x = (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * freq * n / rate));
            band.signal.getChannel (0)[i] = x;
            band.signal.getChannel (1)[i] = x;
        }
        band.band->process (512);
        out.insert (out.end(), band.signal.getChannel (0), band.signal.getChannel (0) + 512);
    }

    // Spectrum of the last `length` samples (Hann window).
    std::vector<std::complex<double>> spectrum (length / 2);
    const auto* x = out.data() + out.size() - length;
    for (int k = 0; k < length / 2; ++k)
    {
        std::complex<double> sum;
        for (int i = 0; i < length; ++i)
        {
            const double w = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / length);
            sum += w * (double) x[i] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * k * i / length);
        }
        spectrum[(size_t) k] = sum;
    }
    double fundamental = 0.0;
    for (int k = 926; k <= 932; ++k)
        fundamental = std::max (fundamental, std::abs (spectrum[(size_t) k]));

    // Harmonics of 5 kHz that stay below Nyquist are 10, 15 and 20 kHz; everything else is aliasing.
    double worstAlias = 0.0;
    for (int k = 20; k < length / 2 - 20; ++k)
    {
        bool harmonic = false;
        for (int h = 1; h * 929 < length / 2; ++h)
            harmonic = harmonic || std::abs (k - h * 929) <= 4;
        if (! harmonic)
            worstAlias = std::max (worstAlias, std::abs (spectrum[(size_t) k]));
    }
    const double aliasDb = 20.0 * std::log10 (worstAlias / fundamental);
    // The decimation filter lets its transition band (22.05 to about 27 kHz) through partly: the fifth harmonic at
    // 25 kHz folds to 19.1 kHz about 55 dB down. Harmonics in its stop band (27 to 88.2 kHz) must fold back no
    // louder than the stop band lets through (about -80 dB) apart from the floor that the first-order antiderivative
    // method leaves (about -73 dB).
    EXPECT_LT (aliasDb, -50.0);
    double worstStopBandAlias = 0.0;
    for (int h = 2; h * 929 < 2 * length; ++h)
    {
        const int binAt4x = h * 929; // in bins of the base rate's spectrum
        if (binAt4x * rate / length < 27000.0)
            continue;
        int folded = binAt4x % length;
        if (folded > length / 2)
            folded = length - folded;
        for (int k = std::max (0, folded - 2); k <= std::min (length / 2 - 1, folded + 2); ++k)
            worstStopBandAlias = std::max (worstStopBandAlias, std::abs (spectrum[(size_t) k]));
    }
    const double stopBandDb = 20.0 * std::log10 (worstStopBandAlias / fundamental);
    std::printf ("worst alias %.1f dB, worst alias of a stop-band harmonic %.1f dB below the fundamental\n",
                 -aliasDb,
                 -stopBandDb);
    EXPECT_LT (stopBandDb, -70.0);
}

TEST (DriveBandProcessing, ReturningToAPathDoesNotReplayItsOldAudio)
{
    DriveBand band (44100.0);
    auto runSine = [&] (float amplitude)
    {
        band.signal.setVarying (true);
        for (int i = 0; i < 512; ++i)
            for (int ch = 0; ch < 2; ++ch)
                band.signal.getChannel (ch)[i] = amplitude * std::sin (0.3f * (float) i);
        band.band->process (512);
    };
    runSine (0.5f); // the four-times filters now hold a loud sine

    band.audioMath.setSampleRate (512, 96000.0);
    runSine (0.0f);
    band.audioMath.setSampleRate (512, 44100.0);
    runSine (0.0f);
    // Only the DC blocker's small tail (a few thousandths) may be left: the four-times filters start again from
    // silence instead of sending the old sine (0.5) out again.
    float peak = 0.0f;
    for (int i = 0; i < 512; ++i)
        peak = std::max (peak, std::abs (band.signal.getChannel (0)[i]));
    EXPECT_LT (peak, 0.01f);
}
