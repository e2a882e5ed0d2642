#include "ui/kit/dialogs/Dialog.h"

#include "ui/kit/EditorControl.h"
#include "ui/kit/EditorKeyRouter.h"
#include "ui/kit/UiKeys.h"
#include "ui/styles/StyleAttributeCatalogue.h"

namespace DialogDetail
{
constexpr int margin = 25;
constexpr int titleHeight = 33;
constexpr int titleLineHeight = 16;
constexpr int buttonWidth = 100;
constexpr int buttonHeight = 26;
constexpr int buttonGap = 6;
constexpr int buttonTopGap = 14;
} // namespace DialogDetail

AbstractDialog::~AbstractDialog()
{
    if (m_host != nullptr)
    {
        auto& list = m_host->m_attachments;
        list.erase (std::remove (list.begin(), list.end(), this), list.end());
    }
    m_linkHandler = nullptr;
}

void AbstractDialog::attach (AbstractDialog& attachment)
{
    attachment.m_host = this;
    m_attachments.push_back (&attachment);
}

void AbstractDialog::discard()
{
    if (! m_closed)
    {
        m_closed = true;
        tearDown();
    }
    // Its attachments never showed either, so no component owns them.
    for (auto* attachment : std::vector<AbstractDialog*> (m_attachments))
        attachment->discard();
    delete this;
}

void AbstractDialog::componentBeingDeleted (juce::Component& component)
{
    component.removeComponentListener (this);
    if (! m_closed)
    {
        m_closed = true;
        tearDown();
    }
    delete this;
}

void AbstractDialog::show (const ServiceProvider& serviceProvider, juce::Component* parent)
{
    createUi (serviceProvider, parent);
    for (auto* attachment : m_attachments)
        attachment->show (serviceProvider, parent);
    fit();
}

void AbstractDialog::grow (juce::Point<int> delta)
{
    for (auto* attachment : m_attachments)
        attachment->grow (delta);
}

void OverlayDialog::close()
{
    // Deleting the overlay deletes everything in it and, through componentBeingDeleted, this dialog.
    delete std::exchange (m_overlay, nullptr);
}

//==============================================================================
TitleDialog::TitleDialog (int width, int height, const juce::String& title)
    : m_width (width)
    , m_height (height)
    , m_title (title)
{
}

void TitleDialog::createUi (const ServiceProvider& serviceProvider, juce::Component* parent)
{
    using namespace DialogDetail;
    m_provider = &serviceProvider;

    m_overlay = new Box (serviceProvider, m_styles.overlay);
    m_overlay->setBounds (0, 0, parent->getWidth(), parent->getHeight());
    m_overlay->setInterceptsMouseClicks (true, true);
    parent->addAndMakeVisible (m_overlay);
    m_overlay->addComponentListener (this);

    m_frame = new Box (serviceProvider, m_styles.frame);
    AttributeList corners;
    corners.set (BoxAttributes::get().CORNERS, Corners{ 3.0f, true, true, true, true });
    m_frame->applyStyleWithOverrides ({ corners });
    m_frame->setBounds (m_overlay->getWidth() / 2 - m_width / 2,
                        m_overlay->getHeight() / 2 - m_height / 2,
                        m_width,
                        m_height);
    m_overlay->addAndMakeVisible (m_frame);

    m_content = new BxComponent (serviceProvider);
    auto area = juce::Rectangle<int> (margin, margin, m_width - 2 * margin, m_height - 2 * margin);
    const auto cut = std::min (area.getHeight(), titleHeight);
    m_content->setBounds (area.withTrimmedTop (cut));
    m_frame->addAndMakeVisible (m_content);

    m_titleLabel = new LabelElement (serviceProvider, LabelText (m_title.toUpperCase()), m_styles.title);
    m_titleLabel->setBounds (margin, margin, m_content->getWidth(), titleLineHeight);
    m_frame->addAndMakeVisible (m_titleLabel);
}

