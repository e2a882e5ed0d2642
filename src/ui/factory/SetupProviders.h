#pragma once

#include "core/Service.h"
#include "resources/BinaryObject.h"

class ClickControl;

/** The product's set-up of the main screen's top bar: where the main screen and the main menu put their buttons,
    logos and tip strip, and which of them exist. Positions are in pixels of the editor's base size. The main screen
    and the main menu copy it when they are built. A look field other than 1 needs its set-up function, and a help
    mode other than 1 needs `helpAction`; the main screen falls back to the default look when one is missing. */
struct MainScreenSetup
{
    juce::Point<int> menuButtonPosition{ 317, 7 };
    /** 1: the main menu gives its button the default look; otherwise `menuButtonSetup` adds the parts. */
    int menuButtonLook = 1;
    std::function<void (ClickControl&)> menuButtonSetup;
    /** The top-bar controls go into an overlay layer of their own instead of the main screen. */
    bool useOverlayLayer = true;
    /** Non-zero: no help button. */
    int noHelpButton = 0;
    juce::Point<int> helpButtonPosition{ 354, 7 };
    int helpButtonLook = 1;
    std::function<void (ClickControl&)> helpButtonSetup;
    /** 0: the help button and the HELP section's "Show Help" run `helpAction`; 1: the help button toggles the help
        screen and there is no "Show Help"; otherwise the help button runs `helpAction` and there is no "Show Help". */
    int helpActionMode = 0;
    std::function<void()> helpAction;
    /** 1: the main menu's update marker sits at (17, 3); otherwise at `menuIconPosition`. */
    int menuIconMode = 0;
    juce::Point<int> menuIconPosition{ 21, 5 };
    int noTipView = 0;
    juce::Rectangle<int> tipViewBounds{ 20, 614, 1000, 18 };
    int noProductLogo = 0;
    const BinaryObject* productLogoSvg = nullptr;
    /** 1: bottom-left corner of the editor; otherwise `productLogoPosition`. */
    int productLogoAnchor = 0;
    juce::Point<int> productLogoPosition{ 45, 7 };
    /** The confirmation's title; with "." appended, the logo's tip. */
    juce::String productLinkTitle;
    juce::URL productLinkUrl;
    /** The maker logo is left out only when both this and `makerLogoLook` are non-zero. */
    int makerLogoMode = 0;
    const BinaryObject* makerLogoSvg = nullptr;
    int makerLogoLook = 1;
    std::function<void (ClickControl&)> makerLogoSetup;
    /** 1: bottom-right corner of the editor; otherwise `makerLogoPosition`. */
    int makerLogoAnchor = 0;
    juce::Point<int> makerLogoPosition{ 980, 7 };
};

/** "MainScreenSetupProvider" (editor domain): holds the main screen's set-up record. */
class MainScreenSetupProvider : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (MainScreenSetupProvider)

    explicit MainScreenSetupProvider (MainScreenSetup setup)
        : m_setup (std::move (setup))
    {
    }

    const MainScreenSetup& getSetup() const noexcept { return m_setup; }

private:
    MainScreenSetup m_setup;
};

/** One category of the preset library with its two pictures (embedded resources, referred to, not copied). */
struct LibraryCategory
{
    juce::String name;
    const BinaryObject* smallImage = nullptr;
    const BinaryObject* largeImage = nullptr;
};

/** The preset browser's layout values and categories; the preset browser control copies it when it is built. */
struct LibraryViewSetup
{
    int mode = 0;
    bool enabled = true;
    std::array<int, 4> first{ 0, 391, 7, 219 };
    std::array<int, 4> second{ 30, 0, 0, 3 };
    std::array<int, 4> third{ 1040, 511, 0, 432 };
    std::array<int, 4> fourth{ 0, 0, 42, 1040 };
    std::array<int, 4> fifth{ 2, 0, 730, 15 };
    std::array<int, 2> sixth{ 244, 14 };
    int seventh = 0;
    std::array<int, 2> eighth{ 616, 7 };
    int ninth = 0;
    std::vector<LibraryCategory> categories;
};

/** "LibraryViewSetupProvider" (editor domain): holds the preset browser's set-up record. */
class LibraryViewSetupProvider : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (LibraryViewSetupProvider)

    explicit LibraryViewSetupProvider (LibraryViewSetup setup)
        : m_setup (std::move (setup))
    {
    }

    const LibraryViewSetup& getSetup() const noexcept { return m_setup; }

private:
    LibraryViewSetup m_setup;
};
