#include "library/sync/UpdateCheck.h"

#include "core/EventFactory.h"
#include "core/Preferences.h"
#include "core/ServiceProvider.h"
#include "tables/PreferenceKeys.h"

UpdateCheck::UpdateCheck (const ServiceProvider& services, juce::String endpoint)
    : WebThread (services, "UpdateCheck", std::move (endpoint))
    , m_preferences (services.findService<Preferences> (ServiceDomain::shared))
    , m_events (services.findService<EventFactory> (ServiceDomain::shared))
{
    if (m_preferences != nullptr)
        m_message = m_preferences->getValue (PreferenceKeys::lastUpdateCheckMessage());
}

UpdateCheck::~UpdateCheck()
{
    stop (WorkerHandler::defaultStopMilliseconds);
}

juce::String UpdateCheck::getMessage() const
{
    const std::lock_guard<std::mutex> lock (m_lock);
    return m_message;
}

void UpdateCheck::startOnce()
{
    if (std::exchange (m_started, true))
        return;
    start();
}

void UpdateCheck::run()
{
    if (m_preferences == nullptr)
        return;
    const auto now = juce::Time::currentTimeMillis() / 1000;
    if (! PreferenceKeys::isUpdateCheckDue (now,
                                            m_preferences->getValue (PreferenceKeys::lastUpdateCheck()),
                                            m_preferences->getValue (PreferenceKeys::lastUpdateCheckWorked())))
        return;
    m_preferences->setValue (PreferenceKeys::lastUpdateCheck(), juce::String (now));

    // However the service draws its answer out (waiting replies, a trickle that still counts as progress), the check
    // ends at its deadline as a failed one.
    beginDeadline (getTiming().checkDeadline);
    const auto result = performRequest ("check_for_update", {});
    endDeadline();
    if (result.status == Result::stopped || isStopRequested())
        return;
    // The message goes into the preferences file that every instance reads at start: a reply too long to be a
    // message counts as a failed check and is not stored.
    const bool worked = result.succeeded() && isAcceptableMessage (result.text);
    m_preferences->setValue (PreferenceKeys::lastUpdateCheckWorked(), worked ? "Y" : "N");
    if (! worked)
        return;

    {
        const std::lock_guard<std::mutex> lock (m_lock);
        if (result.text == m_message || isStopRequested())
            return;
        m_message = result.text;
    }
    m_preferences->setValue (PreferenceKeys::lastUpdateCheckMessage(), result.text);
    if (m_events != nullptr)
        m_events->post (ActionEvent (EventIds::updateCheckFinished), nullptr);
}

bool UpdateCheck::isAcceptableMessage (const juce::String& payload)
{
    return payload.getNumBytesAsUTF8() <= (size_t) maximumMessageBytes;
}
