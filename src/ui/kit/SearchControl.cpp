#include "ui/kit/SearchControl.h"

#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/styles/StyleAttributeCatalogue.h"

ProgressBar::ProgressBar (const ServiceProvider& serviceProvider, const StyleWrapper& style)
    : ConfigurableElement (serviceProvider)
{
    setInterceptsMouseClicks (false, false);
    setStyle (style);
}

const ConfigurableClass& ProgressBar::getConfigurableClass() const
{
    return ProgressBarAttributes::getEffectiveClass();
}

void ProgressBar::paint (juce::Graphics& g)
{
    const auto* colour = getStyle().get (ProgressBarAttributes::get().COLOUR);
    g.setColour (colour != nullptr ? *colour : juce::Colour());
    g.fillRect (0, 0, (int) (m_progress * (float) getWidth()), getHeight());
}

//==============================================================================
SearchControl::SearchControl (const ServiceProvider& serviceProvider, SimpleStateModel<juce::String>& model)
    : ConfigurableElement (serviceProvider)
    , m_model (model)
{
}

SearchControl::~SearchControl()
{
    // The listener goes first, so that no model change reaches a field being deleted.
    m_listener.reset();
}

void SearchControl::createUi (BxComponent* parent, const juce::String& placeholder, int maxLength)
{
    const auto& sp = getServiceProvider();
    m_editor = new EditorControl (sp, m_styles.field);
    m_editor->addPart (PartKeys::EMPTY_ELEMENT, new LabelElement (sp, LabelText (placeholder), m_styles.placeholder));
    m_editor->getEditor().setInputFilter (
        new juce::TextEditor::LengthAndCharacterRestriction (maxLength, InputCharacters::name),
        true);
    m_editor->getEditor().setText ({}, false);
    m_editor->onChange = [this]
    {
        const auto text = m_editor->getEditor().getText();
        m_model.set (text);
        m_clearButton->setVisible (text.isNotEmpty());
    };
    addAndMakeVisible (m_editor);

    m_clearButton = new ClickControl (sp);
    m_clearButton->addPart (PartKeys::BACK, new BackgroundElement (sp, m_styles.clearButtonBack));
    m_clearButton->setOnClick ([this] { m_editor->getEditor().setText ({}, true); });
    m_clearButton->setSize (14, 14);
    addChildComponent (m_clearButton);

    m_listener = m_model.createSimpleListener ([this] (const juce::String& text)
                                               { m_editor->getEditor().setText (text, true); });
    m_editor->getEditor().setText (m_model.getValue(), true);
    m_editor->updateEmptyElement();
    // A control is made visible; the button shows only once there is text to clear.
    m_clearButton->setVisible (m_model.getValue().isNotEmpty());

    if (parent != nullptr)
        place (*parent, TopLeft (TopLeft::keep, TopLeft::keep));
}

void SearchControl::resized()
{
    if (m_editor == nullptr)
        return;
    m_editor->setBounds (0, 1, getWidth() - 16, getHeight());
    const auto d = (getHeight() - m_clearButton->getHeight()) / 2;
    m_clearButton->setTopLeftPosition (getWidth() - m_clearButton->getWidth() - d, d);
}
