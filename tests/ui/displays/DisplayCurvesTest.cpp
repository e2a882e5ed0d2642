#include "ui/displays/DriveCurves.h"
#include "ui/displays/FilterTransferFunctionDisplay.h"

#include <gtest/gtest.h>

TEST (DriveCurves, TheStylesMapInputsAsTheReadOutPromises)
{
    struct Case
    {
        const char* name;
        int style;
        float drive, grip, push, accent, x, out, tolerance;
    };
    for (const auto& c : {
             Case{ "Soft Clip positive side", 0, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.6f, 1e-5f },
             Case{ "Soft Clip negative side", 0, 0.0f, 0.0f, 0.0f, 0.5f, -1.0f, -5.0f / 6.0f, 1e-5f },
             Case{ "Smooth Clip below the knee", 1, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 1e-6f },
             Case{ "Smooth Clip above the knee", 1, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.925f, 1e-4f },
             Case{ "Hard Clip identity", 2, 0.0f, 0.0f, 0.0f, 0.5f, 0.7f, 0.7f, 1e-6f },
             Case{ "Soft Square identity", 3, 0.0f, 0.0f, 0.0f, 0.5f, -0.3f, -0.3f, 1e-6f },
             Case{ "Hard Rectify identity", 6, 0.0f, 0.0f, 0.0f, 0.5f, 0.4f, 0.4f, 1e-6f },
             Case{ "Hard Rectify with push draws a V", 6, 0.0f, 0.0f, 1.0f, 0.5f, -0.4f, 0.4f, 1e-6f },
             Case{ "Triangle Fold identity", 9, 0.0f, 0.0f, 0.0f, 0.5f, 0.6f, 0.6f, 1e-6f },
             Case{ "Sine Fold linear to 0.5", 8, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 1e-6f },
             Case{ "Sine Fold at 1", 8, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.9207f, 1e-4f },
             Case{ "Sine Fold at -1", 8, 0.0f, 0.0f, 0.0f, 0.5f, -1.0f, -0.9207f, 1e-4f },
             Case{ "Extreme Fold at 0.5", 11, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.447f, 1e-3f },
             Case{ "Extreme Fold at -1", 11, 0.0f, 0.0f, 0.0f, 0.5f, -1.0f, -0.684f, 1e-3f },
             Case{ "Saw Fold wraps at 1", 10, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.0f, 1e-6f },
             Case{ "Saw Fold at -0.5", 10, 0.0f, 0.0f, 0.0f, 0.5f, -0.5f, -0.5f, 1e-6f },
         })
        EXPECT_NEAR (DriveCurves::Curve (c.style, c.drive, c.grip, c.push, c.accent) (c.x), c.out, c.tolerance) << c.name;

    // Every style passes through the origin, whatever its settings.
    for (int style = 0; style < DriveCurves::numStyles; ++style)
        EXPECT_NEAR (DriveCurves::Curve (style, 0.7f, 0.3f, 0.6f, 0.2f) (0.0f), 0.0f, 1e-5f) << "style " << style;
}

TEST (DriveCurves, GripStageAndLevelCompensation)
{
    const auto grip = DriveCurves::Curve::gripOnly (1.0f);
    EXPECT_NEAR (grip (0.25f), 0.149f, 5e-4f);
    EXPECT_NEAR (grip (0.5f), 0.5625f, 1e-5f);
    EXPECT_NEAR (grip (1.0f), 1.125f, 1e-5f);
    EXPECT_NEAR (grip (-0.5f), -0.5625f, 1e-5f);
    EXPECT_FLOAT_EQ (DriveCurves::Curve::gripOnly (0.0f) (0.3f), 0.3f) << "grip 0 is the identity";

    EXPECT_NEAR (DriveCurves::Curve (2, 1.0f, 0.0f, 0.0f, 0.5f).getCompensation(), 0.1726f, 1e-4f) << "Hard Clip at drive 1";
    for (int style : { 0, 1, 2, 3, 4, 5, 6, 8, 9 })
        EXPECT_FLOAT_EQ (DriveCurves::Curve (style, 0.0f, 0.0f, 0.0f, 0.5f).getCompensation(), 1.0f) << "style " << style << " at drive 0";
    // Accent scales the compensation's reference: less accent, stronger compensation (a quieter curve).
    EXPECT_LT (DriveCurves::Curve (2, 1.0f, 0.0f, 0.0f, 0.0f).getCompensation(), DriveCurves::Curve (2, 1.0f, 0.0f, 0.0f, 1.0f).getCompensation());
}

