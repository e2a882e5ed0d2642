#include "ui/kit/dialogs/Dialogs.h"

#include "core/EventFactory.h"
#include "core/HeldDialogs.h"
#include "ui/kit/dialogs/MessageDialogs.h"
#include "ui/styles/BaseStyles.h"
#include "ui/texts/TextManager.h"
#include "ui/texts/Texts.h"

namespace DialogsDetail
{
const juce::Identifier& directEventFactoryName()
{
    static const juce::Identifier name{ "DirectEventFactory" };
    return name;
}

/** The message with the blanks of each quoted path made non-breaking: a path breaks after a slash, never inside a
    folder name ("Kestrelon 3"). */
juce::String keepFolderNamesWhole (const juce::String& message)
{
    juce::String result;
    result.preallocateBytes (message.getNumBytesAsUTF8() + 16);
    bool inQuote = false, inPath = false;
    for (auto p = message.getCharPointer(); ! p.isEmpty();)
    {
        auto c = p.getAndAdvance();
        if (c == '"')
        {
            inQuote = ! inQuote;
            inPath = inQuote && (*p == '/' || *p == '~');
        }
        else if (c == ' ' && inPath)
            c = 0x00a0;
        result += juce::String::charToString (c);
    }
    return result;
}
} // namespace DialogsDetail

Dialogs::Dialogs (const ServiceProvider& serviceProvider)
    : ServiceProviderCarrier (serviceProvider)
    , EventResponder (serviceProvider, ServiceDomain::editor)
    , m_styles (DialogStyles::fromStyleSheet())
{
}

DialogStyles DialogStyles::fromStyleSheet()
{
    DialogStyles styles;
    styles.overlay = StyleWrapper (&BaseStyles::createDialogOverlay);
    styles.frame = StyleWrapper (&BaseStyles::createDialogPanel);
    styles.title = StyleWrapper (&BaseStyles::createDialogTitle);
    styles.buttonBack = StyleWrapper (&BaseStyles::createDialogButtonBackground);
    styles.buttonLabel = StyleWrapper (&BaseStyles::createDialogButtonLabel);
    styles.text = StyleWrapper (&BaseStyles::createDialogText);
    styles.textLink = StyleWrapper (&BaseStyles::createDialogTextKinds);
    styles.textEmphasis = StyleWrapper (&BaseStyles::createDialogTextBoldKind);
    styles.note = StyleWrapper (&BaseStyles::createDialogInfoText);
    styles.noteLink = StyleWrapper (&BaseStyles::createDialogInfoTextKinds);
    styles.noteEmphasis = StyleWrapper (&BaseStyles::createDialogInfoTextBoldKind);
    styles.textEntry = StyleWrapper (&BaseStyles::createDialogTextField);
    styles.textEntryBack = StyleWrapper (&BaseStyles::createDialogTextFieldBackground);
    styles.textEntryHint = StyleWrapper (&BaseStyles::createDialogTextFieldHint);
    return styles;
}

Dialogs::~Dialogs()
{
    stopTimer();
    cancelPendingUpdate();
    if (m_dialogLayer != nullptr)
    {
        m_dialogLayer->removeComponentListener (this);
        releaseLayer();
    }
    // Dialogs opened after the layer went (an editor's last events) never showed: they end here.
    discardWaiting();
    for (const auto& open : m_open)
        open.overlay->removeComponentListener (this);
    m_urlHandler = nullptr;
    onMessageSeen = nullptr;
    detachFromDispatcher();
}

void Dialogs::enqueue (AbstractDialog& dialog, std::function<void()> show)
{
    // The outcome of what the user just entered shows over the dialog that stays open for another try.
    if (! m_open.empty() && m_open.back().letsMessagesOver && ! dialog.letsMessagesOver() && m_waiting.empty())
    {
        present ({ &dialog, std::move (show) });
        return;
    }
    m_waiting.push_back ({ &dialog, std::move (show) });
    showNext();
}

void Dialogs::present (Waiting entry)
{
    entry.show();
    // Only a dialog with an overlay holds the layer; the overlay's going lets the next one show.
    auto* shown = dynamic_cast<OverlayDialog*> (entry.dialog);
    auto* overlay = shown != nullptr ? static_cast<juce::Component*> (shown->getOverlay()) : nullptr;
    for (auto& message : m_messages)
        if (! message.shown && message.dialog == entry.dialog)
        {
            message.overlay = overlay;
            message.shown = true;
        }
    if (overlay != nullptr)
    {
        m_open.push_back (
            { overlay, entry.dialog->letsMessagesOver(), entry.dialog, (bool) entry.dialog->getReopener(), false });
        overlay->addComponentListener (this);
    }
    if (entry.dialog == m_closedByNextMessageWaiting)
    {
        m_closedByNextMessage = overlay;
        m_closedByNextMessageWaiting = nullptr;
    }
}

