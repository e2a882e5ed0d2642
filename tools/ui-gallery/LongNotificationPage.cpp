#include "Gallery.h"

#include "core/EventFactory.h"
#include "ui/editor/AudioEditor.h"
#include "ui/editor/NotificationDisplay.h"
#include "ui/kit/ClickControl.h"
#include "ui/texts/Texts.h"

// The notification strip with a message longer than its 244 pixels, as a translation from the user's texts file may
// bring: shortened with an ellipsis before its info icon.

namespace LongNotificationPage
{
std::vector<GalleryPicture> render (GallerySession& session)
{
    auto* editor = dynamic_cast<AudioEditor*> (&session.getEditor());
    auto* strip = editor != nullptr ? dynamic_cast<NotificationDisplay*> (editor->getNotificationStrip()) : nullptr;
    auto* events = session.getProvider().findService<EventFactory> (ServiceDomain::message);
    if (strip == nullptr || events == nullptr)
        return {};

    auto& text = texts().kestrelonNotificationNoMidiTriggersMessage;
    const auto original = text.value;
    text.value = "Keine MIDI-Noten empfangen. Klicken Sie hier, um die MIDI-Ausloesung einzurichten.";
    events->post (IntEvent (EventIds::raiseNotification, 1), nullptr);
    GallerySession::runUntil ([strip] { return strip->getShown() != nullptr; });
    text.value = original;

    std::vector<GalleryPicture> pictures;
    pictures.push_back ({ "notification_long", Gallery::snapshot (*editor).getClippedImage ({ 0, 0, 1040, 92 }) });

    events->post (IntEvent (EventIds::clearNotification, 1), nullptr);
    GallerySession::runUntil ([strip] { return strip->getShown() == nullptr; });
    return pictures;
}
} // namespace LongNotificationPage

KESTRELON_GALLERY_PAGE_IN ("editor", longNotification, LongNotificationPage::render);