juce::String TitleDialog::fitTitle()
{
    if (m_titleLabel == nullptr)
        return {};
    const auto font = m_titleLabel->getFont();
    const auto room = (float) m_titleLabel->getTextArea().getWidth();
    const auto title = m_title.trim();
    // The label narrows a line a little before it shortens it: what it shows whole stays as it is.
    if (font.getStringWidthFloat (title.toUpperCase()) * LabelElement::minimumHorizontalScale <= room)
        return {};

    // The longest leading part that fits the line at its natural width: one ending with a sentence if there is
    // one, else one ending with a word.
    int sentenceEnd = 0, wordEnd = 0;
    for (int i = 1; i <= title.length(); ++i)
    {
        if (i < title.length() && title[i] != ' ')
            continue;
        const auto part = title.substring (0, i).trimEnd();
        if (font.getStringWidthFloat (part.toUpperCase()) > room)
            break;
        wordEnd = part.length();
        if (juce::String (".!?:").containsChar (part.getLastCharacter()))
            sentenceEnd = part.length();
    }
    const auto cut = sentenceEnd > 0 ? sentenceEnd : wordEnd;
    m_titleLabel->setText (LabelText (title.substring (0, cut).toUpperCase()));
    m_titleLabel->repaint();
    return title.substring (cut).trim();
}

RegionClickControl* TitleDialog::makeTextBlock (const juce::String& text,
                                                BxComponent* parent,
                                                const StyleWrapper& style,
                                                const StyleWrapper& link,
                                                const StyleWrapper& emphasis)
{
    auto* block = new RegionClickControl (*m_provider);
    auto* element = new TextElement (*m_provider, style);
    element->setKindStyle (linkRegionName.toString(), link.resolve (*m_provider));
    element->setKindStyle ("e", emphasis.resolve (*m_provider));
    element->applyStyleWithOverrides ({ [&]
                                        {
                                            AttributeList width;
                                            width.set (TextElementAttributes::get().MAX_TEXT_WIDTH, parent->getWidth());
                                            return width;
                                        }() });
    element->setText (text);
    block->addPart (PartKeys::FRONT, element);

    auto linkHandler = m_linkHandler;
    block->setRegionClickHandler (std::make_unique<LinkRegionClickHandler> (*element,
                                                                            [linkHandler] (const juce::String& address)
                                                                            {
                                                                                if (linkHandler)
                                                                                    linkHandler (address);
                                                                            }));
    block->place (*parent, TopLeft (TopLeft::keep, TopLeft::keep));
    return block;
}

RegionClickControl* TitleDialog::addText (const juce::String& text, BxComponent* parent)
{
    auto* block = makeTextBlock (text,
                                 parent != nullptr ? parent : m_content,
                                 m_styles.text,
                                 m_styles.textLink,
                                 m_styles.textEmphasis);
    m_texts.push_back (block);
    return block;
}

RegionClickControl* TitleDialog::addNote (const juce::String& text)
{
    auto* block = makeTextBlock (text, m_content, m_styles.note, m_styles.noteLink, m_styles.noteEmphasis);
    m_notes.push_back (block);
    return block;
}

void TitleDialog::setTextWidth (RegionClickControl* block, int width)
{
    auto* element = dynamic_cast<TextElement*> (block->findPart (PartKeys::FRONT));
    if (element == nullptr)
        return;
    AttributeList override;
    override.set (TextElementAttributes::get().MAX_TEXT_WIDTH, width);
    element->applyStyleWithOverrides ({ override });
    if (const auto size = block->getPreferredSize())
        block->setSize (size->width, size->height);
}

int TitleDialog::getExtraTextHeight (RegionClickControl* block) const
{
    const auto first = getTextLineHeight (block, 0);
    return first < 0 ? 0 : block->getHeight() - first;
}

int TitleDialog::getTextLineHeight (RegionClickControl* block, int line) const
{
    auto* element = dynamic_cast<TextElement*> (block->findPart (PartKeys::FRONT));
    if (element == nullptr)
        return -1;
    element->ensureLayout();
    const auto& layout = element->getLayout();
    if (line < 0 || line >= layout.getNumLines())
        return -1;
    const auto& l = layout.getLine (line);
    return (int) (l.ascent + l.descent);
}

