#include "ui/kit/dialogs/MessageDialogs.h"

#include "ui/kit/UiKeys.h"
#include "ui/kit/dialogs/Dialogs.h"
#include "ui/texts/Texts.h"

ConfirmDialog::ConfirmDialog (int width,
                              const juce::String& title,
                              const juce::String& message,
                              const juce::String& note,
                              const juce::StringArray& captions,
                              int height)
    : ButtonRowDialog (width, height, title, captions)
    , DialogCallbackHandler<int> (static_cast<AbstractDialog&> (*this))
    , m_message (message)
    , m_note (note)
{
}

void ConfirmDialog::createUi (const ServiceProvider& serviceProvider, juce::Component* parent)
{
    ButtonRowDialog::createUi (serviceProvider, parent);
    m_messageBlock = addText (m_message);
    m_messageBlock->setTopLeftPosition (0, 0);
    m_noteBlock = addNote (m_note);
    m_noteBlock->setTopLeftPosition (0, 19);
}

void ConfirmDialog::fit()
{
    const auto e1 = getExtraTextHeight (m_messageBlock);
    m_noteBlock->setTopLeftPosition (m_noteBlock->getX(), m_noteBlock->getY() + e1);
    const auto e2 = getExtraTextHeight (m_noteBlock);
    if (e1 + e2 > 0)
        grow ({ 0, e1 + e2 });
}

void ConfirmDialog::onButton (ClickControl*, int index)
{
    if (m_callback)
        m_callback (index);
    closeOnce();
}

MessageDialog::MessageDialog (int width,
                              const juce::String& title,
                              const juce::String& message,
                              const juce::String& note,
                              const juce::StringArray& captions)
    : ConfirmDialog (width, title, message, note, captions, note.trim().isNotEmpty() ? 164 : 150)
    , m_givenWidth (width)
    , m_givenTitle (title)
    , m_givenMessage (message)
    , m_givenNote (note)
    , m_givenCaptions (captions)
{
}

std::function<void (const ServiceProvider&)> MessageDialog::getReopener() const
{
    if (m_callback)
        return {};
    return [width = m_givenWidth,
            title = m_givenTitle,
            message = m_givenMessage,
            note = m_givenNote,
            captions = m_givenCaptions] (const ServiceProvider& editorServices)
    {
        if (auto* dialogs = editorServices.findService<Dialogs> (ServiceDomain::editor))
            dialogs->createDialog<MessageDialog> (width, title, message, note, captions)->open();
    };
}

//==============================================================================
ScrollingListDialog::ScrollingListDialog (int width,
                                          int height,
                                          const juce::String& title,
                                          const juce::StringArray& captions)
    : ButtonRowDialog (width, height, title, captions)
    , DialogCallbackHandler<int> (static_cast<AbstractDialog&> (*this))
{
}

void ScrollingListDialog::createList()
{
    m_list = new BxComponent (*TitleDialog::m_provider);
    m_viewport = new juce::Viewport();
    m_content->setSize (m_content->getWidth() + m_viewport->getScrollBarThickness(), m_content->getHeight());
}

void ScrollingListDialog::showList()
{
    const auto thickness = m_viewport->getScrollBarThickness();
    m_viewport->setBounds (0, 0, m_content->getWidth(), m_content->getHeight());
    m_content->addAndMakeVisible (m_viewport);
    m_viewport->setViewedComponent (m_list, true);
    m_list->setBounds (0,
                       0,
                       m_viewport->getWidth() - std::min (m_viewport->getWidth(), thickness),
                       m_viewport->getHeight());
    m_list->setVisible (true);
    m_viewport->setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::never);
    m_viewport->setScrollBarsShown (true, false, false, false);
}

void ScrollingListDialog::finishList (int y)
{
    if (y >= m_list->getHeight())
        m_list->setSize (m_list->getWidth(), y);
    else
        grow ({ 0, y - m_list->getHeight() });
}

void ScrollingListDialog::grow (juce::Point<int> delta)
{
    ButtonRowDialog::grow (delta);
    if (m_list == nullptr)
        return;
    m_list->setSize (std::max (0, m_list->getWidth() + delta.x), std::max (0, m_list->getHeight() + delta.y));
    m_viewport->setSize (std::max (0, m_viewport->getWidth() + delta.x),
                         std::max (0, m_viewport->getHeight() + delta.y));
}

