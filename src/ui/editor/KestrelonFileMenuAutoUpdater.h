#pragma once

#include "core/ServiceProviderCarrier.h"
#include "state/StateModel.h"
#include "ui/kit/menus/FilePathMenuBuilder.h"
#include "ui/lookandfeel/BxLookAndFeel.h"

class FileStateModel;
class KestrelonFilePathProvider;
class SelectControl;

/** Keeps the file menu of a Noise or Reverb editor's file selector in step with the content folders and with the
    chosen file: it builds the menu from the file path provider (the library in columns with section headers, then
    the user's files under "User", the ones beyond the limit in "More..."), rebuilds it when a rescan before opening
    finds changed folders, and shows a missing file, or one that does not play (a sound plays in its place, or none),
    in the selector's second style with its name. Lives as long as the module editor. Message thread. */
class KestrelonFileMenuAutoUpdater : public ServiceProviderCarrier
{
public:
    struct Settings
    {
        SelectControl* control = nullptr;
        FileStateModel* fileState = nullptr;
        KestrelonFilePathProvider* pathProvider = nullptr;
        juce::String userTitle{ "User" };
        juce::String moreTitle{ "More..." };
        /** Non-empty user entries placed directly under the user header: 40 for Noise, 32 for Reverb. */
        int userLimit = 40;
        int spacer = 11;
        std::function<juce::String()> availableTip;
        std::function<juce::String()> missingTip;
        /** Why the chosen file does not play, with what plays in its place (the module's loader's reason as the
            tip gives it); empty while it plays. A file with a reason shows in the missing style with that tip. */
        std::function<juce::String()> cannotPlayTip;
        /** A state that changes when the module's loader has a new result for the file (its prepared sound). */
        StateModel* playedSound = nullptr;
        /** Explains the greyed entries of a menu that lists entries not yet downloaded. */
        juce::String missingInfoText;
        juce::Colour missingInfoColour{ 0xff8a8a90 };
    };

    /** The first item id of a file; ids 0 and 1 are never a file's. */
    static constexpr int firstItemId = 2;
    /** The id of the greyed row of an entry that is not on disk yet: never a choice. */
    static constexpr int missingItemId = (1 << 30) - 1;

    KestrelonFileMenuAutoUpdater (const ServiceProvider& provider, Settings settings);
    ~KestrelonFileMenuAutoUpdater();

    /** Builds the menu from the provider and installs it in the control. */
    void rebuildMenu();
    /** Style, value text and tip of the control from the availability of the chosen file and whether it plays. */
    void updateDisplay();
    /** Rescans the folders; when the files changed, re-announces the chosen file and rebuilds menu and display. */
    void refreshBeforeOpen();

    /** Generated entries, existing user files and files of the library table (as the provider's last rescan read
        it) are available. */
    static bool isFileAvailable (KestrelonFilePathProvider& provider, const juce::String& value);
    /** The shown name of a file value: the text after its last "/", in the user or library form of the nice names. */
    static juce::String fileEntryDisplayName (KestrelonFilePathProvider& provider, const juce::String& value);
    /** The chosen file's name as the module editors' tips give it: a user file by its path below the user folder,
        anything else as `fileEntryDisplayName` shows it. */
    static juce::String currentFileDisplayName (KestrelonFilePathProvider& provider, const juce::String& value);

    int getNumRebuilds() const noexcept { return m_rebuilds; }
    /** The menu it keeps. */
    SelectControl* getControl() const noexcept { return m_settings.control; }
    /** The column headers the look-and-feel highlights under the mouse, shared with the control's properties. */
    BxLookAndFeel::ColumnHighligther& getColumnHighlighter() const noexcept { return *m_highlighter; }

private:
    void reannounceFile();
    static juce::Identifier columnHighlighterKey();
    void publishColumns (const juce::PopupMenu& menu);
    void limitStepButtons();

    Settings m_settings;
    std::vector<std::unique_ptr<StateModel::Broadcaster::Listener>> m_listeners;
    BxLookAndFeel::ColumnHighligther::Ptr m_highlighter;
    int m_rebuilds = 0;

    JUCE_DECLARE_NON_COPYABLE (KestrelonFileMenuAutoUpdater)
};
