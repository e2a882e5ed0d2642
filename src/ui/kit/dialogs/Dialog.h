#pragma once

#include "ui/kit/Box.h"
#include "ui/kit/RegionClickControl.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/elements/TextElement.h"
#include "ui/styles/StyleWrapper.h"

class EditorControl;

/** The looks of the dialogs, one style per part; empty wrappers leave a part unstyled. */
struct DialogStyles
{
    StyleWrapper overlay, frame, title, buttonBack, buttonLabel;
    StyleWrapper text, textLink, textEmphasis;
    StyleWrapper note, noteLink, noteEmphasis;
    StyleWrapper textEntry, textEntryBack, textEntryHint;

    /** The style sheet's dialog styles: the looks every dialog of the editor gets. */
    static DialogStyles fromStyleSheet();
};

/** A dialog drawn inside the editor on the dialog layer. It owns itself: made with `new`, shown once, and deleted
    when its overlay goes away; its result reaches the caller at most once. Attachments are shown and grown with
    their host. Message thread. */
class AbstractDialog : public juce::ComponentListener
{
public:
    AbstractDialog() = default;
    ~AbstractDialog() override;

    void componentBeingDeleted (juce::Component& component) override;

    virtual void createUi (const ServiceProvider&, juce::Component*) {}
    virtual void close() {}
    virtual void fit() {}
    /** createUi, the attachments' show, then fit. */
    virtual void show (const ServiceProvider& serviceProvider, juce::Component* parent);
    /** Grows the frame by delta, keeping its centre. */
    virtual void grow (juce::Point<int> delta);
    AbstractDialog* getHost() const noexcept { return m_host; }

    /** Attaches a dialog that is shown, grown and laid out with this one. */
    void attach (AbstractDialog& attachment);
    /** Ends a dialog that was never shown, as a teardown ends a shown one (the empty result), and deletes it. */
    void discard();
    /** Whether messages may show over this dialog while it is open: a dialog that asks for input and stays open for
        another try (a name already taken), whose outcome the message tells. */
    virtual bool letsMessagesOver() const { return false; }
    /** Opens this dialog again on another editor's services, for the next editor when this one goes before the user
        saw it; empty for a dialog that means nothing without its editor (one whose answer somebody waits for). */
    virtual std::function<void (const ServiceProvider&)> getReopener() const { return {}; }

    std::function<void (const juce::String&)> m_linkHandler;
    DialogStyles m_styles;

protected:
    /** The dialog is going away without a button: deliver the empty result. */
    virtual void tearDown() {}

    bool m_closed = false;
    AbstractDialog* m_host = nullptr;
    std::vector<AbstractDialog*> m_attachments;
};

/** A dialog with a full-size overlay that swallows the editor's mouse. */
class OverlayDialog : public AbstractDialog
{
public:
    void close() override;
    Box* getOverlay() const noexcept { return m_overlay; }

protected:
    Box* m_overlay = nullptr;
};

/** A framed dialog with a title, a content area and texts with links. */
class TitleDialog : public OverlayDialog
{
public:
    TitleDialog (int width, int height, const juce::String& title);

    void createUi (const ServiceProvider& serviceProvider, juce::Component* parent) override;
    void grow (juce::Point<int> delta) override;

    /** Keeps in the title line the longest leading part of the title that it shows whole (ending with a sentence
        where one fits, else with a word) and returns the rest as plain text; empty when the whole title fits. A
        title of one word too wide for the line leaves the line empty and is all returned. */
    juce::String fitTitle();

    /** A text block (a region click control with a text part) in the parent (null: the content area). */
    RegionClickControl* addText (const juce::String& text, BxComponent* parent = nullptr);
    /** A text block in the note styles, in the content area. */
    RegionClickControl* addNote (const juce::String& text);
    /** Wraps the block at the width and sizes it to its text; the largest int gives the natural width. */
    void setTextWidth (RegionClickControl* block, int width);
    /** The block's height beyond its first line. */
    int getExtraTextHeight (RegionClickControl* block) const;
    /** The height of a line of the block, or -1. */
    int getTextLineHeight (RegionClickControl* block, int line) const;

    Box* getFrame() const noexcept { return m_frame; }
    const ServiceProvider* getProvider() const noexcept { return m_provider; }
    BxComponent* getContent() const noexcept { return m_content; }
    LabelElement* getTitleLabel() const noexcept { return m_titleLabel; }

protected:
    RegionClickControl* makeTextBlock (const juce::String& text,
                                       BxComponent* parent,
                                       const StyleWrapper& style,
                                       const StyleWrapper& link,
                                       const StyleWrapper& emphasis);

