#include "ui/styles/LibraryBaseStyles.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/sheet/SheetHelpers.h"

// The preset library's styles, and the product's preset browser additions and dimmed and secondary bases.

namespace SheetLibraryHelpers
{

juce::Justification justification (int flags)
{
    return juce::Justification (flags);
}

Palette twoColours (juce::uint32 first, juce::Colour second)
{
    return { { 0, juce::Colour (first) }, { 1, second } };
}
} // namespace SheetLibraryHelpers

AttributeList LibraryBaseStyles::createSyncStatusLabel() const
{
    const auto& label = LabelElementAttributes::get();
    return { { label.FONT, 1 },
             { label.NORMAL, juce::Colour (0xff898989) },
             { label.JUSTIFICATION, SheetLibraryHelpers::justification (juce::Justification::bottomLeft) } };
}

AttributeList LibraryBaseStyles::createSyncProgressBar() const
{
    return { { ProgressBarAttributes::get().COLOUR, m_baseStyles.getAccentColour() } };
}

AttributeList LibraryBaseStyles::createSyncButtonLabel() const
{
    const auto& label = LabelElementAttributes::get();
    const auto dim = SheetHelpers::whiteAt (0xb2);
    const auto white = juce::Colours::white;
    return { { label.NORMAL, dim },
             { label.OVER, dim },
             { label.DOWN, dim },
             { label.ON, white },
             { label.ON_OVER, white },
             { label.ON_DOWN, white },
             { label.DISABLED, SheetHelpers::whiteAt (0x47) },
             { label.BORDERS, juce::BorderSize<float> (0.0f, 0.0f, 0.0f, 5.0f) },
             { label.FONT, 2 },
             { label.JUSTIFICATION, SheetLibraryHelpers::justification (juce::Justification::centred) } };
}

AttributeList LibraryBaseStyles::createPresetBrowserTitle() const
{
    const auto& label = LabelElementAttributes::get();
    return { { label.FONT, boldFontForSize (9) },
             { label.NORMAL, juce::Colour (0xffbababe) },
             { label.JUSTIFICATION, SheetLibraryHelpers::justification (juce::Justification::bottomLeft) } };
}

AttributeList LibraryBaseStyles::createLikedFilterIcon() const
{
    const auto& svg = SvgElementAttributes::get();
    namespace helpers = SheetLibraryHelpers;
    const auto white = juce::Colours::white;
    return { { svg.NORMAL, helpers::twoColours (0x66ff4040, SheetHelpers::whiteAt (0x00)) },
             { svg.OVER, helpers::twoColours (0x80ff4040, SheetHelpers::whiteAt (0x4c)) },
             { svg.DOWN, helpers::twoColours (0xffff8686, SheetHelpers::whiteAt (0x99)) },
             { svg.ON, helpers::twoColours (0xffff4040, white) },
             { svg.ON_OVER, helpers::twoColours (0xffff6666, white) },
             { svg.ON_DOWN, helpers::twoColours (0xffff8686, white) },
             { svg.DISABLED, Palette{ { 0, SheetHelpers::whiteAt (0x0d) }, { 1, SheetHelpers::whiteAt (0x0d) } } } };
}

AttributeList LibraryBaseStyles::createBrowserCloseButtonBackground() const
{
    const auto& back = BackgroundElementAttributes::get();
    return { { back.CORNERS, Corners{} },
             { back.NORMAL, juce::Colour (0xff38383b) },
             { back.OVER, juce::Colour (0xff555559) },
             { back.DOWN, juce::Colour (0xff616165) },
             { back.ON, juce::Colour() },
             { back.ON_OVER, juce::Colour() },
             { back.ON_DOWN, juce::Colour() },
             { back.DISABLED, juce::Colour() } };
}

AttributeList LibraryBaseStyles::createBrowserCloseButtonIcon() const
{
    const auto& svg = SvgElementAttributes::get();
    const auto white = juce::Colours::white;
    return { { svg.NORMAL, SheetHelpers::whiteAt (0xb2) },
             { svg.OVER, white },
             { svg.DOWN, white },
             { svg.ON, white },
             { svg.ON_OVER, white },
             { svg.ON_DOWN, white },
             { svg.DISABLED, SheetHelpers::whiteAt (0x0d) } };
}

AttributeList LibraryBaseStyles::createTableHeaderTitle() const
{
    const auto& label = LabelElementAttributes::get();
    return { { label.FONT, OptionalFont (juce::Font ("Verdana", 28.4f, juce::Font::bold)) },
             { label.NORMAL, juce::Colour (0xfff2f2f2) },
             { label.JUSTIFICATION, SheetLibraryHelpers::justification (juce::Justification::bottomLeft) } };
}

