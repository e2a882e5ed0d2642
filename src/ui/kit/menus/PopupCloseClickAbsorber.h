#pragma once

#include "core/JuceHeaders.h"
#include "core/Service.h"
#include "core/ServiceProviderCarrier.h"

/** Swallows the click that dismisses a popup menu, so that it reaches no control under the pointer. One per editor
    ("PopupCloseClickAbsorber", editor domain, registered by the main screen without ownership): a transparent
    component on top of the editor that covers it while a popup is open. The look-and-feel tells it when the popup
    window appears and goes through a menu-close listener kept in the target component's properties.
    Message thread. */
class PopupCloseClickAbsorber : public ServiceProviderCarrier,
                                public juce::Component,
                                public juce::ComponentListener,
                                public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (PopupCloseClickAbsorber)

    explicit PopupCloseClickAbsorber (const ServiceProvider& provider);
    ~PopupCloseClickAbsorber() override;

    /** Call right before showing a popup for `target`: covers the parent, keeps the target's tip in the tip view
        while the popup is open, and hangs a menu-close listener on the target. `onMenuClosed` runs when the popup
        window has gone; `afterClose` once the closing click (if any) has been swallowed and the absorber has hidden
        itself, on a later turn of the message loop. Either may be empty. */
    void openFor (juce::Component* target, std::function<void()> onMenuClosed, std::function<void()> afterClose);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    bool hitTest (int, int) override { return true; }
    void componentBeingDeleted (juce::Component& component) override;

    juce::Component* getTarget() const noexcept { return m_target; }
    bool isArmed() const noexcept { return m_armed; }
    bool isClickPending() const noexcept { return m_clickPending; }

private:
    void internClose();
    void detachFromTarget();

    juce::Component* m_target = nullptr;
    bool m_armed = false;
    bool m_clickPending = false;
    std::function<void()> m_afterClose;

    JUCE_DECLARE_NON_COPYABLE (PopupCloseClickAbsorber)
};