    int m_width, m_height;
    juce::String m_title;
    const ServiceProvider* m_provider = nullptr;
    Box* m_frame = nullptr;
    LabelElement* m_titleLabel = nullptr;
    std::vector<RegionClickControl*> m_notes, m_texts;
    BxComponent* m_content = nullptr;
};

/** A framed dialog with a centred row of buttons under its content. */
class ButtonRowDialog : public TitleDialog
{
public:
    ButtonRowDialog (int width, int height, const juce::String& title, const juce::StringArray& captions);

    void createUi (const ServiceProvider& serviceProvider, juce::Component* parent) override;
    void grow (juce::Point<int> delta) override;
    /** The reaction to button `index` (0-based); null and -1 when the dialog goes away without a press. */
    virtual void onButton (ClickControl* button, int index) = 0;

    const std::vector<ClickControl*>& getButtons() const noexcept { return m_buttons; }
    BxComponent* getButtonRow() const noexcept { return m_buttonRow; }

protected:
    /** A row of buttons of the given width, numbered on from the buttons made so far. */
    BxComponent* makeButtonRow (const juce::StringArray& captions, int buttonWidth);
    void pushButton (ClickControl* button);
    /** Return in the field presses the last button (the one that confirms), Escape the first (Cancel), as in the
        platform's dialogs. */
    void answerKeysOf (EditorControl& field);
    /** The field takes every key from now on: the dialog opens with it focused. */
    static void giveKeysTo (EditorControl& field);
    void tearDown() override { onButton (nullptr, -1); }
    /** Closes the dialog unless it is closed already. The dialog is gone afterwards. */
    void closeOnce();

    BxComponent* m_buttonRow = nullptr;
    std::vector<ClickControl*> m_buttons;
    juce::StringArray m_captions;
};

/** Shows the dialogs of a layer one at a time: a dialog opened while another is open waits until that one has
    closed. Message thread. */
class DialogQueue
{
public:
    virtual ~DialogQueue() = default;
    /** Runs `show` (which shows `dialog`) now, or once the dialogs opened before it have closed. */
    virtual void enqueue (AbstractDialog& dialog, std::function<void()> show) = 0;
};

/** The result part of a dialog: keeps the caller's callback and shows the dialog on the layer. */
template <typename T>
class DialogCallbackHandler
{
public:
    explicit DialogCallbackHandler (AbstractDialog& dialog)
        : m_dialog (dialog)
    {
    }

    virtual ~DialogCallbackHandler() { m_callback = nullptr; }

    /** Stores the callback, brings the layer to the front and shows the dialog (through the queue, when wired to
        one: after the dialogs opened before it). */
    virtual void open (std::function<void (const T&)> callback)
    {
        m_callback = std::move (callback);
        const auto show = [this]
        {
            if (m_parent != nullptr)
                m_parent->toFront (false);
            m_dialog.show (*m_provider, m_parent);
        };
        if (m_queue != nullptr)
            m_queue->enqueue (m_dialog, show);
        else
            show();
    }

    void wire (const ServiceProvider& provider, juce::Component* parent, DialogQueue* queue = nullptr)
    {
        m_provider = &provider;
        m_parent = parent;
        m_queue = queue;
    }

protected:
    const ServiceProvider* m_provider = nullptr;
    juce::Component* m_parent = nullptr;
    DialogQueue* m_queue = nullptr;
    AbstractDialog& m_dialog;
    std::function<void (const T&)> m_callback;
};

/** A side panel of information text shown to the right of its host's frame, on the host's overlay; frame and panel
    are centred together. It deletes itself with its panel. Message thread. */
class DialogInfoAttachment : public AbstractDialog
{
public:
    DialogInfoAttachment (TitleDialog& host, int gap, int panelWidth, const juce::String& text);
    ~DialogInfoAttachment() override;

    void createUi (const ServiceProvider& serviceProvider, juce::Component* parent) override;
    void grow (juce::Point<int> delta) override;

    Box* getPanel() const noexcept { return m_panel; }
    RegionClickControl* getTextControl() const noexcept { return m_textControl; }

private:
    TitleDialog& m_hostDialog;
    int m_gap;
    int m_panelWidth;
    juce::String m_text;
    Box* m_panel = nullptr;
    RegionClickControl* m_textControl = nullptr;
};