//==============================================================================
MultiMessageDialog::MultiMessageDialog (int width,
                                        int height,
                                        const juce::String& title,
                                        const juce::StringArray& captions,
                                        const juce::StringArray& messages)
    : ScrollingListDialog (width, height, title, captions)
    , m_messages (messages)
{
}

void MultiMessageDialog::createUi (const ServiceProvider& serviceProvider, juce::Component* parent)
{
    ButtonRowDialog::createUi (serviceProvider, parent);
    // A title too long for its line (a user message of one line, an error report) goes on as the first message.
    if (const auto rest = fitTitle(); rest.isNotEmpty())
        m_messages.insert (0, RegionParser::escape (rest));
    const auto width = m_content->getWidth();
    createList();
    for (const auto& message : m_messages)
    {
        auto* block = addText (message, m_list);
        setTextWidth (block, width);
        m_messageBlocks.push_back (block);
    }
    showList();
}

void MultiMessageDialog::fit()
{
    int y = 0;
    for (auto* block : m_messageBlocks)
    {
        block->setTopLeftPosition (0, y);
        y += block->getHeight() + m_messageSpacing;
    }
    finishList (y);
}

void MultiMessageDialog::onButton (ClickControl*, int index)
{
    if (m_callback)
        m_callback (index);
    closeOnce();
}

//==============================================================================
namespace MessageDialogsDetail
{
const juce::Identifier sectionTitle{ "SectionTitle" };
constexpr int naturalWidth = std::numeric_limits<int>::max();
} // namespace MessageDialogsDetail

SystemInformationDialog::SystemInformationDialog (
    int width, int height, const juce::String& title, const juce::StringArray& captions, const juce::ValueTree& report)
    : ScrollingListDialog (width, height, title, captions)
    , m_report (report)
{
}

void SystemInformationDialog::createUi (const ServiceProvider& serviceProvider, juce::Component* parent)
{
    using MessageDialogsDetail::sectionTitle;
    ButtonRowDialog::createUi (serviceProvider, parent);
    createList();
    for (const auto& child : m_report)
    {
        Section section;
        for (int i = 0; i < child.getNumProperties(); ++i)
        {
            const auto name = child.getPropertyName (i);
            const auto value = child.getProperty (name).toString();
            if (name == sectionTitle)
                section.title = addText ("[" + RegionParser::escape (value) + "|e]", m_list);
            else
            {
                section.keys.push_back (addText (RegionParser::escape (name.toString()) + ":", m_list));
                section.values.push_back (addText (RegionParser::escape (value), m_list));
            }
        }
        m_sections.push_back (std::move (section));
    }
    showList();
}

void SystemInformationDialog::fit()
{
    const auto contentWidth = m_content->getWidth();
    int y = 0;
    for (auto& section : m_sections)
    {
        if (section.title != nullptr)
        {
            section.title->setTopLeftPosition (0, y);
            setTextWidth (section.title, contentWidth);
            y += section.title->getHeight();
        }
        if (! section.keys.empty())
        {
            int keyWidth = 0;
            for (auto* key : section.keys)
            {
                setTextWidth (key, MessageDialogsDetail::naturalWidth);
                keyWidth = std::max (keyWidth, key->getWidth());
            }
            const auto w = keyWidth + m_columnGap;
            const auto valueWidth = contentWidth - w - m_indent;
            for (size_t i = 0; i < section.keys.size(); ++i)
            {
                section.keys[i]->setTopLeftPosition (m_indent, y);
                setTextWidth (section.values[i], valueWidth);
                section.values[i]->setTopLeftPosition (w + m_indent, y);
                y += section.values[i]->getHeight();
            }
        }
        y += m_sectionSpacing;
    }
    finishList (y);
}

juce::String SystemInformationDialog::toClipboardText (const juce::ValueTree& report)
{
    using MessageDialogsDetail::sectionTitle;
    juce::StringArray lines;
    for (const auto& section : report)
    {
        int m = 0;
        for (int i = 0; i < section.getNumProperties(); ++i)
            if (section.getPropertyName (i) != sectionTitle)
                m = std::max (m, section.getPropertyName (i).toString().length() + 6);
        const auto t = (m + 7) / 8;

        if (section.hasProperty (sectionTitle))
            lines.add (section.getProperty (sectionTitle).toString());
        for (int i = 0; i < section.getNumProperties(); ++i)
        {
            const auto name = section.getPropertyName (i);
            if (name == sectionTitle)
                continue;
            const auto n = name.toString().length();
            lines.add ("    " + name.toString() + ":" + juce::String::repeatedString ("\t", t - (n + 5) / 8)
                       + section.getProperty (name).toString());
        }
        lines.add ({});
    }
    return lines.joinIntoString ("\n");
}

