#include "ui/modules/PitchFlexerUi.h"

#include "model/PluginState.h"

PitchFlexerUi::PitchFlexerUi (const FlexerUiContext& context)
    : FlexerUiBandSplitted (context)
{
    auto& mode = m_pluginState->pitch.mode;
    m_editorListeners.push_back (mode.createSimpleListener (
        [this, &mode]
        {
            markDirty (false, true, false);
            const auto value = static_cast<int> (mode.getValue());
            auto& selected = m_pluginState->selectedSection;
            const auto current = selected.getValue();
            if ((value == 0 || value == 3) && current.flexerId == PitchFlexerId && current.localSectionIndex == 1)
                selected.set (SectionId{ PitchFlexerId, 0 }, StateUpdateContext::make (selected.getDefaultChangeKind()));
        }));
}

PitchFlexerUi::~PitchFlexerUi() = default;
