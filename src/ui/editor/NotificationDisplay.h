#pragma once

#include "core/ListenerPassList.h"
#include "core/Notifications.h"
#include "model/FlexerId.h"
#include "ui/kit/ConfigurableElement.h"

#include <set>

class ClickControl;
class PluginState;
class ProductNotification;

/** The top bar's notification strip: shows the most important active notification of the "Notifications" service
    (the last of its list) as one line, with an info icon when the notification offers more on a click. Hidden while
    no notification is active. Message thread. */
class NotificationDisplay : public ConfigurableElement, public NotificationsListener
{
public:
    explicit NotificationDisplay (const ServiceProvider& provider);
    ~NotificationDisplay() override;

    const ConfigurableClass& getConfigurableClass() const override;
    void resized() override { update(); }
    void styleChanged() override { update(); }
    void notificationsChanged() override { update(); }

    /** Shows the last active notification, or hides the control when there is none. */
    void update();
    /** What a click on the strip does: the shown notification's action. */
    void clickShown();

    ClickControl* getControl() const noexcept { return m_control; }
    /** The notification shown now, or null. */
    const ProductNotification* getShown() const;

    /** The click action of a notification kind, given the editor's registry: for "no audio triggers" a dialog that
        names the modules waiting for audio triggers and offers the trigger set-up, for "no MIDI triggers" the MIDI
        set-up (event 11), for a missing noise file an explanation; nothing when no module uses that triggering. */
    static void onClick (int id, const ServiceProvider& provider);

    /** The modules in the chain (on and visible) with a section in a sounding band that uses MIDI (or audio)
        triggering. */
    static std::set<FlexerId> collectTriggeredModules (const PluginState& state, bool midi);

private:
    Notifications* m_notifications = nullptr;
    ClickControl* m_control = nullptr;
};
