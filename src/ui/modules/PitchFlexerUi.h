#pragma once

#include "ui/modules/FlexerUi.h"

/** The Pitch module's editor frame. A change of the engine mode rebuilds the controls on the next tick (never inside
    the callback of the menu that changed it), and in the modes without a second lane (0 and 3) a selected second
    section falls back to the first. Message thread. */
class PitchFlexerUi : public FlexerUiBandSplitted
{
public:
    explicit PitchFlexerUi (const FlexerUiContext& context);
    ~PitchFlexerUi() override;
};
