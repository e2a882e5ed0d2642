#include "ui/kit/EditorControl.h"

#include "ui/kit/UiKeys.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/StyleWrapper.h"

FocusCheckTextEditor::FocusCheckTextEditor (EditorControl& control)
    : m_control (control)
{
}

FocusCheckTextEditor::~FocusCheckTextEditor()
{
    // A field deleted while it holds the focus is never told it lost it.
    if (m_told)
        juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void FocusCheckTextEditor::focusGained (FocusChangeType cause)
{
    m_told = true;
    juce::Desktop::getInstance().addFocusChangeListener (this);
    juce::TextEditor::focusGained (cause);
    m_control.updateEmptyElement();
}

void FocusCheckTextEditor::focusLost (FocusChangeType cause)
{
    m_told = false;
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    juce::TextEditor::focusLost (cause);
    m_control.updateEmptyElement();

    // A window that takes the keyboard focus itself (the Standalone's) takes it when it gets the system's focus back
    // from a popup menu, from the field that the menu's entry focused (a dialog's name field): the field takes it back
    // once that is through.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (cause == focusChangedDirectly && focused != nullptr && focused == getTopLevelComponent() && isShowing())
        juce::MessageManager::callAsync (
            [field = juce::Component::SafePointer<FocusCheckTextEditor> (this), focused]
            {
                if (field != nullptr && field->isShowing()
                    && juce::Component::getCurrentlyFocusedComponent() == focused)
                    field->grabKeyboardFocus();
            });
}

void FocusCheckTextEditor::globalFocusChanged (juce::Component* focusedComponent)
{
    // Every other move of the focus tells the field that it lost it (focusLost) before this runs.
    if (m_told && focusedComponent != this && focusedComponent != nullptr && isShowing())
        grabKeyboardFocus();
}

EditorControl::EditorControl (const ServiceProvider& serviceProvider, const StyleWrapper& style)
    : CompositeControl (serviceProvider, {})
    , m_editor (new FocusCheckTextEditor (*this))
{
    m_editor->setAlwaysOnTop (true);
    m_editor->setColour (juce::TextEditor::backgroundColourId, juce::Colour());
    m_editor->setColour (juce::TextEditor::textColourId, juce::Colours::white);
    m_editor->setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    m_editor->setColour (juce::TextEditor::highlightColourId, juce::Colours::black);
    m_editor->setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    m_editor->setColour (juce::TextEditor::outlineColourId, juce::Colour());
    m_editor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour());
    m_editor->setColour (juce::TextEditor::shadowColourId, juce::Colour());
    m_editor->setWantsKeyboardFocus (true);
    m_editor->setMouseClickGrabsKeyboardFocus (true);
    m_editor->setPopupMenuEnabled (false);

    m_editor->onTextChange = [this]
    {
        juce::Component::SafePointer<juce::Component> self (this);
        updateEmptyElement();
        textChanged();
        if (self != nullptr && onChange)
            onChange();
    };
    m_editor->onReturnKey = [this]
    {
        if (! staysFocused())
            moveKeyboardFocusToSibling (false);
        m_editor->setHighlightedRegion ({ 0, 0 });
    };
    m_editor->onEscapeKey = [this]
    {
        if (! staysFocused())
            moveKeyboardFocusToSibling (false);
    };
    addAndMakeVisible (m_editor);
    setStyle (style);
}

EditorControl::~EditorControl()
{
    onChange = nullptr;
}

const ConfigurableClass& EditorControl::getConfigurableClass() const
{
    return EditorControlAttributes::getEffectiveClass();
}

bool EditorControl::staysFocused() const
{
    const auto* stay = getStyle().get (EditorControlAttributes::get().STAY_FOCUSED);
    return stay != nullptr && *stay;
}

void EditorControl::updateEmptyElement()
{
    if (auto* empty = findPart (PartKeys::EMPTY_ELEMENT))
        empty->setVisible (m_editor->getTotalNumChars() == 0 && ! m_editor->hasKeyboardFocus (false));
}

void EditorControl::resized()
{
    m_editor->setBounds (getLocalBounds());
    layOutNow();
}

void EditorControl::styleChanged()
{
    const auto& a = EditorControlAttributes::get();
    const auto& style = getStyle();
    const auto* text = style.get (a.TEXT);
    const auto textColour = text != nullptr ? *text : juce::Colours::white;
    m_editor->applyColourToAllText (textColour);
    const auto* font = style.get (a.FONT);
    m_editor->applyFontToAllText (font != nullptr && font->has_value() ? **font : juce::Font());
    const auto* caret = style.get (a.CARET);
    m_editor->setColour (juce::CaretComponent::caretColourId, caret != nullptr ? *caret : textColour);
    const auto* selectedBack = style.get (a.SELECTED_TEXT_BACK);
    m_editor->setColour (juce::TextEditor::highlightColourId,
                         selectedBack != nullptr ? *selectedBack : juce::Colours::black);
    const auto* selected = style.get (a.SELECTED_TEXT);
    m_editor->setColour (juce::TextEditor::highlightedTextColourId,
                         selected != nullptr ? *selected : juce::Colours::white);
    const auto* borders = style.get (a.BORDERS);
    const auto b = borders != nullptr ? *borders : juce::BorderSize<float>();
    m_editor->setBorder ({ (int) b.getTop(), (int) b.getLeft(), (int) b.getBottom(), (int) b.getRight() });
    const auto* justification = style.get (a.JUSTIFICATION);
    const auto j = justification != nullptr ? *justification : juce::Justification (juce::Justification::topLeft);
    if (m_editor->getJustificationType() != j)
        m_editor->setJustification (j);
    const auto* caretVisible = style.get (a.CARET_VISIBLE);
    const auto visible = caretVisible == nullptr || *caretVisible;
    if (m_editor->isCaretVisible() != visible)
        m_editor->setCaretVisible (visible);
    const auto* selectAll = style.get (a.SELECT_ALL_WHEN_FOCUSED);
    m_editor->setSelectAllWhenFocused (selectAll != nullptr && *selectAll);
}
