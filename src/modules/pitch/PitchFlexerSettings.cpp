#include "modules/pitch/PitchFlexerSettings.h"

EnumState<WsolaTransitionMode>& PitchFlexerSettings::transitionMode()
{
    static EnumState<WsolaTransitionMode> setting{ WsolaTransitionMode::similarity };
    return setting;
}

PitchFlexerSettings::OnsetSettings& PitchFlexerSettings::onsetSettings()
{
    static OnsetSettings settings;
    return settings;
}
