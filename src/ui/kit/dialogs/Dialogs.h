#pragma once

#include "core/EventDispatcher.h"
#include "core/EventFactory.h"
#include "core/Service.h"
#include "core/ServiceProviderCarrier.h"
#include "ui/kit/dialogs/Dialog.h"

/** The editor's dialog service: knows the dialog layer, makes dialogs wired to it, shows user messages (event id 2)
    as message lists, and asks before opening a web address. Messages that arrive while no editor exists are held by
    the event factories and shown when the next editor's layer is set. Message thread. */
class Dialogs : public ServiceProviderCarrier, public Service, public EventResponder, public juce::ComponentListener
{
public:
    KESTRELON_SERVICE_IDENTIFIER (Dialogs)

    explicit Dialogs (const ServiceProvider& serviceProvider);
    ~Dialogs() override;

    /** Connects the service to the layer and releases the messages held for this editor. */
    void initialize (juce::Component& dialogLayer);

    /** A new dialog wired to the layer and the link handler, not yet shown; the caller opens it. */
    template <typename D, typename... Args>
    D* createDialog (Args&&... args)
    {
        auto* dialog = new D (std::forward<Args> (args)...);
        dialog->m_linkHandler = m_urlHandler;
        dialog->m_styles = m_styles;
        dialog->wire (getServiceProvider(), m_dialogLayer);
        return dialog;
    }

    /** A message dialog 416 wide, shown at once. */
    void showMessage (const juce::String& title,
                      const juce::String& message,
                      const juce::String& note,
                      const juce::StringArray& captions);
    /** Lets the next user message close the open dialog before it shows itself: a note that the message would
        only contradict (a download announced that then fails) does not stay under it. */
    void closeOnNextMessage (const OverlayDialog& dialog);
    /** Asks before opening the address in the default browser. */
    void confirmOpenWebsite (const juce::String& title, const juce::URL& url);

    void respond (const Event& event) override;
    void componentBeingDeleted (juce::Component& component) override;

    /** The layer the dialogs are placed on; null until `initialize`. */
    juce::Component* getDialogLayer() const noexcept { return m_dialogLayer; }
    /** The looks given to every dialog made from now on; the style sheet's dialog styles unless replaced. */
    void setStyles (const DialogStyles& styles) { m_styles = styles; }
    /** Replaces the opener of addresses (the default browser, web addresses only). */
    void setUrlHandler (std::function<void (const juce::String&)> handler) { m_urlHandler = std::move (handler); }

    /** The title and the messages of a user message text. */
    static std::pair<juce::String, juce::StringArray> splitUserMessage (const juce::String& text);
    /** The address as the prompt shows it: after "//", without a leading "www.". */
    static juce::String shownAddress (const juce::String& url);

private:
    void forEachCollectingFactory (const std::function<void (CollectingEventFactory&)>& call) const;

    bool m_closed = false;
    bool m_initialised = false;
    juce::Component* m_dialogLayer = nullptr;
    std::function<void (const juce::String&)> m_urlHandler;
    DialogStyles m_styles;
    juce::Component::SafePointer<juce::Component> m_closedByNextMessage;
};
