#pragma once

#include "core/EventDispatcher.h"
#include "core/EventFactory.h"
#include "core/Service.h"
#include "core/ServiceProviderCarrier.h"
#include "ui/kit/dialogs/Dialog.h"

#include <deque>

/** The editor's dialog service: knows the dialog layer, makes dialogs wired to it, shows user messages (event id 2)
    as message lists, and asks before opening a web address. Messages that arrive while no editor exists are held by
    the event factories and shown when the next editor's layer is set.

    One dialog at a time: a dialog opened while another is open waits until that one has closed, in the order they
    were opened; only a message telling the outcome of a dialog that asks for input and stays open
    (`letsMessagesOver`) shows over it. A user message whose text is open or waiting already is not shown twice. A user
   message counts as seen once its dialog was on screen or dismissed; messages not seen when the editor goes (a host
   that builds an editor only to learn that there is one) are held again for the next editor. So are the dialogs that
   only inform (`AbstractDialog::getReopener`) still waiting their turn, or open and never on screen, when the editor
   goes: the next editor opens them again (`HeldDialogs`). Message thread. */
class Dialogs : public ServiceProviderCarrier,
                public Service,
                public EventResponder,
                public juce::ComponentListener,
                public DialogQueue,
                private juce::Timer,
                private juce::AsyncUpdater
{
public:
    KESTRELON_SERVICE_IDENTIFIER (Dialogs)

    explicit Dialogs (const ServiceProvider& serviceProvider);
    ~Dialogs() override;

    /** Connects the service to the layer and releases the messages held for this editor. */
    void initialize (juce::Component& dialogLayer);
    /** The editor is going: what the user has not seen is held for the next editor now, while every dialog is still
        there (an editor deletes the dialogs with their layer's contents before the layer); the layer is let go. */
    void closeLayer();

    /** A new dialog wired to the layer and the link handler, not yet shown; the caller opens it. */
    template <typename D, typename... Args>
    D* createDialog (Args&&... args)
    {
        auto* dialog = new D (std::forward<Args> (args)...);
        dialog->m_linkHandler = m_urlHandler;
        dialog->m_styles = m_styles;
        dialog->wire (getServiceProvider(), m_dialogLayer, this);
        return dialog;
    }

    void enqueue (AbstractDialog& dialog, std::function<void()> show) override;
    /** Whether a dialog is open on the layer, and how many wait behind it. */
    bool hasOpenDialog() const noexcept { return ! m_open.empty(); }
    int getNumWaitingDialogs() const noexcept { return (int) m_waiting.size(); }

    /** Called with the text of a user message once its dialog was on screen or dismissed. */
    std::function<void (const juce::String&)> onMessageSeen;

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

    /** How often an open user message looks whether it is on screen yet. */
    static constexpr int seenCheckMilliseconds = 100;

private:
    /** A user message's dialog: shown (its overlay set) or waiting; `seen` once on screen or dismissed. */
    struct Message
    {
        AbstractDialog* dialog = nullptr;
        juce::Component::SafePointer<juce::Component> overlay;
        juce::String text;
        bool shown = false;
        bool seen = false;
    };
    struct Waiting
    {
        AbstractDialog* dialog = nullptr;
        std::function<void()> show;
    };
    /** An open dialog's overlay, the top one last. */
    struct Open
    {
        juce::Component* overlay = nullptr;
        bool letsMessagesOver = false;
        AbstractDialog* dialog = nullptr;
        /** Opened again by the next editor unless it was on screen. */
        bool reopened = false;
        bool seen = false;
    };

    void forEachCollectingFactory (const std::function<void (CollectingEventFactory&)>& call) const;
    void showNext();
    void present (Waiting entry);
    void markSeen (const juce::String& text);
    /** Ends the dialogs still waiting, each with the empty result; those that only inform are held for the next
        editor. */
    void discardWaiting();
    /** Keeps the dialog for the next editor, when it only informs and the plug-in holds dialogs. */
    void holdForNextEditor (const AbstractDialog& dialog);
    bool hasUnseenDialogs() const;
    /** Drops the dialogs still waiting and holds the user messages nobody saw for the next editor. */
    void releaseLayer();
    void timerCallback() override;
    void handleAsyncUpdate() override;

    bool m_closed = false;
    bool m_initialised = false;
    juce::Component* m_dialogLayer = nullptr;
    std::function<void (const juce::String&)> m_urlHandler;
    DialogStyles m_styles;
    juce::Component::SafePointer<juce::Component> m_closedByNextMessage;
    /** The dialog the next message replaces while it still waits its turn (no overlay yet). */
    const AbstractDialog* m_closedByNextMessageWaiting = nullptr;
    std::vector<Open> m_open;
    std::deque<Waiting> m_waiting;
    std::vector<Message> m_messages;
};
