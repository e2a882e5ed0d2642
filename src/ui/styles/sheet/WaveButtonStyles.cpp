#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"

// The wave buttons panel beside a module's wave editor.

juce::Colour ProductStyles::getModuleBandColourOrText (FlexerId id, Defs::Band band) const
{
    return isValidFlexerId (id) ? getModuleBandColour (id, band) : m_colours.text;
}

AttributeList ProductStyles::createWaveButtonsPanel() const
{
    return { { BoxAttributes::get().BACK, m_colours.panelBack } };
}

AttributeList ProductStyles::createWavePanelLabel() const
{
    const auto& label = LabelElementAttributes::get();
    return { { label.FONT, 1 },
             { label.NORMAL, m_colours.waveLabelText },
             { label.JUSTIFICATION, juce::Justification (juce::Justification::centredLeft) } };
}

AttributeListSet ProductStyles::createWaveButtonBackground() const
{
    const auto& back = BackgroundElementAttributes::get();
    const auto& c = m_colours;
    const AttributeList raised{ { back.NORMAL, c.backgroundLight },     { back.OVER, c.backgroundLight },
                                { back.DOWN, c.backgroundLighter },     { back.ON, c.backgroundLight },
                                { back.ON_OVER, c.backgroundLight },    { back.ON_DOWN, c.backgroundLighter },
                                { back.DISABLED, c.backgroundDisabled } };
    return { AttributeList{ createPlainButtonBackground(), AttributeList{ { back.CORNERS, Corners{} } } },
             AttributeList{ raised, AttributeList{ { back.CORNERS, Corners{ 3.0f, true, true, false, false } } } } };
}

AttributeListSet ProductStyles::createWaveButtonPreview (FlexerId id, Defs::Band band) const
{
    const auto& wave = WaveElementAttributes::get();
    const auto& c = m_colours;
    const auto m = getModuleBandColour (id, band);
    const AttributeList common{ { wave.BORDERS, juce::BorderSize<float> (3.5f, 3.0f, 3.5f, 3.0f) },
                                { wave.THICKNESS, 1.3f } };
    const AttributeList normal{
        { wave.NORMAL, c.text },          { wave.OVER, c.textOver },          { wave.DOWN, c.textDown },
        { wave.ON, c.makeOn (m) },        { wave.ON_OVER, c.makeOnOver (m) }, { wave.ON_DOWN, c.makeOnDown (m) },
        { wave.DISABLED, c.textDisabled }
    };
    const AttributeList raised{ { wave.NORMAL, c.textOver },        { wave.OVER, c.textOver },
                                { wave.DOWN, c.textDown },          { wave.ON, c.makeOnOver (m) },
                                { wave.ON_OVER, c.makeOnOver (m) }, { wave.ON_DOWN, c.makeOnDown (m) },
                                { wave.DISABLED, c.textDisabled } };
    return { AttributeList{ normal, common }, AttributeList{ raised, common } };
}

AttributeList ProductStyles::createMidiTagShade (FlexerId, Defs::Band) const
{
    const auto& back = BackgroundElementAttributes::get();
    return { { back.CORNERS, Corners{} }, { back.NORMAL, juce::Colour (0xb2000000) } };
}

AttributeList ProductStyles::createMidiTagBack (FlexerId id, Defs::Band band) const
{
    const auto& back = BackgroundElementAttributes::get();
    return { { back.CORNERS, Corners{} }, { back.NORMAL, getModuleBandColourOrText (id, band) } };
}

AttributeList ProductStyles::createMidiTagText (FlexerId id, Defs::Band band) const
{
    const auto& label = LabelElementAttributes::get();
    return { { label.FONT, 1 },
             { label.JUSTIFICATION, juce::Justification (juce::Justification::centred) },
             { label.NORMAL, getModuleBandColourOrText (id, band) } };
}

AttributeList ProductStyles::createMidiTagTextDark (FlexerId, Defs::Band) const
{
    const auto& label = LabelElementAttributes::get();
    return { { label.FONT, 1 },
             { label.JUSTIFICATION, juce::Justification (juce::Justification::centred) },
             { label.NORMAL, juce::Colour (0xff000000) } };
}

AttributeList ProductStyles::createUserWaveSaveIcon() const
{
    return { createOnColouredIcon (juce::Colour (0x00ffffff)),
             AttributeList{ { SvgElementAttributes::get().NORMAL, juce::Colour (0x00ffffff) } } };
}

AttributeList ProductStyles::createWaveDropDownDeleteBackground() const
{
    const auto& back = BackgroundElementAttributes::get();
    return { createPlainButtonBackground(),
             AttributeList{ { back.CORNERS, Corners{ 3.0f, false, false, true, false } },
                            { back.OVER, m_colours.dangerOver },
                            { back.DOWN, m_colours.dangerDown } } };
}

AttributeList ProductStyles::createWaveDropDownDeleteIcon() const
{
    return createOnColouredIcon (juce::Colour (0x00ffffff));
}

AttributeList ProductStyles::createWaveDropDownSaveBackground() const
{
    return { createPlainButtonBackground(),
             AttributeList{
                 { BackgroundElementAttributes::get().CORNERS, Corners{ 3.0f, false, false, false, true } } } };
}

AttributeList ProductStyles::createWaveDropDownSaveIcon() const
{
    return createOnColouredIcon (juce::Colour (0x00ffffff));
}

AttributeList ProductStyles::createMidiSwitchBackground() const
{
    return { { BackgroundElementAttributes::get().NORMAL, juce::Colour() } };
}

AttributeListSet ProductStyles::createMidiSwitchIcon() const
{
    const auto& svg = SvgElementAttributes::get();
    const auto& c = m_colours;
    return { AttributeList{ { svg.NORMAL, c.text.withMultipliedAlpha (0.25f) },
                            { svg.OVER, c.textOver.withMultipliedAlpha (0.25f) },
                            { svg.DOWN, c.textDown.withMultipliedAlpha (0.25f) } },
             createOnColouredIcon (juce::Colour (0xffff0000)) };
}
