#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/sheet/SheetHelpers.h"

// The general styles of the main screen and the dialogs.

namespace SheetDialogHelpers
{

OptionalFont verdana (float height, bool bold)
{
    return juce::Font ("Verdana", height, bold ? juce::Font::bold : juce::Font::plain);
}

/** A text element's base style: font of a size index, no borders, top-left, one colour. */
AttributeList makeText (int sizeIndex, juce::Colour colour)
{
    const auto& text = TextElementAttributes::get();
    return { { text.FONT, sizeIndex },
             { text.BORDERS, juce::BorderSize<float>() },
             { text.JUSTIFICATION, juce::Justification (juce::Justification::topLeft) },
             { text.COLOUR, colour } };
}

AttributeList makeKind (OptionalFont font, juce::Colour colour)
{
    const auto& kind = TextElementKindAttributes::get();
    return { { kind.KIND_FONT, std::move (font) }, { kind.KIND_COLOUR, colour } };
}
} // namespace SheetDialogHelpers

AttributeList ProductStyles::createRoundedButtonBackground() const
{
    return { createButtonBackground(), AttributeList{ { BackgroundElementAttributes::get().CORNERS, Corners{} } } };
}

AttributeList ProductStyles::createUpdateMarker() const
{
    return { { SvgElementAttributes::get().JUSTIFICATION, juce::Justification (juce::Justification::topLeft) } };
}

AttributeList ProductStyles::createAccentIcon() const
{
    const auto& svg = SvgElementAttributes::get();
    return { { svg.NORMAL, getAccentColour().withAlpha ((juce::uint8) 0xb2) }, { svg.OVER, getAccentColour() } };
}

AttributeList ProductStyles::createPlainIcon() const
{
    const auto& svg = SvgElementAttributes::get();
    return { { svg.NORMAL, m_colours.text }, { svg.OVER, m_colours.textOver }, { svg.DOWN, m_colours.textDown } };
}

AttributeList ProductStyles::createMenuBuilder() const
{
    const auto& menu = MenuBuilderAttributes::get();
    return { { menu.JUSTIFICATION, juce::Justification (juce::Justification::topLeft) },
             { menu.BORDERS, juce::BorderSize<float> (2.0f, 3.0f, 0.0f, 0.0f) } };
}

AttributeList ProductStyles::createScreenText() const
{
    return SheetDialogHelpers::makeText (2, getBrightColour());
}

AttributeListSet ProductStyles::createScreenTextKinds() const
{
    return { SheetDialogHelpers::makeKind (SheetDialogHelpers::verdana (14.0f, true), getBrightColour()) };
}

AttributeListSet ProductStyles::createScreenTextAccentKinds() const
{
    return { SheetDialogHelpers::makeKind (SheetDialogHelpers::verdana (14.0f, true), getSoftAccentColour()),
             SheetDialogHelpers::makeKind (SheetDialogHelpers::verdana (14.0f, true), getStrongAccentColour()) };
}

AttributeList ProductStyles::createFadeGradient() const
{
    const auto& gradient = GradientElementAttributes::get();
    return { { gradient.A, getControlBackColour() },
             { gradient.B, getControlBackColour().withAlpha ((juce::uint8) 0) } };
}

AttributeList ProductStyles::createTipView() const
{
    const auto& tip = TipViewAttributes::get();
    return { { tip.MILLISECONDS_PER_PIXEL, 18 },
             { tip.SCROLL_DELAY, 1500 },
             { tip.BLEND_WIDTH, 15 },
             { tip.JUSTIFICATION, juce::Justification (juce::Justification::centredLeft) } };
}

AttributeList ProductStyles::createTransparentBackground() const
{
    return { { BackgroundElementAttributes::get().NORMAL, juce::Colour() } };
}

AttributeList ProductStyles::createDialogText() const
{
    return SheetDialogHelpers::makeText (4, SheetHelpers::whiteAt (0xb2));
}

AttributeListSet ProductStyles::createDialogTextBoldKind() const
{
    return { SheetDialogHelpers::makeKind (SheetDialogHelpers::verdana (15.0f, true), SheetHelpers::whiteAt (0xcc)) };
}