AttributeList LibraryBaseStyles::createTableHeaderInfo() const
{
    const auto& label = LabelElementAttributes::get();
    return { { label.FONT, boldFontForSize (7) },
             { label.NORMAL, juce::Colour (0xfff2f2f2) },
             { label.JUSTIFICATION, SheetLibraryHelpers::justification (juce::Justification::bottomLeft) },
             { label.BORDERS, juce::BorderSize<float> (0.0f, 13.0f, 3.0f, 0.0f) } };
}

AttributeList LibraryBaseStyles::createSearchControl() const
{
    const auto& box = BoxAttributes::get();
    const auto& search = PresetSearchControlAttributes::get();
    return { { box.CORNERS, Corners{} },
             { search.FRAME, juce::Colour (0xff46464a) },
             { search.FRAME_THICKNESS, 1.0f },
             { box.BACK, juce::Colour (0xff000000) } };
}

AttributeList LibraryBaseStyles::createPresetTableView() const
{
    return { { PresetTableViewAttributes::get().THUMB, juce::Colour (0xff555555) } };
}

AttributeList LibraryBaseStyles::createPresetTableHint() const
{
    const auto& label = LabelElementAttributes::get();
    return { { label.FONT, 1 },
             { label.NORMAL, juce::Colour (0xff787878) },
             { label.JUSTIFICATION, SheetLibraryHelpers::justification (juce::Justification::centredBottom) } };
}

AttributeList LibraryBaseStyles::createPresetLineLikeIcon() const
{
    const auto& svg = SvgElementAttributes::get();
    return { { svg.NORMAL, juce::Colour (0xff3f3f43) },     { svg.OVER, juce::Colour (0xff616165) },
             { svg.DOWN, juce::Colour (0xffafafb2) },       { svg.ON, juce::Colour (0xffff4040) },
             { svg.ON_OVER, juce::Colour (0xffff6666) },    { svg.ON_DOWN, juce::Colour (0xffff8686) },
             { svg.DISABLED, SheetHelpers::whiteAt (0x0d) } };
}

AttributeList LibraryBaseStyles::createPresetLineMenuIcon() const
{
    return { { SvgElementAttributes::get().NORMAL, SheetHelpers::whiteAt (0xb2) } };
}

AttributeList LibraryBaseStyles::createPresetLineName() const
{
    const auto& label = LabelElementAttributes::get();
    return { { label.FONT, 2 },
             { label.JUSTIFICATION, SheetLibraryHelpers::justification (juce::Justification::centredLeft) },
             { label.NORMAL, juce::Colour (0xffb2b2b2) },
             { label.ON, juce::Colours::white } };
}

AttributeList LibraryBaseStyles::createPresetLineBackground() const
{
    const auto& back = BackgroundElementAttributes::get();
    return { { back.CORNERS, Corners{} },
             { back.NORMAL, juce::Colour() },
             { back.OVER, SheetHelpers::whiteAt (0x12) },
             { back.DOWN, SheetHelpers::whiteAt (0x21) },
             { back.ON, SheetHelpers::whiteAt (0x1a) } };
}

AttributeList LibraryBaseStyles::createPackButtonName() const
{
    const auto& label = LabelElementAttributes::get();
    return { { label.FONT, boldFontForSize (7) },
             { label.BORDERS, juce::BorderSize<float> (27.0f, 12.0f, 0.0f, 0.0f) },
             { label.JUSTIFICATION, SheetLibraryHelpers::justification (juce::Justification::topLeft) },
             { label.NORMAL, SheetHelpers::whiteAt (0xb2) },
             { label.OVER, juce::Colours::white },
             { label.ON, juce::Colours::white } };
}

AttributeList LibraryBaseStyles::createPackButtonFrame() const
{
    const auto& frame = FrameElementAttributes::get();
    return { { frame.CORNERS, Corners{} },
             { frame.NORMAL, juce::Colour() },
             { frame.ON, m_baseStyles.getAccentColour() } };
}

AttributeList LibraryBaseStyles::createSubPackButtonName() const
{
    const auto& label = LabelElementAttributes::get();
    return { { label.FONT, 7 },
             { label.BORDERS, juce::BorderSize<float> (0.0f, 9.0f, 0.0f, 9.0f) },
             { label.JUSTIFICATION, SheetLibraryHelpers::justification (juce::Justification::centred) },
             { label.NORMAL, SheetHelpers::whiteAt (0xb2) },
             { label.OVER, juce::Colours::white },
             { label.ON, juce::Colours::white } };
}

AttributeList LibraryBaseStyles::createPackButtonImage() const
{
    const auto& png = PngBackgroundElementAttributes::get();
    return { { png.CORNERS, Corners{} }, { png.OPACITY, 1.0f } };
}