void Dialogs::showNext()
{
    while (m_open.empty() && ! m_waiting.empty() && ! m_closed)
    {
        auto next = std::move (m_waiting.front());
        m_waiting.pop_front();
        present (std::move (next));
    }
    if (hasUnseenDialogs())
        timerCallback();
}

bool Dialogs::hasUnseenDialogs() const
{
    return std::any_of (m_messages.begin(), m_messages.end(), [] (const Message& m) { return ! m.seen && m.overlay; })
           || std::any_of (m_open.begin(), m_open.end(), [] (const Open& o) { return o.reopened && ! o.seen; });
}

void Dialogs::markSeen (const juce::String& text)
{
    for (auto& message : m_messages)
        if (message.text == text && ! message.seen)
        {
            message.seen = true;
            if (onMessageSeen)
                onMessageSeen (text);
        }
}

void Dialogs::timerCallback()
{
    bool waiting = false;
    for (size_t i = 0; i < m_messages.size(); ++i)
    {
        auto& message = m_messages[i];
        if (message.seen || message.overlay == nullptr)
            continue;
        if (message.overlay->isShowing())
            markSeen (juce::String (message.text));
        else
            waiting = true;
    }
    for (auto& open : m_open)
    {
        if (! open.reopened || open.seen)
            continue;
        open.seen = open.overlay->isShowing();
        waiting = waiting || ! open.seen;
    }
    if (waiting && ! isTimerRunning())
        startTimer (seenCheckMilliseconds);
    else if (! waiting)
        stopTimer();
}

void Dialogs::handleAsyncUpdate()
{
    showNext();
}

void Dialogs::discardWaiting()
{
    // Dialogs that never showed end as a shown one ends with its editor: with the empty result.
    auto waiting = std::move (m_waiting);
    m_waiting.clear();
    m_closedByNextMessageWaiting = nullptr;
    for (const auto& entry : waiting)
        holdForNextEditor (*entry.dialog);
    for (auto it = waiting.rbegin(); it != waiting.rend(); ++it)
        it->dialog->discard();
}

void Dialogs::holdForNextEditor (const AbstractDialog& dialog)
{
    auto* held = getServiceProvider().findService<HeldDialogs> (ServiceDomain::message);
    if (held == nullptr)
        return;
    if (auto reopen = dialog.getReopener())
        held->hold (std::move (reopen));
}

void Dialogs::releaseLayer()
{
    // What the user never saw comes back in the order it came: the open dialogs first, then those behind them.
    for (const auto& open : m_open)
        if (open.reopened && ! open.seen && ! open.overlay->isShowing())
            holdForNextEditor (*open.dialog);
    discardWaiting();

    juce::StringArray unseen;
    for (const auto& message : m_messages)
        if (! message.seen)
            unseen.addIfNotAlreadyThere (message.text);
    m_messages.clear();
    forEachCollectingFactory ([] (CollectingEventFactory& factory) { factory.holdCollected(); });
    if (auto* factory = getServiceProvider().findService<EventFactory> (ServiceDomain::editor))
        for (const auto& text : unseen)
            postStringEvent (*factory, text);
}

void Dialogs::forEachCollectingFactory (const std::function<void (CollectingEventFactory&)>& call) const
{
    const auto& provider = getServiceProvider();
    auto* first = dynamic_cast<CollectingEventFactory*> (provider.findService<EventFactory> (ServiceDomain::editor));
    auto* second = dynamic_cast<CollectingEventFactory*> (
        provider.findService<EventFactory> (ServiceDomain::editor, DialogsDetail::directEventFactoryName()));
    if (first != nullptr)
        call (*first);
    if (second != nullptr && second != first)
        call (*second);
}

void Dialogs::initialize (juce::Component& dialogLayer)
{
    m_initialised = true;
    m_urlHandler = [] (const juce::String& address)
    {
        if (address.isNotEmpty())
            openWebLink (address);
    };
    m_dialogLayer = &dialogLayer;
    if (auto* dispatcher = getDispatcher())
        dispatcher->addResponder (this, EventIds::errorText);
    m_dialogLayer->addComponentListener (this);
    forEachCollectingFactory ([] (CollectingEventFactory& factory) { factory.flushCollected(); });
    if (auto* held = getServiceProvider().findService<HeldDialogs> (ServiceDomain::message))
        for (const auto& reopen : held->take())
            reopen (getServiceProvider());
}

