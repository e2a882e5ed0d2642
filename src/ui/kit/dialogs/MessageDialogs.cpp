#include "ui/kit/dialogs/MessageDialogs.h"

#include "ui/kit/UiKeys.h"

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
{
}

//==============================================================================
MultiMessageDialog::MultiMessageDialog (int width,
                                        int height,
                                        const juce::String& title,
                                        const juce::StringArray& captions,
                                        const juce::StringArray& messages)
    : ButtonRowDialog (width, height, title, captions)
    , DialogCallbackHandler<int> (static_cast<AbstractDialog&> (*this))
    , m_messages (messages)
{
}

void MultiMessageDialog::createUi (const ServiceProvider& serviceProvider, juce::Component* parent)
{
    ButtonRowDialog::createUi (serviceProvider, parent);
    m_list = new BxComponent (serviceProvider);
    for (const auto& message : m_messages)
    {
        auto* block = addText (message, m_list);
        setTextWidth (block, m_content->getWidth());
        m_messageBlocks.push_back (block);
    }

    m_viewport = new juce::Viewport();
    const auto thickness = m_viewport->getScrollBarThickness();
    m_content->setSize (m_content->getWidth() + thickness, m_content->getHeight());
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

void MultiMessageDialog::fit()
{
    int y = 0;
    for (auto* block : m_messageBlocks)
    {
        block->setTopLeftPosition (0, y);
        y += block->getHeight() + m_messageSpacing;
    }
    if (y >= m_list->getHeight())
        m_list->setSize (m_list->getWidth(), y);
    else
        grow ({ 0, y - m_list->getHeight() });
}

void MultiMessageDialog::grow (juce::Point<int> delta)
{
    ButtonRowDialog::grow (delta);
    if (m_list == nullptr)
        return;
    m_list->setSize (std::max (0, m_list->getWidth() + delta.x), std::max (0, m_list->getHeight() + delta.y));
    m_viewport->setSize (std::max (0, m_viewport->getWidth() + delta.x),
                         std::max (0, m_viewport->getHeight() + delta.y));
}

void MultiMessageDialog::onButton (ClickControl*, int index)
{
    if (m_callback)
        m_callback (index);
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
    m_noteBlock = addNote (m_note);
    if (m_editor->isShowing())
        m_editor->getEditor().grabKeyboardFocus();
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
