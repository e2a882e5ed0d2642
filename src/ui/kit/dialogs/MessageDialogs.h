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
    /** Opened without a callback it only informs: the next editor opens it again. */
    std::function<void (const ServiceProvider&)> getReopener() const override;

private:
    int m_givenWidth;
    juce::String m_givenTitle, m_givenMessage, m_givenNote;
    juce::StringArray m_givenCaptions;
};

/** A dialog whose content is a vertically scrolled list of text blocks; it shrinks to a shorter list. */
class ScrollingListDialog : public ButtonRowDialog, public DialogCallbackHandler<int>
{
public:
    ScrollingListDialog (int width, int height, const juce::String& title, const juce::StringArray& captions);

    using DialogCallbackHandler<int>::open;
    void open() { DialogCallbackHandler<int>::open ({}); }
    void grow (juce::Point<int> delta) override;
    juce::Viewport* getViewport() const noexcept { return m_viewport; }

protected:
    /** Makes the (still empty) list that the blocks are added to. */
    void createList();
    /** Shows the list in the content area, widened by the scroll bar. */
    void showList();
    /** Ends the layout at list height y: the list grows and scrolls, or the dialog shrinks to it. */
    void finishList (int y);

    BxComponent* m_list = nullptr;
    juce::Viewport* m_viewport = nullptr;
};

/** A scrollable list of text blocks under one title: the user messages and the help text. */
class MultiMessageDialog : public ScrollingListDialog
{
public:
    MultiMessageDialog (int width,
                        int height,
                        const juce::String& title,
                        const juce::StringArray& captions,
                        const juce::StringArray& messages);

    void createUi (const ServiceProvider& serviceProvider, juce::Component* parent) override;
    void fit() override;
    void onButton (ClickControl* button, int index) override;

    const juce::StringArray& getMessages() const noexcept { return m_messages; }
    const std::vector<RegionClickControl*>& getMessageBlocks() const noexcept { return m_messageBlocks; }

private:
    juce::StringArray m_messages;
    int m_messageSpacing = 14;
    std::vector<RegionClickControl*> m_messageBlocks;
};

/** The system information report in sections of key and value lines; "Copy" puts it on the clipboard as text with
    aligned values and keeps the dialog open. Report values are outside text: shown literally. */
class SystemInformationDialog : public ScrollingListDialog
{
public:
    SystemInformationDialog (int width,
                             int height,
                             const juce::String& title,
                             const juce::StringArray& captions,
                             const juce::ValueTree& report);

    void createUi (const ServiceProvider& serviceProvider, juce::Component* parent) override;
    void fit() override;
    void onButton (ClickControl* button, int index) override;

    /** The report as plain text, values aligned at 8-column tab stops. */
    static juce::String toClipboardText (const juce::ValueTree& report);

private:
    struct Section
    {
        RegionClickControl* title = nullptr;
        std::vector<RegionClickControl*> keys, values;
    };

    int m_sectionSpacing = 14;
    int m_columnGap = 10;
    int m_indent = 30;
    std::list<Section> m_sections;
    juce::ValueTree m_report;
};

/** The result of the preset-name dialog: an empty name means none was chosen. */
struct SetPresetNameDialogResult
{
    juce::String name;
};

/** Asks for a preset name with "Cancel" and "Save"; the callback may keep it open by setting `m_keepOpen`. */
class SetPresetNameDialog : public ButtonRowDialog, public DialogCallbackHandler<SetPresetNameDialogResult>
{
public:
    SetPresetNameDialog (const juce::String& name, const juce::String& title);
    bool letsMessagesOver() const override { return true; }

    void createUi (const ServiceProvider& serviceProvider, juce::Component* parent) override;
    void onButton (ClickControl* button, int index) override;
    EditorControl* getEditor() const noexcept { return m_editor; }

    bool m_keepOpen = false;
    int m_maxLength = 0;
    juce::String m_allowedCharacters;

private:
    juce::String m_prompt, m_hint, m_name;
    EditorControl* m_editor = nullptr;
};

/** Asks for one line of text; the callback gets (button index, text) and may keep the dialog open by setting
    `m_keepOpen`. A teardown delivers (-1, ""). Message thread. */
class InputDialog : public ButtonRowDialog, public DialogCallbackHandler<std::tuple<int, juce::String>>
{
public:
    bool letsMessagesOver() const override { return true; }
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