void SystemInformationDialog::onButton (ClickControl*, int index)
{
    if (index == 1)
    {
        juce::SystemClipboard::copyTextToClipboard (toClipboardText (m_report));
        return;
    }
    closeOnce();
}

//==============================================================================
SetPresetNameDialog::SetPresetNameDialog (const juce::String& name, const juce::String& title)
    : ButtonRowDialog (476, 252, title, juce::StringArray ("Cancel", "Save"))
    , DialogCallbackHandler<SetPresetNameDialogResult> (static_cast<AbstractDialog&> (*this))
    , m_prompt (texts().dialogSetPresetNamePrompt.value)
    , m_hint (texts().dialogSetPresetNameHint.value)
    , m_name (name)
{
}

void SetPresetNameDialog::createUi (const ServiceProvider& serviceProvider, juce::Component* parent)
{
    ButtonRowDialog::createUi (serviceProvider, parent);
    addText (m_prompt)->setTopLeftPosition (0, 0);
    m_editor = new EditorControl (serviceProvider, m_styles.textEntry);
    m_editor->addPart (PartKeys::BACK_ELEMENT, new BackgroundElement (serviceProvider, m_styles.textEntryBack));
    m_editor->getEditor().setInputFilter (
        new juce::TextEditor::LengthAndCharacterRestriction (m_maxLength, m_allowedCharacters),
        true);
    m_editor->getEditor().setText (m_name, true);
    m_editor->setBounds (0, 33, 263, 26);
    m_content->addAndMakeVisible (m_editor);
    answerKeysOf (*m_editor);
    addNote (m_hint)->setTopLeftPosition (0, 73);
    giveKeysTo (*m_editor);
}

void SetPresetNameDialog::onButton (ClickControl*, int index)
{
    m_keepOpen = false;
    const SetPresetNameDialogResult result{ index > 0 ? m_editor->getEditor().getText() : juce::String() };
    if (m_callback)
        m_callback (result);
    if (index < 0 || ! m_keepOpen)
        closeOnce();
}

//==============================================================================
InputDialog::InputDialog (const juce::String& title,
                          const juce::String& message,
                          const juce::String& note,
                          const juce::StringArray& captions,
                          const juce::String& text)
    : ButtonRowDialog (380, 220, title, captions)
    , DialogCallbackHandler<std::tuple<int, juce::String>> (static_cast<AbstractDialog&> (*this))
    , m_message (message)
    , m_note (note.startsWith ("!") ? note.substring (1) : note)
    , m_text (text)
{
}

void InputDialog::createUi (const ServiceProvider& serviceProvider, juce::Component* parent)
{
    ButtonRowDialog::createUi (serviceProvider, parent);
    for (const auto& line : m_lines)
        m_lineBlocks.push_back (addText (line));
    m_messageBlock = addText (m_message);

    m_editor = new EditorControl (serviceProvider, m_styles.textEntry);
    m_editor->addPart (PartKeys::BACK_ELEMENT, new BackgroundElement (serviceProvider, m_styles.textEntryBack));
    m_editor->getEditor().setInputFilter (
        new juce::TextEditor::LengthAndCharacterRestriction (m_maxLength, m_allowedCharacters),
        true);
    m_editor->getEditor().setText (m_text, true);
    m_content->addAndMakeVisible (m_editor);
    answerKeysOf (*m_editor);
    m_noteBlock = addNote (m_note);
    giveKeysTo (*m_editor);
}

void InputDialog::fit()
{
    int y = 0;
    for (auto* block : m_lineBlocks)
    {
        block->setTopLeftPosition (0, y);
        y += block->getHeight() + m_lineSpacing;
    }
    m_messageBlock->setTopLeftPosition (0, y);
    y += getExtraTextHeight (m_messageBlock);
    m_editor->setBounds (0, y + 33, m_content->getWidth(), 26);
    m_noteBlock->setTopLeftPosition (0, y + 73);
    const auto extra = y + getExtraTextHeight (m_noteBlock);
    if (extra > 0)
        grow ({ 0, extra });
}

void InputDialog::onButton (ClickControl*, int index)
{
    m_keepOpen = false;
    const std::tuple<int, juce::String> result{ index, index < 0 ? juce::String() : m_editor->getEditor().getText() };
    if (m_callback)
        m_callback (result);
    if (index < 0 || ! m_keepOpen)
        closeOnce();
}
