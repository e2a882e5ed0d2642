#include "ui/kit/EditorControl.h"

#include "ui/kit/EditorKeyRouter.h"
#include "ui/kit/UiKeys.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/StyleWrapper.h"

FocusCheckTextEditor::FocusCheckTextEditor (EditorControl& control)
    : m_control (control)
{
    // JUCE answers every change of the text value later, with a message that sets the field to the value. The value
    // follows the typed text only while something besides the field refers to it: alone, the field would let that
    // message set it back to the text given last (a dialog's "Init") and lose what was typed in between.
    m_sharedText.referTo (getTextValue());
}

void FocusCheckTextEditor::focusGained (FocusChangeType cause)
{
    // The focus coming back to the field that holds the keys (a window handing it back) keeps what was typed and
    // where: selecting all again would let the next key replace the keys typed before it.
    auto* router = EditorKeyRouter::find (*this);
    const auto comesBack = router != nullptr && router->getKeyHolder() == this && ! router->isGivingKeys();
    const auto caretBefore = getCaretPosition();
    const auto selectionBefore = getHighlightedRegion();
    juce::TextEditor::focusGained (cause);
    if (comesBack)
    {
        if (selectionBefore.isEmpty())
            setCaretPosition (caretBefore);
        else
            setHighlightedRegion (selectionBefore);
    }
    m_control.updateEmptyElement();
    if (router != nullptr)
        router->focusGained (*this, cause);
}

void FocusCheckTextEditor::focusLost (FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);
    m_control.updateEmptyElement();
    if (auto* router = EditorKeyRouter::find (*this))
        router->focusLost (*this, cause);
}

bool FocusCheckTextEditor::keyPressed (const juce::KeyPress& key)
{
    // A field that does not hold the keys (hidden, or left focused by a window that could not move the focus) passes
    // them on.
    if (! EditorKeyRouter::isVisibleWithParents (*this))
        return false;
    if (auto* router = EditorKeyRouter::find (*this); router != nullptr && ! router->takesKeys (*this))
        return false;
    return juce::TextEditor::keyPressed (key);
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
