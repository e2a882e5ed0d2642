#include "ui/kit/elements/LabelElement.h"

#include "tables/SharedConstants.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/StyleWrapper.h"

const ControlStateValuesProvider<AttributeType::Colour>& LabelElement::colours()
{
    static const ControlStateValuesProvider<AttributeType::Colour> provider (
        KESTRELON_STATE_COLOURS (LabelElementAttributes::get()));
    return provider;
}

// clang-format off
const FontAttribute& LabelElement::fontAttribute() { return LabelElementAttributes::get().FONT; }
const JustificationAttribute& LabelElement::justificationAttribute() { return LabelElementAttributes::get().JUSTIFICATION; }
const BordersAttribute& LabelElement::bordersAttribute() { return LabelElementAttributes::get().BORDERS; }
const ConfigurableClass& LabelElement::getConfigurableClass() const { return LabelElementAttributes::getEffectiveClass(); }
const CornersAttribute& BackgroundElement::cornersAttribute() { return BackgroundElementAttributes::get().CORNERS; }
const ConfigurableClass& BackgroundElement::getConfigurableClass() const { return BackgroundElementAttributes::getEffectiveClass(); }
// clang-format on

const ControlStateValuesProvider<AttributeType::Colour>& BackgroundElement::colours()
{
    static const ControlStateValuesProvider<AttributeType::Colour> provider (
        KESTRELON_STATE_COLOURS (BackgroundElementAttributes::get()));
    return provider;
}

//==============================================================================
LabelElement::LabelElement (const ServiceProvider& serviceProvider, const LabelText& text, const StyleWrapper& style)
    : ControlElement (serviceProvider)
    , m_text (text)
{
    setStyle (style);
}

void LabelElement::setText (const LabelText& text)
{
    m_text = text;
    repaint();
}

juce::String LabelElement::getCurrentText() const
{
    return m_text.getText (getValueAdapter());
}

juce::Font LabelElement::getFont() const
{
    if (const auto* font = getStyle().get (fontAttribute()); font != nullptr && font->has_value())
        return **font;
    return {};
}

juce::Rectangle<int> LabelElement::getTextArea() const
{
    const auto* borders = getStyle().get (bordersAttribute());
    const auto b = borders != nullptr ? *borders : juce::BorderSize<float>();
    return { juce::roundToInt (b.getLeft()),
             juce::roundToInt (b.getTop()),
             juce::roundToInt ((float) getWidth() - b.getLeft() - b.getRight()),
             juce::roundToInt ((float) getHeight() - b.getTop() - b.getBottom()) };
}

void LabelElement::paint (juce::Graphics& g)
{
    const auto* justification = getStyle().get (justificationAttribute());
    g.setColour (stateValue (colours()));
    g.setFont (getFont());
    // A text a little too wide for its area is narrowed (down to minimumHorizontalScale) before it is shortened.
    g.drawFittedText (getCurrentText(),
                      getTextArea(),
                      justification != nullptr ? *justification
                                               : juce::Justification (SharedConstants::defaultJustification),
                      1,
                      minimumHorizontalScale);
}

std::optional<ElementSize> LabelElement::getPreferredSize() const
{
    const auto* justification = getStyle().get (justificationAttribute());
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (getFont(),
                          getCurrentText(),
                          0.0f,
                          0.0f,
                          10000.0f,
                          10000.0f,
                          justification != nullptr ? *justification
                                                   : juce::Justification (SharedConstants::defaultJustification),
                          10000,
                          1.0f);
    const auto bounds = glyphs.getBoundingBox (0, -1, false);
    const auto* borders = getStyle().get (bordersAttribute());
    const auto b = borders != nullptr ? *borders : juce::BorderSize<float>();
    // Rounded up: a text area a fraction of a pixel narrower than the text makes the paint shorten it with "...".
    return ElementSize{ (int) std::ceil (bounds.getWidth() + b.getLeft() + b.getRight()),
                        (int) std::ceil (bounds.getHeight() + b.getTop() + b.getBottom()) };
}

//==============================================================================
BackgroundElement::BackgroundElement (const ServiceProvider& serviceProvider, const StyleWrapper& style)
    : ControlElement (serviceProvider)
{
    setStyle (style);
}

void BackgroundElement::setOutline (const juce::Path& outline)
{
    m_outline = outline;
    repaint();
}

void BackgroundElement::paint (juce::Graphics& g)
{
    g.setColour (stateValue (colours()));

    if (! m_outline.isEmpty())
    {
        if (! g.isClipEmpty())
            g.fillPath (m_outline);
        return;
    }

    const auto* corners = getStyle().get (cornersAttribute());
    const auto anyCorner =
        corners != nullptr && (corners->topLeft || corners->topRight || corners->bottomRight || corners->bottomLeft);
    if (corners == nullptr || corners->radius == 0.0f || ! anyCorner)
    {
        g.fillAll();
        return;
    }

    if (m_cornerPath.isEmpty())
        m_cornerPath = corners->makeOutline (getLocalBounds().toFloat());
    if (! g.isClipEmpty())
        g.fillPath (m_cornerPath);
}

void BackgroundElement::resized()
{
    m_cornerPath.clear();
}

void BackgroundElement::styleChanged()
{
    m_cornerPath.clear();
    ControlElement::styleChanged();
}