AttributeListSet ProductStyles::createDialogTextKinds() const
{
    return { SheetDialogHelpers::makeKind (SheetDialogHelpers::verdana (15.0f, false), getSoftAccentColour()),
             SheetDialogHelpers::makeKind (SheetDialogHelpers::verdana (15.0f, false), getStrongAccentColour()) };
}

AttributeList ProductStyles::createDialogInfoText() const
{
    return SheetDialogHelpers::makeText (2, juce::Colour (0xff878889));
}

AttributeListSet ProductStyles::createDialogInfoTextBoldKind() const
{
    return { SheetDialogHelpers::makeKind (SheetDialogHelpers::verdana (14.0f, true), juce::Colour (0xff878889)) };
}

AttributeListSet ProductStyles::createDialogInfoTextKinds() const
{
    return { SheetDialogHelpers::makeKind (fontForSize (2), getSoftAccentColour()),
             SheetDialogHelpers::makeKind (fontForSize (2), getStrongAccentColour()) };
}

AttributeList ProductStyles::createDialogErrorText() const
{
    return SheetDialogHelpers::makeText (2, juce::Colour (0xffc1343f));
}

AttributeListSet ProductStyles::createDialogErrorTextBoldKind() const
{
    return { SheetDialogHelpers::makeKind (SheetDialogHelpers::verdana (14.0f, true), juce::Colour (0xffc1343f)) };
}

AttributeListSet ProductStyles::createDialogErrorTextKinds() const
{
    return { SheetDialogHelpers::makeKind (SheetDialogHelpers::verdana (14.0f, false), getSoftAccentColour()),
             SheetDialogHelpers::makeKind (SheetDialogHelpers::verdana (14.0f, false), getStrongAccentColour()) };
}

AttributeList ProductStyles::createDialogButtonLabel() const
{
    const auto& label = LabelElementAttributes::get();
    const auto white = juce::Colours::white;
    return { { label.FONT, 2 },
             { label.JUSTIFICATION, juce::Justification (juce::Justification::centred) },
             { label.NORMAL, SheetHelpers::whiteAt (0xb2) },
             { label.OVER, white },
             { label.DOWN, white },
             { label.ON, white },
             { label.ON_OVER, white },
             { label.ON_DOWN, white },
             { label.DISABLED, SheetHelpers::whiteAt (0x47) } };
}

AttributeList ProductStyles::createDialogButtonIcon() const
{
    const auto& svg = SvgElementAttributes::get();
    const auto white = juce::Colours::white;
    return { { svg.JUSTIFICATION, juce::Justification (juce::Justification::centred) },
             { svg.NORMAL, SheetHelpers::whiteAt (0xb2) },
             { svg.OVER, white },
             { svg.DOWN, white },
             { svg.ON, white },
             { svg.ON_OVER, white },
             { svg.ON_DOWN, white },
             { svg.DISABLED, SheetHelpers::whiteAt (0x47) } };
}

AttributeList ProductStyles::createDialogButtonBackground() const
{
    const auto& back = BackgroundElementAttributes::get();
    return { { back.CORNERS, Corners{} },
             { back.NORMAL, SheetHelpers::whiteAt (0x0a) },
             { back.OVER, SheetHelpers::whiteAt (0x12) },
             { back.DOWN, SheetHelpers::whiteAt (0x1a) },
             { back.ON, SheetHelpers::whiteAt (0x21) },
             { back.ON_OVER, SheetHelpers::whiteAt (0x29) },
             { back.ON_DOWN, SheetHelpers::whiteAt (0x30) },
             { back.DISABLED, SheetHelpers::whiteAt (0x05) } };
}

AttributeList ProductStyles::createDialogTitle() const
{
    const auto& label = LabelElementAttributes::get();
    return { { label.FONT, SheetDialogHelpers::verdana (15.0f, true) },
             { label.JUSTIFICATION, juce::Justification (juce::Justification::topLeft) },
             { label.NORMAL, getAccentColour() } };
}

AttributeList ProductStyles::createDialogOverlay() const
{
    return { { BoxAttributes::get().BACK, juce::Colour (0xd9000000) } };
}

AttributeList ProductStyles::createDialogPanel() const
{
    return { { BoxAttributes::get().BACK, juce::Colour (0xff19191c) } };
}