AttributeList LibraryBaseStyles::createSubPackButtonBackground() const
{
    const auto& back = BackgroundElementAttributes::get();
    const auto on = juce::Colour (0xff1f1f23);
    return { { back.CORNERS, Corners{} },
             { back.NORMAL, juce::Colour (0xff38383c) },
             { back.OVER, juce::Colour (0xff555559) },
             { back.DOWN, juce::Colour (0xff616165) },
             { back.ON, on },
             { back.ON_OVER, on },
             { back.ON_DOWN, on } };
}

AttributeList LibraryBaseStyles::createPackGroupButtonName() const
{
    const auto& label = LabelElementAttributes::get();
    return { { label.FONT, boldFontForSize (7) },
             { label.JUSTIFICATION, SheetLibraryHelpers::justification (juce::Justification::centredLeft) },
             { label.NORMAL, SheetHelpers::whiteAt (0xcc) } };
}

AttributeList LibraryBaseStyles::createPackFilterArrow() const
{
    // The selection's own colour, as the chosen pack button's frame, pointing at the list it chose.
    return { { SvgBoxAttributes::get().PALETTE, m_baseStyles.getAccentColour() } };
}

AttributeList ProductStyles::createDimLabelColours() const
{
    const auto& label = LabelElementAttributes::get();
    const auto& c = m_colours;
    return { { label.NORMAL, c.dimText },          { label.OVER, c.dimTextOver },
             { label.DOWN, c.dimTextDown },        { label.ON, c.dimTextOn },
             { label.ON_OVER, c.dimTextOn },       { label.ON_DOWN, c.dimTextOn },
             { label.DISABLED, c.dimTextDisabled } };
}

AttributeList ProductStyles::createSecondaryLabelColours (juce::Colour pressed) const
{
    const auto& label = LabelElementAttributes::get();
    const auto& c = m_colours;
    return { { label.NORMAL, c.secondaryText },
             { label.OVER, c.secondaryTextOver },
             { label.DOWN, c.makeSecondaryDown (pressed) },
             { label.ON, c.secondaryText },
             { label.ON_OVER, c.secondaryTextOver },
             { label.ON_DOWN, c.makeSecondaryDown (pressed) },
             { label.DISABLED, c.secondaryText } };
}

AttributeList ProductStyles::createDimIconColours() const
{
    const auto& svg = SvgElementAttributes::get();
    const auto& c = m_colours;
    return { { svg.NORMAL, c.dimText },          { svg.OVER, c.dimTextOver },
             { svg.DOWN, c.dimTextDown },        { svg.ON, c.dimTextOn },
             { svg.ON_OVER, c.dimTextOn },       { svg.ON_DOWN, c.dimTextOn },
             { svg.DISABLED, c.dimTextDisabled } };
}

AttributeList ProductStyles::createPresetChooserBox() const
{
    return { { BoxAttributes::get().BACK, m_colours.chooserButtonBack } };
}

AttributeList ProductStyles::createChooserEndCorners (Corners::Target side) const
{
    const bool left = side == Corners::Target::left;
    const Corners corners{ 3.0f, left, ! left, ! left, left };
    return { { BackgroundElementAttributes::get().CORNERS, corners }, { BoxAttributes::get().CORNERS, corners } };
}

AttributeList ProductStyles::createModuleFilterLabel() const
{
    const auto& label = LabelElementAttributes::get();
    return { { label.NORMAL, m_colours.brightText },
             { label.FONT, OptionalFont (juce::Font ("Verdana", 11.0f, juce::Font::bold)) },
             { label.JUSTIFICATION, SheetLibraryHelpers::justification (juce::Justification::centred) } };
}

AttributeList ProductStyles::createPresetLineFlexerTags() const
{
    const auto& tags = FlexerTagsAttributes::get();
    return { { tags.INACTIVE, SheetHelpers::whiteAt (0x12) }, { tags.ACTIVE_ALPHA, 1.0f } };
}

AttributeList ProductStyles::createFlexerTagFilter() const
{
    const auto& tags = SelectableFlexerTagsAttributes::get();
    const auto white = juce::Colours::white;
    return { { tags.NORMAL, 0.5f },
             { tags.OVER, 0.7f },
             { tags.DOWN, 0.7f },
             { tags.ON, 1.0f },
             { tags.ON_OVER, 1.0f },
             { tags.ON_DOWN, 1.0f },
             { tags.DENIED_BACK, juce::Colour (0xff000000) },
             { tags.DENIED_ON, white },
             { tags.DENIED_ON_OVER, white },
             { tags.DENIED_ON_DOWN, white },
             { tags.RING_OVER, SheetHelpers::whiteAt (0x66) },
             { tags.RING_ON, white } };
}
