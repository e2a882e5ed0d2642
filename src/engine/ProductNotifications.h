#pragma once

#include "core/Notifications.h"

class Text;

/** A notification of the product's strip: its id, sort priority, catalogue message and whether the strip offers
    an info click. The click actions belong to the editor, which reads `isClickable` and acts by id. */
class ProductNotification : public Notification
{
public:
    ProductNotification (int id, int priority, const Text& message, bool clickable) noexcept;

    int getId() const override { return m_id; }
    int getPriority() const override { return m_priority; }
    /** The strip's text. Message thread. */
    juce::String getMessage() const;
    bool isClickable() const noexcept { return m_clickable; }

private:
    int m_id;
    int m_priority;
    const Text& m_message;
    bool m_clickable;
};

/** Audio triggering is on but no transient was detected for a while (id 0). */
class NoAudioTriggersNotification final : public ProductNotification
{
public:
    NoAudioTriggersNotification();
};

/** MIDI triggering is on but no note arrived for a while (id 1). */
class NoMidiTriggersNotification final : public ProductNotification
{
public:
    NoMidiTriggersNotification();
};

/** A loaded preset changed the global sidechain setting (id 2). */
class GlobalSidechainSettingChangedNotification final : public ProductNotification
{
public:
    GlobalSidechainSettingChangedNotification();
};

/** The latency changed during playback on a host that needs a restart of playback to follow (id 3). */
class LatencyChangedNotification final : public ProductNotification
{
public:
    LatencyChangedNotification();
};

/** A Noise band's file is missing or unusable (id 4). */
class MissingNoiseNotification final : public ProductNotification
{
public:
    MissingNoiseNotification();
};

/** A preset was saved to the library (id 5): a notice that passes by itself, shown over the others while it lasts. */
class PresetSavedNotification final : public ProductNotification
{
public:
    PresetSavedNotification();
};

/** The product's notification service, registered as "Notifications" in the message domain: the generic service
    with the factories of the six product notifications, ids 0 to 5. Message thread. */
class ProductNotifications final : public Notifications
{
public:
    explicit ProductNotifications (const ServiceProvider& services);
    ~ProductNotifications() override;
};