std::pair<juce::String, juce::StringArray> Dialogs::splitUserMessage (const juce::String& text)
{
    const auto lineBreak = text.indexOfChar ('\n');
    const auto title = lineBreak < 0 ? text : text.substring (0, lineBreak);
    const auto rest = lineBreak < 0 ? juce::String() : text.substring (lineBreak + 1);
    const auto separator = juce::String::charToString (1);
    juce::StringArray messages;
    messages.addTokens (rest.replace ("\n\n", separator), separator, "'\"");
    // A blank line kept inside quotes is shown as the blank line it was, not as the separator.
    for (auto& message : messages)
        message = message.replace (separator, "\n\n");
    return { title, messages };
}

void Dialogs::respond (const Event& event)
{
    if (m_closed || m_dialogLayer == nullptr || event.id != EventIds::errorText)
        return;
    // A fault met again and again (every statement on a damaged file) is told once, not as a stack of dialogs: a
    // text that is open or waiting already is not shown twice.
    const auto text = event.getStringValue();
    if (std::any_of (m_messages.begin(),
                     m_messages.end(),
                     [&text] (const Message& m) { return m.text == text && (! m.shown || m.overlay != nullptr); }))
        return;
    auto [title, messages] = splitUserMessage (text);
    // User messages carry outside text (error reports, loader results, paths): never markup, never links.
    for (auto& message : messages)
        message = RegionParser::escape (DialogsDetail::keepFolderNamesWhole (message));
    // Deleting the overlay closes that dialog as a teardown does (its result, if any, is -1); one still waiting its
    // turn never shows.
    if (auto* superseded = m_closedByNextMessage.getComponent())
        delete superseded;
    m_closedByNextMessage = nullptr;
    if (m_closedByNextMessageWaiting != nullptr)
    {
        const auto waiting =
            std::find_if (m_waiting.begin(),
                          m_waiting.end(),
                          [this] (const Waiting& entry) { return entry.dialog == m_closedByNextMessageWaiting; });
        m_closedByNextMessageWaiting = nullptr;
        if (waiting != m_waiting.end())
        {
            auto* dialog = waiting->dialog;
            m_waiting.erase (waiting);
            dialog->discard();
        }
    }
    auto* dialog = createDialog<MultiMessageDialog> (416, 400, title, juce::StringArray ("OK"), messages);
    // Messages seen and closed are done with.
    m_messages.erase (std::remove_if (m_messages.begin(),
                                      m_messages.end(),
                                      [] (const Message& m) { return m.seen && m.shown && m.overlay == nullptr; }),
                      m_messages.end());
    m_messages.push_back ({ dialog, nullptr, text, false, false });
    dialog->open (
        [this, text] (const int& result)
        {
            // Dismissed by the user; a dialog taken down with its editor was not.
            if (result >= 0)
                markSeen (text);
        });
}

void Dialogs::componentBeingDeleted (juce::Component& component)
{
    if (const auto open = std::find_if (m_open.begin(),
                                        m_open.end(),
                                        [&component] (const Open& entry) { return entry.overlay == &component; });
        open != m_open.end())
    {
        component.removeComponentListener (this);
        m_open.erase (open);
        // The next dialog shows once the closing one is gone, not from inside its deletion.
        if (m_open.empty() && ! m_waiting.empty())
            triggerAsyncUpdate();
        return;
    }
    if (&component == m_dialogLayer)
        closeLayer();
}

void Dialogs::closeLayer()
{
    if (m_dialogLayer == nullptr)
        return;
    m_closed = true;
    stopTimer();
    m_dialogLayer->removeComponentListener (this);
    m_dialogLayer = nullptr;
    releaseLayer();
}

void Dialogs::showMessage (const juce::String& title,
                           const juce::String& message,
                           const juce::String& note,
                           const juce::StringArray& captions)
{
    createDialog<MessageDialog> (416, title, message, note, captions)->open();
}

void Dialogs::closeOnNextMessage (const OverlayDialog& dialog)
{
    m_closedByNextMessage = dialog.getOverlay();
    // A dialog opened from inside another's answer waits until that one has closed: remembered until it shows.
    m_closedByNextMessageWaiting = m_closedByNextMessage == nullptr ? &dialog : nullptr;
}

juce::String Dialogs::shownAddress (const juce::String& url)
{
    auto shown = url.contains ("//") ? url.fromFirstOccurrenceOf ("//", false, false) : url;
    if (shown.startsWith ("www."))
        shown = shown.substring (4);
    return shown;
}

void Dialogs::confirmOpenWebsite (const juce::String& title, const juce::URL& url)
{
    const auto address = url.toString (true);
    const auto message = TextManager::format (texts().dialogVisitWebsitePrompt, { { "url", shownAddress (address) } });
    auto handler = m_urlHandler;
    createDialog<ConfirmDialog> (416, title, message, juce::String(), juce::StringArray ("OK", "Cancel"))
        ->open (
            [handler, address] (const int& result)
            {
                if (result == 0 && handler)
                    handler (address);
            });
}
