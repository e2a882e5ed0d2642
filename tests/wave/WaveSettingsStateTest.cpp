#include "wave/WaveSettingsState.h"

#include "state/ValueTreeCodec.h"

#include <gtest/gtest.h>

TEST (WaveSettingsState, StartsWithItsDefaultsAndFollowsTheSnapPreference)
{
    WaveSettingsState settings;
    EXPECT_EQ (settings.editMode.getValue(), 0);
    EXPECT_FALSE (settings.isSnapped.getValue());
    EXPECT_FALSE (settings.showTripletGrid.getValue());
    EXPECT_FALSE (settings.showNoteGrid.getValue());
    EXPECT_EQ (settings.oscilloscopeViewMode.getValue(), OscilloscopeViewMode::byModule);
    EXPECT_EQ (settings.getLogLimit(), 0);

    const std::pair<const char*, bool> preferences[] = { { "Yes", true },
                                                         { "yes", false },
                                                         { "No", false },
                                                         { "", false } };

    for (const auto& [text, snapped] : preferences)
    {
        WaveSettingsState fresh;
        fresh.applySnapToGridPreference (text);
        EXPECT_EQ (fresh.isSnapped.getValue(), snapped) << text;
    }
}

TEST (WaveSettingsState, ResolvesTheViewModeByModule)
{
    const std::pair<int, int> byModule[] = { { 0, 1 }, { 1, 2 }, { 2, 2 },  { 3, 0 },
                                             { 4, 2 }, { 5, 1 }, { 10, 2 }, { 15, 2 } };

    for (const auto& [module, expected] : byModule)
        EXPECT_EQ (WaveSettingsState::resolveViewMode (OscilloscopeViewMode::byModule, module), expected) << module;

    EXPECT_EQ (WaveSettingsState::resolveViewMode (OscilloscopeViewMode::mode1, 3), 1);
    EXPECT_EQ (WaveSettingsState::resolveViewMode (OscilloscopeViewMode::mode0, 5), 0);
    // A value outside the enumeration is resolved as the module's choice.
    EXPECT_EQ (WaveSettingsState::resolveViewMode (static_cast<OscilloscopeViewMode> (9), 3), 0);
    EXPECT_EQ (WaveSettingsState::resolveViewMode (static_cast<OscilloscopeViewMode> (-1), 1), 2);
}

TEST (WaveSettingsState, TheViewModeStepsThroughFourValuesAsNumbers)
{
    WaveSettingsState settings;
    auto& mode = settings.oscilloscopeViewMode;
    mode.set (OscilloscopeViewMode::mode2);
    EXPECT_FLOAT_EQ (mode.getValueNormalised(), 2.0f / 3.0f);
    mode.setValueNormalised (StateUpdateContext::make (mode.getDefaultChangeKind()), 0.9f);
    EXPECT_EQ (mode.getValue(), OscilloscopeViewMode::byModule);
    EXPECT_EQ (mode.getTextForIndex (1), "1");
}

TEST (WaveSettingsState, IsSavedWithItsMembersInOrderAndTheViewModeAsAnInteger)
{
    WaveSettingsState settings;
    settings.editMode.set (7);
    settings.showNoteGrid.set (true);
    settings.oscilloscopeViewMode.set (OscilloscopeViewMode::mode2);

    ValueTreeTranscoderSettings transcoder;
    ValueTreeEncoder encoder (transcoder);
    const auto tree = encoder.encode (settings);

    EXPECT_EQ (tree.getType().toString(), "WaveSettingsState");
    const char* keys[] = { "editMode", "isSnapped", "showTripletGrid", "showNoteGrid", "oscilloscopeViewMode" };
    ASSERT_EQ (tree.getNumChildren(), 5);

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (tree.getChild (i)["id"].toString(), keys[i]);

    EXPECT_EQ (tree.getChild (4)["value"].toString(), "2");

    WaveSettingsState copy;
    ValueTreeDecoder decoder (transcoder);
    decoder.decode (tree, copy);
    EXPECT_EQ (copy.editMode.getValue(), 7);
    EXPECT_TRUE (copy.showNoteGrid.getValue());
    EXPECT_EQ (copy.oscilloscopeViewMode.getValue(), OscilloscopeViewMode::mode2);
}
