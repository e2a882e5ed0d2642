#include "ui/kit/dialogs/Dialogs.h"

#include "core/EventFactory.h"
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
    if (m_dialogLayer != nullptr)
        m_dialogLayer->removeComponentListener (this);
    m_urlHandler = nullptr;
    detachFromDispatcher();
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
    auto [title, messages] = splitUserMessage (event.getStringValue());
    // User messages carry outside text (error reports, loader results, paths): never markup, never links.
    for (auto& message : messages)
        message = RegionParser::escape (message);
    // Deleting the overlay closes that dialog as a teardown does (its result, if any, is -1).
    if (auto* superseded = m_closedByNextMessage.getComponent())
        delete superseded;
    m_closedByNextMessage = nullptr;
    createDialog<MultiMessageDialog> (416, 400, title, juce::StringArray ("OK"), messages)->open();
}

void Dialogs::componentBeingDeleted (juce::Component& component)
{
    if (&component != m_dialogLayer)
        return;
    m_closed = true;
    m_dialogLayer->removeComponentListener (this);
    m_dialogLayer = nullptr;
    forEachCollectingFactory ([] (CollectingEventFactory& factory) { factory.holdCollected(); });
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
