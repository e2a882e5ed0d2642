#pragma once

#include "state/SimpleStateModel.h"
#include "ui/kit/ClickControl.h"
#include "ui/kit/EditorControl.h"
#include "ui/styles/StyleWrapper.h"

/** How far a running job has got, as a bar filled in its COLOUR. Takes no clicks. Message thread. */
class ProgressBar : public ConfigurableElement
{
public:
    ProgressBar (const ServiceProvider& serviceProvider, const StyleWrapper& style);

    const ConfigurableClass& getConfigurableClass() const override;
    void paint (juce::Graphics& g) override;
    void styleChanged() override { repaint(); }

    /** Fraction done, 0 to 1; the owner repaints. */
    float m_progress = 0.0f;
};

/** A search field bound both ways to a string state, with a clear button shown while it holds text.
    Message thread. */
class SearchControl : public ConfigurableElement
{
public:
    /** The looks of the field, its placeholder and the clear button. */
    struct Styles
    {
        StyleWrapper field, placeholder, clearButtonBack;
    };

    SearchControl (const ServiceProvider& serviceProvider, SimpleStateModel<juce::String>& model);
    ~SearchControl() override;

    /** Creates the field (at most maxLength name characters, the placeholder while empty), the clear button and the
        model listener, then places the control in the parent. */
    void createUi (BxComponent* parent, const juce::String& placeholder, int maxLength);
    void resized() override;

    Styles m_styles;
    EditorControl* getEditor() const noexcept { return m_editor; }
    ClickControl* getClearButton() const noexcept { return m_clearButton; }

private:
    SimpleStateModel<juce::String>& m_model;
    EditorControl* m_editor = nullptr;
    ClickControl* m_clearButton = nullptr;
    std::unique_ptr<StateListener> m_listener;
};
