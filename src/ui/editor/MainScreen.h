#pragma once

#include "core/Service.h"
#include "ui/factory/SetupProviders.h"
#include "ui/kit/ImagePanel.h"

#include <memory>

class AudioEditorBase;
class BxComponent;
class CallbackPopupMenu;
class ClickControl;
class Dialogs;
class EditorKeyRouter;
class EventFactory;
class MainMenu;
class MainMenuBuilder;
class Preferences;
class PopupCloseClickAbsorber;
class ProductFactoryBase;
class Splash;
class WelcomeScreen;
class TipView;

/** The bottom layer of the editor and the owner of its top bar. It sizes itself to the editor's base size, builds
    the layers above it (the content layer, which holds the dialogs, and the overlay layer for the top-bar
    controls), the popup-close absorber, the main menu with its button, the tip strip, the two logo buttons that
    lead to web pages and, on request, the help button and help screen; it hangs the HELP section into the main menu
    and offers the preset-file entries. What it builds and where follows the product's `MainScreenSetup`. Registered
    as "MainScreen" (editor domain, not owned). Message thread. */
class MainScreen : public ImagePanel, public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (MainScreen)

    /** The maker's home page, opened (after a confirmation) by the maker logo. */
    static juce::URL getMakerHomePage();

    /** The size of a top-bar button whose picture gives none. */
    static constexpr int fallbackButtonSize = 30;

    explicit MainScreen (AudioEditorBase* editor);
    ~MainScreen() override;

    void paint (juce::Graphics& g) override;

    /** Takes the picture and becomes opaque. */
    void setImage (const BinaryObject& resource, bool halfSize) override;
    /** Installs a help screen showing the picture (hidden until asked for), then adds the help button. */
    virtual void setHelpScreen (const BinaryObject& resource);
    /** Creates the help button, unless the set-up has none. */
    virtual void addHelpButtons();
    /** Shows the help screen when hidden, hides it when shown. */
    virtual void toggleHelpScreen();

    /** The layer of the dialogs and of the editor's main content. */
    BxComponent* getContentLayer() const noexcept { return m_contentLayer; }
    /** The parent of the top-bar controls: the overlay layer, or the main screen itself when there is none. */
    juce::Component* getTopBarLayer() noexcept;
    BxComponent* getOverlayLayer() const noexcept { return m_overlayLayer; }
    ClickControl* getProductLogo() const noexcept { return m_productLogo; }
    ClickControl* getMakerLogo() const noexcept { return m_makerLogo; }
    ClickControl* getHelpButton() const noexcept { return m_helpButton; }
    Splash* getHelpScreen() const noexcept { return m_helpScreen; }
    WelcomeScreen* getWelcomeScreen() const noexcept { return m_welcomeScreen; }
    TipView* getTipView() const noexcept { return m_tipView; }
    MainMenu* getMainMenu() const noexcept { return m_mainMenu.get(); }
    PopupCloseClickAbsorber* getAbsorber() const noexcept { return m_absorber; }
    const MainScreenSetup& getSetup() const noexcept { return m_setup; }

    /** The HELP section: "Show Help Screen" or "Show Help", the tutorials, the update notice or update page, and
        "System Information". */
    void addHelpEntries (CallbackPopupMenu& menu);
    /** Opens the system-information dialog (800 x 400 at the base size). */
    void showSystemInformation();

    /** The text-check report: the text source line, then the errors (or "Unknown error."). Empty when the texts are
        not being checked or passed. */
    static juce::StringArray checkTexts (const juce::String& textsFilePath);
    /** What "Copy errors" puts on the clipboard: the lines joined with blank lines between them. */
    static juce::String joinForClipboard (const juce::StringArray& lines);

    // Preset files.
    /** The section builder of "Load FXP" and "Save FXP". */
    std::function<void (CallbackPopupMenu&)> addFxpMenuEntriesToPresetMenuSection();
    /** Opens the save dialog; the completion writes the whole state as a preset file in document format `format`. */
    void saveFxp (int format);
    /** Opens the open dialog; the completion reads, checks and loads the preset file. */
    void loadFxp();
    /** Writes the preset file (the message of a failure is posted); false on failure. */
    bool writeFxpFile (const juce::File& file, int format);
    /** Reads, checks and loads a preset file; a refused or unreadable file keeps the state and posts the error. */
    void readFxpFile (const juce::File& file);
    /** The running file dialog, or null. */
    juce::FileChooser* getFileChooser() const noexcept { return m_fileChooser.get(); }

private:
    void buildTipView (juce::Component& layer);
    void buildLogos (juce::Component& layer);
    void placeAt (juce::Component& layer, ClickControl& control, juce::Point<int> position, int anchor, bool left);
    void postMessage (const juce::String& text);

    AudioEditorBase* m_editor;
    ProductFactoryBase* m_productFactory = nullptr;
    Preferences* m_preferences = nullptr;
    EventFactory* m_eventFactory = nullptr;
    Dialogs* m_dialogs = nullptr;
    MainMenuBuilder* m_mainMenuBuilder = nullptr;
    MainScreenSetup m_setup;

    PopupCloseClickAbsorber* m_absorber = nullptr;
    std::unique_ptr<EditorKeyRouter> m_keyRouter;
    BxComponent* m_contentLayer = nullptr;
    BxComponent* m_overlayLayer = nullptr;
    Splash* m_helpScreen = nullptr;
    WelcomeScreen* m_welcomeScreen = nullptr;
    ClickControl* m_productLogo = nullptr;
    ClickControl* m_makerLogo = nullptr;
    ClickControl* m_helpButton = nullptr;
    std::unique_ptr<MainMenu> m_mainMenu;
    TipView* m_tipView = nullptr;
    std::unique_ptr<juce::FileChooser> m_fileChooser;

    JUCE_DECLARE_NON_COPYABLE (MainScreen)
};
