#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"

// The module screen with its add and quick preset buttons, the module line and the module buttons.

AttributeList ProductStyles::createFlexerAddButtonBack() const
{
    const auto& back = BackgroundElementAttributes::get();
    const auto& c = m_colours;
    return { { back.CORNERS, Corners{} },  { back.NORMAL, c.tabBack }, { back.OVER, c.tabBackOver },
             { back.DOWN, c.tabBackDown }, { back.ON, c.tabBackOn },   { back.ON_OVER, c.tabBackOn },
             { back.ON_DOWN, c.tabBackOn } };
}

AttributeList ProductStyles::createFlexerAddButtonLabel (FlexerId id, bool tool) const
{
    const auto& label = LabelElementAttributes::get();
    const auto x = getModuleColour (id);
    const auto on = m_colours.makeTranslucentOn (x);
    return { { label.FONT, OptionalFont (juce::Font ("Verdana", tool ? 21.0f : 31.0f, juce::Font::plain)) },
             { label.BORDERS, juce::BorderSize<float> (13.0f, tool ? 0.0f : 20.0f, 0.0f, 0.0f) },
             { label.JUSTIFICATION,
               juce::Justification (tool ? juce::Justification::centredTop : juce::Justification::topLeft) },
             { label.NORMAL, x },
             { label.OVER, x },
             { label.DOWN, x },
             { label.ON, on },
             { label.ON_OVER, m_colours.makeTranslucentOn (x) },
             { label.ON_DOWN, m_colours.makeTranslucentOn (x) } };
}

AttributeList ProductStyles::createFlexerAddButtonCaption() const
{
    const auto& label = LabelElementAttributes::get();
    return { { label.FONT, OptionalFont (juce::Font ("Verdana", 16.0f, juce::Font::plain)) },
             { label.JUSTIFICATION, juce::Justification (juce::Justification::centredLeft) },
             { label.NORMAL, juce::Colour (0x00ffffff) },
             { label.OVER, m_colours.highlightText },
             { label.ON, juce::Colour (0x00ffffff) } };
}

AttributeList ProductStyles::createFlexerAddButtonIcon() const
{
    const auto& svg = SvgElementAttributes::get();
    return { { svg.JUSTIFICATION, juce::Justification (juce::Justification::topLeft) },
             { svg.NORMAL, juce::Colour (0x00ffffff) },
             { svg.OVER, m_colours.highlightText },
             { svg.ON, juce::Colour (0x00ffffff) } };
}

AttributeList ProductStyles::createQuickPresetButtonBack() const
{
    const auto& back = BackgroundElementAttributes::get();
    return { createDarkButtonBackground(),
             AttributeList{ { back.CORNERS, Corners{} }, { back.NORMAL, m_colours.softHighlight } } };
}

AttributeList ProductStyles::createQuickPresetButtonLabel() const
{
    const auto& label = LabelElementAttributes::get();
    return { createOnColouredLabel (m_colours.pureWhite),
             AttributeList{ { label.BORDERS, juce::BorderSize<float> (0.0f, 9.0f, 0.0f, 9.0f) },
                            { label.FONT, 2 },
                            { label.JUSTIFICATION, juce::Justification (juce::Justification::centred) } } };
}

AttributeList ProductStyles::createFlexerScreen() const
{
    return { { FlexerScreenAttributes::get().BYPASS_OVERLAY, m_colours.bypassOverlay } };
}

AttributeList ProductStyles::createFlexerScreenTitle() const
{
    const auto& label = LabelElementAttributes::get();
    return { { label.FONT, OptionalFont (juce::Font ("Verdana", 21.0f, juce::Font::bold)) },
             { label.JUSTIFICATION, juce::Justification (juce::Justification::bottomLeft) },
             { label.NORMAL, m_colours.valueText } };
}

AttributeList ProductStyles::createFlexerScreenCloseBackground() const
{
    const auto& back = BackgroundElementAttributes::get();
    return { { back.CORNERS, Corners{} },
             { back.NORMAL, juce::Colour (0xff38383b) },
             { back.OVER, juce::Colour (0xff555559) },
             { back.DOWN, juce::Colour (0xff616165) } };
}

AttributeList ProductStyles::createFlexerScreenCloseIcon() const
{
    const auto& svg = SvgElementAttributes::get();
    return { { svg.NORMAL, juce::Colour (0xb2ffffff) }, { svg.OVER, juce::Colour (0xffffffff) } };
}

