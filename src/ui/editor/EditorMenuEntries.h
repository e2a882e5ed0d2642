#pragma once

#include "engine/KestrelonContext.h"

class AudioEditorBase;
class CallbackPopupMenu;
class MainMenuBuilder;

/** The main-menu entries the editor contributes: the reset sub-menu of the selected module (PRESET), the custom
    noise and reverb folders (NOISE & REVERB FILES) and the settings (SETTINGS: "High Contrast", trigger smoothing,
    the constant base latency, with their hints). Each builder runs at every opening of the menu, so ticks show the
    state of that moment. Message thread. */
namespace EditorMenuEntries
{
/** Appends the builders to their sections, in the editor's order. `chooser` is the editor's one file chooser of a
    running wave import or export. */
void addTo (AudioEditorBase& editor, MainMenuBuilder& builder, std::unique_ptr<juce::FileChooser>& chooser);

/** "Import Waves" (after a confirmation) and "Export Waves". */
void addWaveEntries (AudioEditorBase& editor, CallbackPopupMenu& menu, std::unique_ptr<juce::FileChooser>& chooser);

void addSettings (AudioEditorBase& editor, CallbackPopupMenu& menu);
void addResetMenu (AudioEditorBase& editor, CallbackPopupMenu& menu);
void addCustomFolders (AudioEditorBase& editor, CallbackPopupMenu& menu);

/** Asks whether to open a user content folder (its path in the text); confirming creates the folder when missing,
    writes the placeholder file "PLACE YOUR <caption> HERE.txt" once and reveals it. A folder that cannot be made is
    reported and nothing is written. */
void showOpenFolderDialog (const ServiceProvider& provider, const KestrelonContext::DialogSettings& settings);
/** The confirmed part of the folder dialog; false when the folder cannot be made (the error dialog is shown). */
bool openUserFolder (const ServiceProvider& provider, const KestrelonContext::DialogSettings& settings, const juce::File& folder);
} // namespace EditorMenuEntries
