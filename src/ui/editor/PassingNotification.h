#pragma once

#include "core/Event.h"
#include "core/EventFactory.h"
#include "core/MessageTimer.h"
#include "core/Service.h"
#include "core/ServiceProvider.h"

/** A notification of the editor's strip that passes by itself: `raise` shows notification `Id` now and clears it a
    while later (a later raise moves the clear). It lives in the plug-in instance's message domain, one for each
    notification, so the clear comes even when what raised it is gone (another screen shown, the editor closed); it goes
    with the instance. Message thread. */
template <int Id>
class PassingNotification : public Service, private MessageTimer
{
public:
    static const juce::Identifier& getServiceIdentifier()
    {
        static const juce::Identifier identifier{ "PassingNotification" + juce::String (Id) };
        return identifier;
    }

    explicit PassingNotification (EventFactory* eventFactory)
        : m_eventFactory (eventFactory)
    {
    }

    ~PassingNotification() override { stopTimer(); }

    /** The instance's one, made on first use. */
    static PassingNotification& get (const ServiceProvider& provider)
    {
        if (auto* existing = provider.findService<PassingNotification> (ServiceDomain::message))
            return *existing;
        auto made = std::make_unique<PassingNotification> (provider.findService<EventFactory> (ServiceDomain::message));
        auto& notification = *made;
        provider.addService<PassingNotification> (ServiceDomain::message, std::move (made));
        return notification;
    }

    /** Raises the notification now and schedules its clear `ms` from now. */
    void raise (int ms)
    {
        post (EventIds::raiseNotification);
        startTimer (ms);
    }

    bool isPending() const noexcept { return isTimerRunning(); }

    /** Clears at once when a clear is pending (what the timer does when it fires). */
    void fireNow()
    {
        if (isTimerRunning())
            timerCallback();
    }

private:
    void timerCallback() override
    {
        stopTimer();
        post (EventIds::clearNotification);
    }

    void post (int id)
    {
        if (m_eventFactory != nullptr)
            m_eventFactory->post (IntEvent (id, Id, 0, false), nullptr);
    }

    EventFactory* m_eventFactory;
};

/** The notice that a preset was saved to the library (notification 5 of the product's strip), and how long it stays. */
using PresetSavedNotice = PassingNotification<5>;
inline constexpr int presetSavedNoticeMs = 4000;
