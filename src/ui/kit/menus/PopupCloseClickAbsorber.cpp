#include "ui/kit/menus/PopupCloseClickAbsorber.h"

#include "ui/kit/TipClient.h"
#include "ui/lookandfeel/BxLookAndFeel.h"

namespace PopupCloseClickAbsorberDetail
{
TipClient* tipClientOf (juce::Component* component)
{
    auto* holder = dynamic_cast<TipClientHolder*> (component);
    return holder != nullptr ? holder->getTipClient() : nullptr;
}
} // namespace PopupCloseClickAbsorberDetail

PopupCloseClickAbsorber::PopupCloseClickAbsorber (const ServiceProvider& provider)
    : ServiceProviderCarrier (provider)
{
    setInterceptsMouseClicks (true, false);
}

PopupCloseClickAbsorber::~PopupCloseClickAbsorber()
{
    detachFromTarget();
    m_afterClose = nullptr;
}

void PopupCloseClickAbsorber::openFor (juce::Component* target,
                                       std::function<void()> onMenuClosed,
                                       std::function<void()> afterClose)
{
    // A popup of another target may still be attached: let it go first.
    detachFromTarget();
    m_armed = false;
    m_clickPending = false;
    m_afterClose = std::move (afterClose);
    m_target = target;

    if (auto* parent = getParentComponent())
        setBounds (0, 0, parent->getWidth(), parent->getHeight());
    toFront (false);
    setVisible (true);

    if (m_target == nullptr)
        return;

    if (auto* tip = PopupCloseClickAbsorberDetail::tipClientOf (m_target))
    {
        // The tip stays in the tip view while the popup is open, whatever the pointer crosses.
        m_target->removeMouseListener (tip);
        tip->post (tip->getTip());
    }

    const juce::Component::SafePointer<PopupCloseClickAbsorber> self (this);
    auto opened = [self]
    {
        if (auto* absorber = self.getComponent())
            absorber->m_armed = true;
    };
    auto closed = [self, onMenuClosed = std::move (onMenuClosed)]
    {
        auto* absorber = self.getComponent();
        if (absorber == nullptr)
            return;
        if (onMenuClosed)
            onMenuClosed();
        // A choice inside the menu or the keyboard closed it: no click to wait for.
        if (! absorber->m_clickPending)
            absorber->internClose();
    };

    juce::var listener (new BxLookAndFeel::MenuCloseListener (std::move (opened), std::move (closed)));
    if (auto* lookAndFeel = getServiceProvider().findService<BxLookAndFeel> (ServiceDomain::editor))
        m_target->getProperties().set (lookAndFeel->getMenuStyle().menuCloseListenerId, listener);
    m_target->addComponentListener (this);
}

void PopupCloseClickAbsorber::mouseDown (const juce::MouseEvent&)
{
    m_clickPending = m_armed;
}

void PopupCloseClickAbsorber::mouseUp (const juce::MouseEvent&)
{
    if (m_clickPending)
        internClose();
}

void PopupCloseClickAbsorber::mouseExit (const juce::MouseEvent&)
{
    if (m_clickPending)
        internClose();
}

void PopupCloseClickAbsorber::componentBeingDeleted (juce::Component& component)
{
    if (&component == m_target)
        detachFromTarget();
}

void PopupCloseClickAbsorber::internClose()
{
    detachFromTarget();
    m_clickPending = false;
    const juce::Component::SafePointer<PopupCloseClickAbsorber> self (this);
    juce::MessageManager::callAsync (
        [self]
        {
            auto* absorber = self.getComponent();
            if (absorber == nullptr)
                return;
            absorber->setBounds (0, 0, 0, 0);
            absorber->setVisible (false);
            if (auto afterClose = std::exchange (absorber->m_afterClose, nullptr))
                afterClose();
        });
}

void PopupCloseClickAbsorber::detachFromTarget()
{
    if (m_target == nullptr)
        return;
    auto* target = std::exchange (m_target, nullptr);
    if (auto* tip = PopupCloseClickAbsorberDetail::tipClientOf (target))
    {
        tip->post ({});
        target->addMouseListener (tip, true);
    }
    target->removeComponentListener (this);
    if (auto* lookAndFeel = getServiceProvider().findService<BxLookAndFeel> (ServiceDomain::editor))
    {
        const auto& id = lookAndFeel->getMenuStyle().menuCloseListenerId;
        // The listener may be the caller right now (its close callback brought us here): it is released on a
        // later turn of the message loop, not under its own feet.
        juce::var listener = target->getProperties()[id];
        target->getProperties().set (id, juce::var());
        if (listener.getObject() != nullptr)
            juce::MessageManager::callAsync ([listener] {});
    }
}