TEST (DriveCurves, ColumnsOfASpan)
{
    const auto [valid, columns] = DriveCurves::getColumns ({ 0, 0, 110, 110 }, { -1.0f, 1.0f });
    ASSERT_TRUE (valid);
    EXPECT_EQ (columns.start, 6);
    EXPECT_EQ (columns.end, 106) << "columns 6 to 105";
    EXPECT_NEAR (columns.inputAt (105), 1.0f, 1e-6f);

    EXPECT_FALSE (DriveCurves::getColumns ({ 0, 0, 110, 110 }, { 0.2f, 0.2f }).first) << "an empty span";
    EXPECT_FALSE (DriveCurves::getColumns ({ 0, 0, 10, 110 }, { -1.0f, 1.0f }).first) << "bounds 10 wide";
    EXPECT_TRUE (DriveCurves::makeCurvePath ({ 0, 0, 10, 110 }, { -1.0f, 1.0f }, DriveCurves::Curve (0, 0, 0, 0, 0.5f)).isEmpty());

    // A drawn identity line runs from the lower left to the upper right of the plot.
    const auto path = DriveCurves::makeCurvePath ({ 0, 0, 102, 102 }, { -1.0f, 1.0f }, DriveCurves::Curve (2, 0, 0, 0, 0.5f));
    const auto area = path.getBounds();
    EXPECT_NEAR (area.getX(), 6.0f, 0.5f);
    EXPECT_NEAR (area.getRight(), 97.0f, 0.5f);
    EXPECT_NEAR (area.getY(), 52.0f - 46.0f, 0.5f);
    EXPECT_NEAR (area.getBottom(), 97.0f, 0.5f);
}

TEST (FilterTransferFunction, LevelsOfTheFilterTypes)
{
    const float t = 0.5f;
    const float cutoff = FilterTransferFunctionDisplay::normalisedCutoff (t);
    const FilterEngineResponse::Settings settings; // 44.1 kHz, safe resonance, the soft clipping curve
    // The state-variable filter's damping at resonance r: (1 - cbrt r) x 0.9975 + 0.0025; at its cutoff a 12 dB stage
    // gives 1 / (2 x damping).
    const auto stageAtCutoff = [] (float r)
    { return 20.0f * std::log10 (1.0f / (2.0f * ((1.0f - std::cbrt (r)) * 0.9975f + 0.0025f))); };
    struct Case
    {
        const char* name;
        int type;
        float r, frequencyRatio, level, tolerance;
    };
    for (const auto& c : {
             Case{ "12 dB lowpass without resonance at its cutoff", 1, 0.0f, 1.0f, -6.0f, 0.1f },
             Case{ "12 dB lowpass passes low frequencies", 1, 0.0f, 0.01f, 0.0f, 0.1f },
             Case{ "12 dB lowpass two octaves up", 1, 0.0f, 4.0f, -24.6f, 0.5f },
             Case{ "12 dB highpass at its cutoff", 6, 0.0f, 1.0f, -6.0f, 0.1f },
             Case{ "24 dB lowpass: the second stage keeps its own resonance",
                   3,
                   0.0f,
                   1.0f,
                   -6.0f + stageAtCutoff (0.2f),
                   0.1f },
             Case{ "Type above 19 is the 12 dB lowpass", 25, 0.0f, 1.0f, -6.0f, 0.1f },
             Case{ "Notch without width: 0 dB next to the cutoff", 14, 0.0f, 1.2f, 0.0f, 0.1f },
             Case{ "Peak at its cutoff", 18, 0.0f, 1.0f, 3.5f, 0.2f },
             Case{ "12 dB lowpass with resonance at its cutoff", 1, 0.5f, 1.0f, stageAtCutoff (0.5f), 0.1f },
         })
        EXPECT_NEAR (FilterTransferFunctionDisplay::levelAt (c.type, t, c.r, cutoff * c.frequencyRatio, settings),
                     c.level,
                     c.tolerance)
            << c.name;

    // Full resonance peaks far above the display's top (+30 dB).
    EXPECT_GT (FilterTransferFunctionDisplay::levelAt (1, t, 1.0f, cutoff, settings), 30.0f);
    // A notch without width reaches far below the bottom at its centre, finite.
    const float notch = FilterTransferFunctionDisplay::levelAt (14, t, 0.0f, cutoff, settings);
    EXPECT_TRUE (std::isfinite (notch));
    EXPECT_LT (notch, -40.0f);

    EXPECT_NEAR (FilterTransferFunctionDisplay::columnFrequency (0, 300) * 44100.0f, 20.0f, 0.01f);
    EXPECT_NEAR (FilterTransferFunctionDisplay::columnFrequency (300, 300) * 44100.0f, 22000.0f, 5.0f);
}
