#pragma once

#include "ui/kit/CompositeControl.h"

class EditorControl;

/** The text field of an `EditorControl`: it tells the control when it gains or loses the focus, and keeps the
    keyboard focus that a click gave it when the window around it takes the focus back from a host (see
    `globalFocusChanged`). */
class FocusCheckTextEditor : public juce::TextEditor, private juce::FocusChangeListener
{
public:
    explicit FocusCheckTextEditor (EditorControl& control);
    ~FocusCheckTextEditor() override;

    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

private:
    /** Runs after every change of the keyboard focus while this field holds it. A plug-in window embedded in a
        host's window loses the system's input focus to the host on a click and gets it back just after the click
        has focused this field; JUCE's window then hands the keyboard focus back to the component that held it
        before, without telling this field, and every key goes there. The field takes the focus back, so that the
        keys reach the field the user clicked. */
    void globalFocusChanged (juce::Component* focusedComponent) override;

    EditorControl& m_control;
    /** True from focusGained to focusLost: the field was told it holds the keyboard focus. */
    bool m_told = false;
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
