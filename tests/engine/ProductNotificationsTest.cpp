#include "engine/ProductNotifications.h"

#include "support/core/CoreSharedServices.h"
#include "ui/texts/Texts.h"

#include <gtest/gtest.h>

TEST (ProductNotifications, RaisesTheSixProductNotificationsInPriorityOrder)
{
    CoreSharedServices core;
    ProductNotifications notifications (core.provider);

    for (int id : { 0, 1, 2, 5, 3, 4, 3, 7 })
        core.eventFactory->post (IntEvent (EventIds::raiseNotification, id), nullptr);
    core.drain();

    // Raised once each (a second 3 adds nothing, an unknown id nothing), least important first: the saved notice
    // stands over the rest while it lasts.
    juce::StringArray shown;
    for (auto* notification : notifications.getNotifications())
    {
        auto* product = dynamic_cast<ProductNotification*> (notification);
        ASSERT_NE (product, nullptr);
        shown.add (juce::String (product->getId()) + ":" + juce::String (product->getPriority())
                   + (product->isClickable() ? "c" : ""));
    }
    EXPECT_EQ (shown.joinIntoString (" "), "2:0 4:0c 1:1c 0:2c 3:3 5:4");

    core.eventFactory->post (IntEvent (EventIds::clearNotification, 4), nullptr);
    core.eventFactory->post (IntEvent (EventIds::clearNotification, 4), nullptr);
    core.drain();
    EXPECT_EQ (notifications.getNotifications().size(), 5);
}