void TitleDialog::grow (juce::Point<int> delta)
{
    OverlayDialog::grow (delta);
    if (m_frame == nullptr)
        return;
    m_content->setSize (std::max (0, m_content->getWidth() + delta.x), std::max (0, m_content->getHeight() + delta.y));
    m_frame->setSize (std::max (0, m_frame->getWidth() + delta.x), std::max (0, m_frame->getHeight() + delta.y));
    m_frame->setTopLeftPosition (m_frame->getPosition() - juce::Point<int> (delta.x / 2, delta.y / 2));
}

//==============================================================================
ButtonRowDialog::ButtonRowDialog (int width, int height, const juce::String& title, const juce::StringArray& captions)
    : TitleDialog (width, height, title)
    , m_captions (captions)
{
}

void ButtonRowDialog::createUi (const ServiceProvider& serviceProvider, juce::Component* parent)
{
    using namespace DialogDetail;
    TitleDialog::createUi (serviceProvider, parent);

    m_buttonRow = makeButtonRow (m_captions, buttonWidth);

    const auto content = m_content->getBounds();
    const auto c = std::min (content.getHeight(), buttonHeight);
    m_content->setSize (content.getWidth(), content.getHeight() - c);
    m_buttonRow->setCentrePosition (content.getX() + content.getWidth() / 2,
                                    content.getY() + content.getHeight() - c + c / 2);
    m_content->setSize (m_content->getWidth(),
                        m_content->getHeight() - std::min (m_content->getHeight(), buttonTopGap));
    m_frame->addAndMakeVisible (m_buttonRow);
}

BxComponent* ButtonRowDialog::makeButtonRow (const juce::StringArray& captions, int width)
{
    using namespace DialogDetail;
    auto* row = new BxComponent (*m_provider);
    for (int i = 0; i < captions.size(); ++i)
    {
        auto* button = new ClickControl (*m_provider);
        button->addPart (PartKeys::BACK, new BackgroundElement (*m_provider, m_styles.buttonBack));
        button->addPart (PartKeys::LABEL,
                         new LabelElement (*m_provider, LabelText (captions[i]), m_styles.buttonLabel));
        button->setBounds (i * (width + buttonGap), 0, width, buttonHeight);
        row->addAndMakeVisible (button);
        pushButton (button);
    }
    row->setSize (captions.size() * (width + buttonGap), buttonHeight);
    return row;
}

void ButtonRowDialog::pushButton (ClickControl* button)
{
    const auto index = (int) m_buttons.size();
    button->setOnClick ([this, button, index] { onButton (button, index); });
    m_buttons.push_back (button);
}

void ButtonRowDialog::answerKeysOf (EditorControl& field)
{
    // The press runs after the key: closing the dialog deletes the field whose key handler is still running.
    const auto press = [this, safeField = juce::Component::SafePointer<EditorControl> (&field)] (bool confirm)
    {
        juce::MessageManager::callAsync (
            [this, safeField, confirm]
            {
                // The field goes with the dialog, so a field still there means a dialog still open.
                if (safeField != nullptr && ! m_closed && ! m_buttons.empty())
                    onButton (confirm ? m_buttons.back() : m_buttons.front(), confirm ? (int) m_buttons.size() - 1 : 0);
            });
    };
    field.getEditor().onReturnKey = [press] { press (true); };
    field.getEditor().onEscapeKey = [press] { press (false); };
}

void ButtonRowDialog::giveKeysTo (EditorControl& field)
{
    if (auto* router = EditorKeyRouter::find (field))
        router->focus (field.getEditor());
    else if (field.isShowing())
        field.getEditor().grabKeyboardFocus();
}

