#pragma once

#include "state/ComplexStateModel.h"
#include "state/EnumTraits.h"
#include "state/IntBasedState.h"

/** How the oscilloscope trace behind a drawn wave is shown: 0 to 2 go to the oscilloscope display
    as its view mode; byModule lets the module whose editor shows the trace choose. Stored in
    documents as its integer.
*/
enum class OscilloscopeViewMode : int
{
    mode0 = 0,
    mode1 = 1,
    mode2 = 2,
    byModule = 3
};

template <>
struct EnumValueCount<OscilloscopeViewMode>
{
    static constexpr int value = 4;
};

/** The wave editor's settings, one per plug-in instance and shared by the wave editors of all
    modules; the plug-in state holds them under "waveSettings", so they are saved with every
    document. Keeps no undo log of its own. Message thread.
*/
class WaveSettingsState : public ComplexStateModel
{
public:
    WaveSettingsState() = default;

    /** The editor's current editing mode (its values are the editor's). */
    IntState<2147483647> editMode{ 0 };

    /** Whether edited points snap to the grid. */
    BoolState isSnapped{ false };

    BoolState showTripletGrid{ false };
    BoolState showNoteGrid{ false };
    EnumState<OscilloscopeViewMode> oscilloscopeViewMode{ OscilloscopeViewMode::byModule };

    /** Sets "isSnapped" from the user preference "SnapToGridByDefault": true exactly for "Yes".
        Goes through the member's current modifier with its default change kind.
    */
    void applySnapToGridPreference (const juce::String& preferenceValue);

    /** The view mode the display gets in the editor of the given module (FlexerId): the stored one,
        or for byModule Time 1, Crush 2, Filter 2, Pan 0, Reverb 2, Volume 1 and every other module 2.
    */
    static int resolveViewMode (OscilloscopeViewMode mode, int flexerId) noexcept;

    int getLogLimit() const noexcept { return 0; }

    static const TypeDescriptor& getStaticDescriptor();
    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }
    ComplexStateModel* createEmpty() const override { return new WaveSettingsState(); }
};
