#pragma once

#include "ui/factory/SetupProviders.h"
#include "ui/factory/UiFactory.h"
#include "ui/lookandfeel/BxLookAndFeel.h"
#include "ui/lookandfeel/EmbeddedFonts.h"
#include "ui/styles/colours/Colours.h"

class Preferences;
class ProductFactoryBase;
class PluginStateBase;

/** The product's UI factory: its own palette (chosen by "ColourMode" like the style sheet's), three look-and-feels
    for module editors (the wave editor, pitch editor, LFO panel and module read-outs use the first, the spectrum
    display the second) and the services UI builders need. While it lives, "Verdana" draws with the embedded font.
    Message thread.
*/
class ProductUiFactory : public UiFactory
{
public:
    explicit ProductUiFactory (const ServiceProvider& provider);

    /** Detaches its look-and-feels from every component on the desktop before they go. */
    ~ProductUiFactory() override;

    /** Gives the editor's "BxLookAndFeel" service the accent colour. */
    void applyLookAndFeel() override;

    BxLookAndFeel& getFirstLookAndFeel() noexcept { return m_firstLookAndFeel; }
    BxLookAndFeel& getSecondLookAndFeel() noexcept { return m_secondLookAndFeel; }
    const Colours& getColours() const noexcept { return *m_colours; }
    const Preferences* getPreferences() const noexcept { return m_preferences; }

    /** The main screen's set-up with the help callback bound to this factory. */
    MainScreenSetup makeMainScreenSetup();
    /** The preset browser's set-up with the seven library categories. */
    static LibraryViewSetup makeLibraryViewSetup();

    /** Makes every component under `root` (itself included) that uses `lookAndFeel` fall back to its parent's. */
    static void detachLookAndFeel (juce::LookAndFeel& lookAndFeel, juce::Component& root);

private:
    void openHelpDialog();

    EmbeddedFonts::Scope m_fonts;
    ProductFactoryBase* m_productFactory = nullptr;
    BxLookAndFeel* m_lookAndFeel = nullptr;
    Service* m_dialogs = nullptr;
    const Preferences* m_preferences = nullptr;
    PluginStateBase* m_pluginState = nullptr;
    std::unique_ptr<Colours> m_ownedColours;
    BxLookAndFeel m_firstLookAndFeel;
    BxLookAndFeel m_secondLookAndFeel;
    BxLookAndFeel m_thirdLookAndFeel;
    const Colours* m_colours = nullptr;
};

/** Builds the product's UI services into the provider's editor domain, in order: the style sheet ("StylesBase"),
    the UI factory, "MainScreenSetupProvider", "LibraryViewSetupProvider", then the factory as "UiFactory".
    Called once per editor right after its "StylesCache" is registered. */
void createProductUiServices (const ServiceProvider& provider);
