#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"

// The crossover editor of the band-split modules and its spectrum panel.

AttributeList ProductStyles::createBandsplitBand (FlexerId id, Defs::Band band) const
{
    const auto& attributes = BandsplitBandAttributes::get();
    const auto& c = m_colours;
    return { { attributes.FONT, 1 },
             { attributes.INDENT, 8 },
             { attributes.TEXT, c.secondaryText },
             { attributes.TEXT_ACTIVE, c.bandTextActive },
             { attributes.HOVER, c.bandHover },
             { attributes.UNDERLINE, c.blackBack },
             { attributes.UNDERLINE_ACTIVE, getModuleBandColour (id, band) } };
}

AttributeList ProductStyles::createBandsplitHandle() const
{
    const auto& attributes = ReactiveControlAttributes::get();
    const auto& c = m_colours;
    return { { attributes.OUTLINE, c.text },
             { attributes.OUTLINE_OVER, c.textOver },
             { attributes.OUTLINE_DOWN, c.textDown },
             { attributes.FILL_OVER, c.fillOver } };
}

AttributeList ProductStyles::createBandsplitHandleFront() const
{
    const auto& svg = SvgElementAttributes::get();
    const auto& c = m_colours;
    return { { svg.NORMAL, c.text }, { svg.OVER, c.textOver }, { svg.DOWN, c.textDown } };
}

AttributeList ProductStyles::createBandsplitSlope (FlexerId id, Defs::Band band) const
{
    return { { BandsplitSlopeAttributes::get().SLOPE, m_colours.makeSlope (getModuleBandColour (id, band)) } };
}

AttributeList ProductStyles::createBandsplitSpectrum() const
{
    const auto& view = SpectrumViewAttributes::get();
    return { { view.COLOUR, juce::Colour (0xff232323) }, { view.STROKE, juce::Colour (0xffaaaaaa) } };
}

AttributeList ProductStyles::createBandsplitFrequencyBack() const
{
    const auto& back = BackgroundElementAttributes::get();
    return { { back.NORMAL, m_colours.displayBack }, { back.CORNERS, Corners{ 3.0f, true, true, true, true } } };
}

AttributeList ProductStyles::createBandsplitFrequencyValue() const
{
    const auto& label = LabelElementAttributes::get();
    return { { label.FONT, 1 },
             { label.NORMAL, m_colours.text },
             { label.JUSTIFICATION, juce::Justification (juce::Justification::centred) } };
}

AttributeList ProductStyles::createBandsplitSelectorBack() const
{
    const auto& back = BackgroundElementAttributes::get();
    return { createControlBackground (false),
             AttributeList{ { back.NORMAL, m_colours.buttonBack },
                            { back.ON, m_colours.buttonBack },
                            { back.CORNERS, Corners{ 3.0f, true, true, true, true } } } };
}

AttributeList ProductStyles::createBandsplitSelectorValue() const
{
    const auto& label = LabelElementAttributes::get();
    const auto& c = m_colours;
    return { { label.FONT, 7 },
             { label.NORMAL, c.text },
             { label.OVER, c.textOver },
             { label.DOWN, c.textDown },
             { label.ON, c.textDown },
             { label.JUSTIFICATION, juce::Justification (juce::Justification::centredLeft) } };
}

AttributeList ProductStyles::createBandsplitSelectorArrow() const
{
    return createButtonIcon();
}
