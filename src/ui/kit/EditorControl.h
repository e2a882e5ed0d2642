#pragma once

#include "ui/kit/CompositeControl.h"

class EditorControl;

/** The text field of an `EditorControl`: it tells the control when it gains or loses the focus, tells the editor's
    `EditorKeyRouter` too, and takes a key only while it holds the keys (never while hidden). */
class FocusCheckTextEditor : public juce::TextEditor
{
public:
    explicit FocusCheckTextEditor (EditorControl& control);

    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    EditorControl& m_control;
    /** Keeps JUCE's text value in step with the typed text. */
    juce::Value m_sharedText;
};

/** The kit's single-line text field: a styled `juce::TextEditor` with a placeholder part ("EMPTY_ELEMENT") shown
    while the field is empty and unfocused; Return and Escape give up the focus unless the style keeps it.
    Message thread. */
class EditorControl : public CompositeControl
{
public:
    EditorControl (const ServiceProvider& serviceProvider, const StyleWrapper& style);
    ~EditorControl() override;

    juce::TextEditor& getEditor() noexcept { return *m_editor; }
    void updateEmptyElement();

    void paintOverChildren (juce::Graphics&) override {}
    void resized() override;
    void styleChanged() override;
    const ConfigurableClass& getConfigurableClass() const override;

    /** Called after every change of the text. */
    std::function<void()> onChange;

protected:
    /** Hook run on every text change before onChange. */
    virtual void textChanged() {}

private:
    bool staysFocused() const;

    FocusCheckTextEditor* m_editor;
};