void ButtonRowDialog::grow (juce::Point<int> delta)
{
    TitleDialog::grow (delta);
    if (m_buttonRow == nullptr)
        return;
    m_buttonRow->setSize (std::max (0, m_buttonRow->getWidth() + delta.x), m_buttonRow->getHeight());
    m_buttonRow->setTopLeftPosition (m_buttonRow->getPosition() + juce::Point<int> (delta.x / 2, delta.y));
}

void ButtonRowDialog::closeOnce()
{
    if (m_closed)
        return;
    m_closed = true;
    close();
}

//==============================================================================
namespace DialogDetail
{
constexpr int attachmentMargin = 14;
} // namespace DialogDetail

DialogInfoAttachment::DialogInfoAttachment (TitleDialog& host, int gap, int panelWidth, const juce::String& text)
    : m_hostDialog (host)
    , m_gap (gap)
    , m_panelWidth (panelWidth)
    , m_text (text)
{
    host.attach (*this);
}

DialogInfoAttachment::~DialogInfoAttachment()
{
    if (m_panel != nullptr)
        m_panel->removeComponentListener (this);
}

void DialogInfoAttachment::createUi (const ServiceProvider& serviceProvider, juce::Component*)
{
    using DialogDetail::attachmentMargin;
    auto* frame = m_hostDialog.getFrame();
    auto* overlay = m_hostDialog.getOverlay();
    if (frame == nullptr || overlay == nullptr)
        return;

    const auto total = m_panelWidth + frame->getWidth() + m_gap;
    frame->setTopLeftPosition (overlay->getX() + overlay->getWidth() / 2 - total / 2,
                               overlay->getY() + overlay->getHeight() / 2 - frame->getHeight() / 2);

    const auto& styles = m_hostDialog.m_styles;
    m_panel = new Box (serviceProvider, styles.frame);
    AttributeList corners;
    // The panel's outer corners are rounded; the side facing the frame stays square.
    corners.set (BoxAttributes::get().CORNERS, Corners{ 3.0f, false, true, true, false });
    m_panel->applyStyleWithOverrides ({ corners });
    m_panel->setBounds (frame->getRight() + m_gap, frame->getY(), std::min (total, m_panelWidth), frame->getHeight());
    overlay->addAndMakeVisible (m_panel);
    m_panel->addComponentListener (this);

    m_textControl = new RegionClickControl (serviceProvider);
    auto* element = new TextElement (serviceProvider, styles.note);
    element->setKindStyle (linkRegionName.toString(), styles.noteLink.resolve (serviceProvider));
    element->setKindStyle ("e", styles.noteEmphasis.resolve (serviceProvider));
    AttributeList width;
    width.set (TextElementAttributes::get().MAX_TEXT_WIDTH, m_panel->getWidth() - 2 * attachmentMargin);
    element->applyStyleWithOverrides ({ width });
    element->setText (m_text);
    m_textControl->addPart (PartKeys::FRONT, element);
    auto linkHandler = m_linkHandler;
    m_textControl->setRegionClickHandler (
        std::make_unique<LinkRegionClickHandler> (*element,
                                                  [linkHandler] (const juce::String& address)
                                                  {
                                                      if (linkHandler)
                                                          linkHandler (address);
                                                  }));
    m_textControl->setBounds (attachmentMargin,
                              attachmentMargin,
                              m_panel->getWidth() - 2 * attachmentMargin,
                              m_panel->getHeight() - 2 * attachmentMargin);
    m_panel->addAndMakeVisible (m_textControl);
}

void DialogInfoAttachment::grow (juce::Point<int> delta)
{
    using DialogDetail::attachmentMargin;
    AbstractDialog::grow (delta);
    if (m_panel == nullptr)
        return;
    m_panel->setSize (std::max (0, m_panel->getWidth()), std::max (0, m_panel->getHeight() + delta.y));
    m_textControl->setBounds (attachmentMargin,
                              attachmentMargin,
                              m_panel->getWidth() - 2 * attachmentMargin,
                              m_panel->getHeight() - 2 * attachmentMargin);
    m_panel->setTopLeftPosition (m_panel->getPosition() + juce::Point<int> (delta.x / 2, -delta.y / 2));
}
