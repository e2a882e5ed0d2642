#pragma once

class AudioEditorBase;
class CallbackPopupMenu;
class MainMenuBuilder;

/** The main-menu entries the editor contributes: the reset sub-menu of the selected module (PRESET) and the
    settings (SETTINGS: "High Contrast", trigger smoothing, the constant base latency, with their hints). Each
    builder runs at every opening of the menu, so ticks show the state of that moment. Message thread. */
namespace EditorMenuEntries
{
/** Appends the builders to their sections, in the editor's order. */
void addTo (AudioEditorBase& editor, MainMenuBuilder& builder);

void addSettings (AudioEditorBase& editor, CallbackPopupMenu& menu);
void addResetMenu (AudioEditorBase& editor, CallbackPopupMenu& menu);
} // namespace EditorMenuEntries