AttributeList ProductStyles::createFlexerScreenModuleIcon (FlexerId id) const
{
    const auto& svg = SvgElementAttributes::get();
    const auto colour = getModuleColour (id);
    return { { svg.JUSTIFICATION, juce::Justification (juce::Justification::topLeft) },
             { svg.NORMAL, colour },
             { svg.OVER, juce::Colour (0x00ffffff) },
             { svg.ON, m_colours.makeTranslucentOn (colour) } };
}

AttributeList ProductStyles::createFlexerScreenDivider() const
{
    const auto& box = BoxAttributes::get();
    return { { box.CORNERS, Corners{} }, { box.BACK, m_colours.insetBack } };
}

AttributeList ProductStyles::createFlexerLineAddBackground() const
{
    const auto& back = BackgroundElementAttributes::get();
    return { { back.CORNERS, Corners{} },
             { back.NORMAL, juce::Colour() },
             { back.OVER, m_colours.hoverOverlay },
             { back.DOWN, m_colours.pressOverlay } };
}

AttributeList ProductStyles::createFlexerLineAddIcon() const
{
    return createOnColouredIcon (m_colours.text);
}

AttributeListSet ProductStyles::createFlexerButton() const
{
    const auto& button = FlexerButtonAttributes::get();
    const auto& c = m_colours;
    const AttributeList resting{ { button.BACK, c.flexerButtonBack },
                                 { button.BACK_OVER, c.flexerButtonBackOver },
                                 { button.BACK_DRAG, c.flexerButtonBackDrag },
                                 { button.BACK_ON, c.flexerButtonBackOn },
                                 { button.BACK_ON_OVER, c.flexerButtonBackOver },
                                 { button.BACK_ON_DRAG, c.flexerButtonBackDrag } };
    const AttributeList highlighted{
        { button.BACK, c.flexerButtonBackOver },         { button.BACK_OVER, c.flexerButtonBackOver },
        { button.BACK_DRAG, c.flexerButtonBackDrag },    { button.BACK_ON, c.flexerButtonBackOver },
        { button.BACK_ON_OVER, c.flexerButtonBackOver }, { button.BACK_ON_DRAG, c.flexerButtonBackDrag }
    };
    return { resting, resting, highlighted, highlighted };
}

AttributeListSet ProductStyles::createFlexerButtonIcon (FlexerId id) const
{
    const auto& svg = SvgElementAttributes::get();
    const auto colour = getModuleColour (id);
    const auto dark = getDarkModuleColour (id);
    return { AttributeList{ { svg.NORMAL, m_colours.iconGrey }, { svg.ON, m_colours.text } },
             AttributeList{ { svg.NORMAL, dark }, { svg.ON, colour } } };
}

AttributeListSet ProductStyles::createFlexerButtonMoveIcon (FlexerId id) const
{
    return createFlexerButtonIcon (id);
}

AttributeListSet ProductStyles::createFlexerButtonName (FlexerId id) const
{
    const auto& label = LabelElementAttributes::get();
    const auto colour = getModuleColour (id);
    const auto dark = getDarkModuleColour (id);
    const AttributeList base{ { label.FONT, 2 },
                              { label.JUSTIFICATION, juce::Justification (juce::Justification::centred) } };
    const auto states = [&label] (juce::Colour normal, juce::Colour others)
    {
        return AttributeList{ { label.NORMAL, normal }, { label.OVER, others },    { label.DOWN, others },
                              { label.ON, others },     { label.ON_OVER, others }, { label.ON_DOWN, others } };
    };
    return { AttributeList{ base, states (m_colours.iconGrey, m_colours.text) },
             AttributeList{ base, states (dark, colour) },
             AttributeList{ base, states (m_colours.text, m_colours.text) },
             AttributeList{ base, states (colour, colour) } };
}

AttributeList ProductStyles::createFlexerButtonToolBackground (FlexerId) const
{
    const auto& back = BackgroundElementAttributes::get();
    const auto& c = m_colours;
    return { { back.CORNERS, Corners{ 2.0f, true, true, true, true } },
             { back.NORMAL, juce::Colour() },
             { back.OVER, c.displayBack },
             { back.DOWN, c.blackBack },
             { back.ON, juce::Colour() },
             { back.ON_OVER, c.displayBack },
             { back.ON_DOWN, c.blackBack } };
}

AttributeList ProductStyles::createFlexerButtonToolIcon (FlexerId id) const
{
    return createOnColouredIcon (getModuleColour (id));
}
