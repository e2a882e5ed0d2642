#include "engine/ProductNotifications.h"

#include "ui/texts/Texts.h"

ProductNotification::ProductNotification (int id, int priority, const Text& message, bool clickable) noexcept
    : m_id (id)
    , m_priority (priority)
    , m_message (message)
    , m_clickable (clickable)
{
}

juce::String ProductNotification::getMessage() const
{
    return m_message.value;
}

NoAudioTriggersNotification::NoAudioTriggersNotification()
    : ProductNotification (0, 2, texts().kestrelonNotificationNoAudioTriggersMessage, true)
{
}

NoMidiTriggersNotification::NoMidiTriggersNotification()
    : ProductNotification (1, 1, texts().kestrelonNotificationNoMidiTriggersMessage, true)
{
}

GlobalSidechainSettingChangedNotification::GlobalSidechainSettingChangedNotification()
    : ProductNotification (2, 0, texts().kestrelonNotificationGlobalSidechainSettingChanged, false)
{
}

LatencyChangedNotification::LatencyChangedNotification()
    : ProductNotification (3, 3, texts().kestrelonNotificationLatencyChanged, false)
{
}

MissingNoiseNotification::MissingNoiseNotification()
    : ProductNotification (4, 0, texts().kestrelonNotificationMissingNoiseMessage, true)
{
}

PresetSavedNotification::PresetSavedNotification()
    : ProductNotification (5, 4, texts().presetSaved, false)
{
}

ProductNotifications::ProductNotifications (const ServiceProvider& services)
    : Notifications (services)
{
    addNotificationFactory<NoAudioTriggersNotification> (0);
    addNotificationFactory<NoMidiTriggersNotification> (1);
    addNotificationFactory<GlobalSidechainSettingChangedNotification> (2);
    addNotificationFactory<LatencyChangedNotification> (3);
    addNotificationFactory<MissingNoiseNotification> (4);
    addNotificationFactory<PresetSavedNotification> (5);
}

ProductNotifications::~ProductNotifications() = default;
