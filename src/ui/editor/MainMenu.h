#pragma once

#include "core/EventDispatcher.h"
#include "core/ServiceProviderCarrier.h"
#include "ui/factory/SetupProviders.h"

class ClickControl;
class CallbackPopupMenu;

/** The editor's one global menu: a button in the top bar whose press builds a fresh popup from the sections of the
    "MainMenuBuilder" service (each shown section with its header and a spacer after it). The menu holds no entries
    of its own. Its button carries the update marker ("FRONT3"), shown while the update check has a message; event 8
    (the update check finished) refreshes it and shows that message. Owned by the main screen. Message thread. */
class MainMenu : public ServiceProviderCarrier, public EventResponder
{
public:
    /** Builds the button and places it into `layer`. */
    MainMenu (const ServiceProvider& provider, juce::Component* layer);
    ~MainMenu() override;

    void respond (const Event& event) override;

    /** Fills a popup with every non-empty section, in section order. */
    void buildMenu (CallbackPopupMenu& menu) const;
    /** Builds the popup and shows it for the button (the popup-close absorber takes the closing click). */
    void openMenu();

    ClickControl* getButton() const noexcept { return m_button; }
    /** Shows the update marker exactly while the update check has a message. */
    void refreshUpdateMarker();

    /** The update check's message: the last stored one, empty when there is none. */
    juce::String getUpdateMessage() const;

private:
    MainScreenSetup m_setup;
    ClickControl* m_button = nullptr;

    JUCE_DECLARE_NON_COPYABLE (MainMenu)
};
