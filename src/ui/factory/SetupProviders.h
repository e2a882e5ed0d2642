#pragma once

#include "core/Service.h"
#include "resources/BinaryObject.h"

class ClickControl;

/** Where and how the main screen places its header parts; the main screen and the main menu copy it when they are
    built. Placement mode 0 puts a part's top-left corner at (x, y); mode 1 puts it at the screen's bottom corner.
*/
struct MainScreenSetup
{
    struct Placement
    {
        int mode = 0;
        int x = 0;
        int y = 0;
    };

    Placement mainMenuButton{ 0, 317, 7 };
    /** 1: the main menu builds its button's parts itself; otherwise `mainMenuButtonBuilder` does. */
    int mainMenuButtonLook = 1;
    std::function<void (ClickControl&)> mainMenuButtonBuilder;
    int extraComponentMode = 0;
    /** The main screen adds one extra plain component. */
    bool addExtraComponent = true;
    Placement helpButton{ 0, 354, 7 };
    int helpButtonLook = 1;
    std::function<void (ClickControl&)> helpButtonBuilder;
    int helpMode = 0;
    /** Opens the help dialog. */
    std::function<void()> helpCallback;
    Placement helpArea{ 0, 21, 5 };
    bool tipLineHidden = false;
    juce::Rectangle<int> tipLineBounds{ 20, 614, 1000, 18 };
    bool productLogoHidden = false;
    const BinaryObject* productLogo = nullptr;
    Placement productLogoPlacement{ 0, 45, 7 };
    int productLogoExtraA = 0;
    int productLogoExtraB = 0;
    /** The main screen appends "." to it when it uses it. */
    juce::String visitWebsiteTitle;
    int visitWebsiteMode = 0;
    juce::URL visitWebsiteAddress;
    bool makerLogoHidden = false;
    const BinaryObject* makerLogo = nullptr;
    /** The maker logo is created when its hidden flag or this value is 0. */
    int makerLogoMode = 1;
    std::function<void()> makerLogoCallback;
    Placement makerLogoPlacement{ 0, 980, 7 };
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
