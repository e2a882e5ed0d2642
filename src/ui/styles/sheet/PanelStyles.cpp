#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"

// The LFO and trigger panels, the smoothing control, the section selector markers and two module pieces.

AttributeList ProductStyles::createLfoBarSlot() const
{
    const auto& back = BackgroundElementAttributes::get();
    return { { back.NORMAL, m_colours.blackBack }, { back.CORNERS, Corners{ 1.5f, true, true, true, true } } };
}

AttributeList ProductStyles::createLfoBar (FlexerId id, Defs::Band band) const
{
    const auto& bar = BarElementAttributes::get();
    const auto m = getModuleBandColour (id, band);
    return { { bar.NORMAL, m },
             { bar.OVER, m },
             { bar.DOWN, m },
             { bar.DISABLED, m },
             { bar.CORNERS, Corners{ 1.5f, true, true, true, true } } };
}

AttributeList ProductStyles::createTriggerModeLabel (FlexerId id, Defs::Band band) const
{
    const auto& label = LabelElementAttributes::get();
    return { createOnColouredLabel (getModuleBandColour (id, band)),
             AttributeList{ { label.DISABLED, m_colours.dimText },
                            { label.FONT, 4 },
                            { label.JUSTIFICATION, juce::Justification (juce::Justification::centred) } } };
}

AttributeList ProductStyles::createTriggerIndicatorBack() const
{
    return { { BoxAttributes::get().BACK, juce::Colour (0x12ffffff) } };
}

AttributeList ProductStyles::createTriggerIndicatorLight (FlexerId id, Defs::Band band) const
{
    return { { BoxAttributes::get().BACK, getModuleBandColour (id, band) } };
}

AttributeList ProductStyles::createSmoothingCaption (FlexerId id, Defs::Band band) const
{
    const auto& label = LabelElementAttributes::get();
    return { createSecondaryLabelColours (getModuleBandColour (id, band)),
             AttributeList{ { label.FONT, 1 },
                            { label.JUSTIFICATION, juce::Justification (juce::Justification::topLeft) } } };
}

AttributeList ProductStyles::createSmoothingGraph (FlexerId id, Defs::Band band) const
{
    const auto& curve = SmoothingCurveElementAttributes::get();
    return { { curve.NORMAL, getModuleBandColour (id, band) },
             { curve.HANDLE_NORMAL, juce::Colour (0xffffffff) },
             { curve.HANDLE_RADIUS, 3.0f },
             { curve.THICKNESS, 1.5f } };
}

AttributeListSet ProductStyles::createModulatedMarker (FlexerId id, Defs::Band band) const
{
    const auto& svg = SvgElementAttributes::get();
    const auto& c = m_colours;
    const auto m = getModuleBandColour (id, band);
    return {
        AttributeList{ { svg.NORMAL, c.dimText }, { svg.OVER, c.dimTextOver }, { svg.DOWN, c.dimTextOver } },
        AttributeList{ { svg.NORMAL, c.makeOn (m) }, { svg.OVER, c.makeOnOver (m) }, { svg.DOWN, c.makeOnDown (m) } }
    };
}

AttributeListSet ProductStyles::createActiveMarker (FlexerId id, Defs::Band band) const
{
    const auto& svg = SvgElementAttributes::get();
    const auto& c = m_colours;
    const auto m = getModuleBandColour (id, band);
    const auto marker = [&c] (juce::Colour shown) { return Palette{ { 1, shown }, { 0, c.iconDark } }; };
    return { AttributeList{ { svg.NORMAL, marker (c.clear) },
                            { svg.OVER, marker (c.makeMarkerOver (m)) },
                            { svg.DOWN, marker (c.makeMarkerDown (m)) },
                            { svg.ON, marker (c.makeMarkerOn (m)) } },
             AttributeList{ { svg.NORMAL, marker (c.makeMarkerOver (m)) },
                            { svg.OVER, marker (c.makeMarkerOver (m)) },
                            { svg.DOWN, marker (c.makeMarkerDown (m)) },
                            { svg.ON, marker (c.makeMarkerOn (m)) } } };
}

AttributeList ProductStyles::createCrushSpectrumPanel() const
{
    const auto& box = BoxAttributes::get();
    return { { box.BACK, m_colours.background }, { box.CORNERS, Corners{} } };
}

AttributeList ProductStyles::createPanGradient (FlexerId id, Defs::Band band) const
{
    const auto& gradient = GradientElementAttributes::get();
    return { { gradient.A, getModuleBandColour (id, band) }, { gradient.B, m_colours.dimTextOn } };
}
