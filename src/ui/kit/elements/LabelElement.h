#pragma once

#include "ui/kit/ControlElement.h"
#include "ui/kit/elements/LabelText.h"

class StyleWrapper;

/** One line of text in the colour of its control's state. Message thread. */
class LabelElement : public ControlElement
{
public:
    static const ControlStateValuesProvider<AttributeType::Colour>& colours();
    static const FontAttribute& fontAttribute();
    static const JustificationAttribute& justificationAttribute();
    static const BordersAttribute& bordersAttribute();

    /** How far a line too wide for its area is narrowed before it is shortened with an ellipsis. */
    static constexpr float minimumHorizontalScale = 0.85f;

    LabelElement (const ServiceProvider& serviceProvider, const LabelText& text, const StyleWrapper& style);

    const ConfigurableClass& getConfigurableClass() const override;
    void paint (juce::Graphics& g) override;
    /** The glyph bounds of the text with its font, plus the borders. */
    std::optional<ElementSize> getPreferredSize() const override;

    void setText (const LabelText& text);
    juce::String getCurrentText() const;
    /** The text area: the local bounds less the borders, rounded to whole pixels. */
    juce::Rectangle<int> getTextArea() const;
    juce::Font getFont() const;

private:
    LabelText m_text;
};

/** Fills its area, or its outline, in the colour of its control's state, with optional rounded corners.
    Message thread. */
class BackgroundElement : public ControlElement
{
public:
    static const ControlStateValuesProvider<AttributeType::Colour>& colours();
    static const CornersAttribute& cornersAttribute();

    BackgroundElement (const ServiceProvider& serviceProvider, const StyleWrapper& style);

    const ConfigurableClass& getConfigurableClass() const override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void styleChanged() override;

    /** When it holds any segment the element fills it instead of its rectangle. */
    void setOutline (const juce::Path& outline);
    /** The rounded shape of the last paint (empty when the plain rectangle was filled or none was built yet). */
    const juce::Path& getCornerPath() const noexcept { return m_cornerPath; }

private:
    juce::Path m_outline;
    juce::Path m_cornerPath;
};
