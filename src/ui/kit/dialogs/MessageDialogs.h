#pragma once

#include "ui/kit/EditorControl.h"
#include "ui/kit/dialogs/Dialog.h"

/** A question: a message, an optional note and two or more buttons; the callback gets the pressed button's index
    (-1 when the dialog goes away without a press). Message thread. */
class ConfirmDialog : public ButtonRowDialog, public DialogCallbackHandler<int>
{
public:
    ConfirmDialog (int width,
                   const juce::String& title,
                   const juce::String& message,
                   const juce::String& note,
                   const juce::StringArray& captions,
                   int height = 164);

    void createUi (const ServiceProvider& serviceProvider, juce::Component* parent) override;
    void fit() override;
    void onButton (ClickControl* button, int index) override;

    RegionClickControl* getMessageBlock() const noexcept { return m_messageBlock; }
    RegionClickControl* getNoteBlock() const noexcept { return m_noteBlock; }

private:
    juce::String m_message, m_note;
    RegionClickControl* m_messageBlock = nullptr;
    RegionClickControl* m_noteBlock = nullptr;
};

/** A confirmation that only informs; lower without a note. */
class MessageDialog : public ConfirmDialog
{
public:
    MessageDialog (int width,
                   const juce::String& title,
                   const juce::String& message,
                   const juce::String& note,
                   const juce::StringArray& captions);

    using DialogCallbackHandler<int>::open;
    void open() { DialogCallbackHandler<int>::open ({}); }
};

/** A scrollable list of text blocks under one title: the user messages and the help text. */
class MultiMessageDialog : public ButtonRowDialog, public DialogCallbackHandler<int>
{
public:
    MultiMessageDialog (int width,
                        int height,
                        const juce::String& title,
                        const juce::StringArray& captions,
                        const juce::StringArray& messages);

    using DialogCallbackHandler<int>::open;
    void open() { DialogCallbackHandler<int>::open ({}); }
    void createUi (const ServiceProvider& serviceProvider, juce::Component* parent) override;
    void fit() override;
    void grow (juce::Point<int> delta) override;
    void onButton (ClickControl* button, int index) override;

    const juce::StringArray& getMessages() const noexcept { return m_messages; }
    const std::vector<RegionClickControl*>& getMessageBlocks() const noexcept { return m_messageBlocks; }
    juce::Viewport* getViewport() const noexcept { return m_viewport; }

private:
    juce::StringArray m_messages;
    int m_messageSpacing = 14;
    std::vector<RegionClickControl*> m_messageBlocks;
    BxComponent* m_list = nullptr;
    juce::Viewport* m_viewport = nullptr;
};

/** Asks for one line of text; the callback gets (button index, text) and may keep the dialog open by setting
    `m_keepOpen`. A teardown delivers (-1, ""). Message thread. */
class InputDialog : public ButtonRowDialog, public DialogCallbackHandler<std::tuple<int, juce::String>>
{
public:
    InputDialog (const juce::String& title,
                 const juce::String& message,
                 const juce::String& note,
                 const juce::StringArray& captions,
                 const juce::String& text);

    void createUi (const ServiceProvider& serviceProvider, juce::Component* parent) override;
    void fit() override;
    void onButton (ClickControl* button, int index) override;

    EditorControl* getEditor() const noexcept { return m_editor; }
    const juce::String& getNote() const noexcept { return m_note; }

    bool m_keepOpen = false;
    int m_maxLength = 0;
    juce::String m_allowedCharacters;
    int m_lineSpacing = 0;
    juce::StringArray m_lines;

private:
    juce::String m_message, m_note, m_text;
    std::vector<RegionClickControl*> m_lineBlocks;
    RegionClickControl* m_messageBlock = nullptr;
    EditorControl* m_editor = nullptr;
    RegionClickControl* m_noteBlock = nullptr;
};
