#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/sheet/SheetHelpers.h"

// Text fields, the notification button, list and label styles, and the product's library overrides.

namespace SheetFieldHelpers
{

juce::Justification justification (int flags)
{
    return juce::Justification (flags);
}
} // namespace SheetFieldHelpers

AttributeList ProductStyles::createDialogTextField() const
{
    const auto& editor = EditorControlAttributes::get();
    const auto black = juce::Colours::black;
    return { { editor.FONT, 2 },
             { editor.TEXT, black },
             { editor.CARET, black },
             { editor.SELECTED_TEXT, black },
             { editor.SELECTED_TEXT_BACK, getAccentColour().withAlpha ((juce::uint8) 0x80) },
             { editor.CARET_VISIBLE, true },
             { editor.SELECT_ALL_WHEN_FOCUSED, true } };
}

AttributeList ProductStyles::createDialogTextFieldBackground() const
{
    const auto& back = BackgroundElementAttributes::get();
    return { { back.CORNERS, Corners{} }, { back.NORMAL, juce::Colours::white } };
}

AttributeList ProductStyles::createDialogTextFieldHint() const
{
    const auto& label = LabelElementAttributes::get();
    return { { label.FONT, 2 },
             { label.NORMAL, juce::Colours::black.withAlpha ((juce::uint8) 0x66) },
             { label.JUSTIFICATION, SheetFieldHelpers::justification (juce::Justification::topLeft) },
             { label.BORDERS, juce::BorderSize<float> (4.0f, 4.0f, 0.0f, 0.0f) } };
}

AttributeList ProductStyles::createSearchField() const
{
    const auto& editor = EditorControlAttributes::get();
    const auto white = juce::Colours::white;
    return { { editor.FONT, 2 },
             { editor.TEXT, white },
             { editor.SELECTED_TEXT, white },
             { editor.SELECTED_TEXT_BACK, getAccentColour().withAlpha ((juce::uint8) 0x80) },
             { editor.CARET, white },
             { editor.CARET_VISIBLE, true },
             { editor.SELECT_ALL_WHEN_FOCUSED, true } };
}

AttributeList ProductStyles::createSearchFieldHint() const
{
    const auto& label = LabelElementAttributes::get();
    return { { label.FONT, 2 },
             { label.NORMAL, juce::Colour (0xff89898d) },
             { label.JUSTIFICATION, SheetFieldHelpers::justification (juce::Justification::topLeft) },
             { label.BORDERS, juce::BorderSize<float> (4.0f, 4.0f, 0.0f, 0.0f) } };
}

AttributeList ProductStyles::createCentredGreyLabel() const
{
    const auto& label = LabelElementAttributes::get();
    return { { label.FONT, 2 },
             { label.NORMAL, juce::Colour (0xff888888) },
             { label.JUSTIFICATION, SheetFieldHelpers::justification (juce::Justification::centred) } };
}

AttributeList ProductStyles::createNotificationButtonBackground() const
{
    const auto& back = BackgroundElementAttributes::get();
    const AttributeList base{ { back.CORNERS, Corners{} }, { back.NORMAL, juce::Colour() } };
    return { base, createDarkButtonBackground() };
}

AttributeList ProductStyles::createNotificationButtonLabel() const
{
    const auto& label = LabelElementAttributes::get();
    const AttributeList base{ { label.FONT, 2 },
                              { label.BORDERS, juce::BorderSize<float> (1.0f, 5.0f, 1.0f, 5.0f) },
                              { label.JUSTIFICATION,
                                SheetFieldHelpers::justification (juce::Justification::centredLeft) },
                              { label.NORMAL, SheetHelpers::whiteAt (0xb2) },
                              { label.OVER, juce::Colours::white },
                              { label.DOWN, juce::Colours::white } };
    return { base,
             AttributeList{ { label.NORMAL, m_colours.accentText },
                            { label.OVER, m_colours.accentTextOver },
                            { label.DOWN, m_colours.accentTextDown } } };
}

AttributeList ProductStyles::createNotificationButtonIcon() const
{
    const auto& svg = SvgElementAttributes::get();
    return { { svg.NORMAL, m_colours.accentText },
             { svg.OVER, m_colours.accentTextOver },
             { svg.DOWN, m_colours.accentTextDown } };
}

AttributeList ProductStyles::createRoundedPanel() const
{
    const auto& box = BoxAttributes::get();
    return { { box.BACK, juce::Colour (0xff29292c) }, { box.CORNERS, Corners{} } };
}

AttributeList ProductStyles::createSmallCaption() const
{
    const auto& label = LabelElementAttributes::get();
    return { { label.FONT, 1 },
             { label.BORDERS, juce::BorderSize<float> (1.0f, 7.0f, 26.0f, 7.0f) },
             { label.JUSTIFICATION, SheetFieldHelpers::justification (juce::Justification::bottomLeft) },
             { label.NORMAL, juce::Colour (0xff969696) } };
}

AttributeList ProductStyles::createCornerIcon() const
{
    const auto& svg = SvgElementAttributes::get();
    const auto white = juce::Colours::white;
    return { { svg.NORMAL, juce::Colour (0x00ffffff) },
             { svg.OVER, white },
             { svg.DOWN, white },
             { svg.ON, white },
             { svg.ON_OVER, white },
             { svg.ON_DOWN, white },
             { svg.BORDERS, juce::BorderSize<float> (0.0f, 0.0f, 2.0f, 0.0f) },
             { svg.JUSTIFICATION, SheetFieldHelpers::justification (juce::Justification::bottomRight) } };
}

AttributeList ProductStyles::createListItemLabel() const
{
    const auto& label = LabelElementAttributes::get();
    return { { label.FONT, 4 },
             { label.BORDERS, juce::BorderSize<float> (20.0f, 7.0f, 5.0f, 2.0f) },
             { label.JUSTIFICATION, SheetFieldHelpers::justification (juce::Justification::centredLeft) },
             { label.NORMAL, juce::Colours::white },
             { label.ON, getAccentColour() },
             { label.DISABLED, juce::Colour (0xff969696) } };
}

AttributeList ProductStyles::createListItemBackground() const
{
    const auto& back = BackgroundElementAttributes::get();
    return { { back.NORMAL, juce::Colour() },
             { back.OVER, SheetHelpers::whiteAt (0x12) },
             { back.DOWN, SheetHelpers::whiteAt (0x21) },
             { back.ON, juce::Colour() },
             { back.ON_OVER, SheetHelpers::whiteAt (0x12) },
             { back.ON_DOWN, SheetHelpers::whiteAt (0x21) },
             { back.DISABLED, juce::Colour (0xff29292c) },
             { back.CORNERS, Corners{} } };
}

AttributeList ProductStyles::createLinkLabel() const
{
    const auto& label = LabelElementAttributes::get();
    return { { label.FONT, OptionalFont (juce::Font ("Verdana", 14.0f, juce::Font::underlined)) },
             { label.NORMAL, getSoftAccentColour() },
             { label.OVER, getStrongAccentColour() } };
}

AttributeList ProductStyles::createGreyButtonBackground() const
{
    const auto& back = BackgroundElementAttributes::get();
    const auto grey = juce::Colours::darkgrey;
    return { { back.NORMAL, grey.withMultipliedBrightness (0.7f) },
             { back.OVER, grey.withMultipliedBrightness (0.5f) },
             { back.DOWN, grey.withMultipliedBrightness (0.5f) },
             { back.ON, back.NORMAL },
             { back.ON_OVER, back.OVER },
             { back.ON_DOWN, back.DOWN },
             { back.DISABLED, grey.withMultipliedBrightness (1.2f) } };
}

AttributeList ProductStyles::createLightGreyLabel() const
{
    const auto& label = LabelElementAttributes::get();
    return { { label.FONT, OptionalFont (juce::Font ("Verdana", 14.0f, juce::Font::plain)) },
             { label.NORMAL, juce::Colours::lightgrey } };
}

AttributeList ProductStyles::createToggleLabel() const
{
    const auto& label = LabelElementAttributes::get();
    return { { label.FONT, OptionalFont (juce::Font ("Verdana", 14.0f, juce::Font::plain)) },
             { label.NORMAL, juce::Colours::lightgrey },
             { label.ON, juce::Colours::aqua } };
}

AttributeList ProductStyles::createSyncButtonBackground() const
{
    return createRoundedButtonBackground();
}

AttributeList ProductStyles::createPresetChooser() const
{
    return { { BoxAttributes::get().BACK, juce::Colour (0x00ffffff) } };
}

AttributeList ProductStyles::createPresetChooserButtonBackground() const
{
    const auto& back = BackgroundElementAttributes::get();
    const auto& c = m_colours;
    return { { back.NORMAL, c.chooserButtonBack },          { back.OVER, c.chooserButtonBackOver },
             { back.DOWN, c.chooserButtonBackDown },        { back.ON, c.chooserButtonBack },
             { back.ON_OVER, c.chooserButtonBackOver },     { back.ON_DOWN, c.chooserButtonBackDown },
             { back.DISABLED, c.chooserButtonBackDisabled } };
}

AttributeList ProductStyles::createPresetChooserButtonLabel() const
{
    const auto& label = LabelElementAttributes::get();
    return { createOnColouredLabel (juce::Colours::white),
             AttributeList{
                 { label.FONT, 2 },
                 { label.BORDERS, juce::BorderSize<float> (0.0f, 3.0f, 0.0f, 3.0f) },
                 { label.JUSTIFICATION, SheetFieldHelpers::justification (juce::Justification::centredLeft) } } };
}

AttributeList ProductStyles::createPresetChooserLikeIcon() const
{
    const auto& svg = SvgElementAttributes::get();
    const auto& c = m_colours;
    return { { svg.NORMAL, c.greyButton },         { svg.OVER, c.greyButtonOver },
             { svg.DOWN, c.greyButtonDown },       { svg.ON, c.redButton },
             { svg.ON_OVER, c.redButtonOver },     { svg.ON_DOWN, c.redButtonDown },
             { svg.DISABLED, c.redButtonDisabled } };
}

AttributeList ProductStyles::createPresetChooserArrowBackground() const
{
    return createPresetChooserButtonBackground();
}

AttributeList ProductStyles::createSearchResetButtonBackground() const
{
    const auto& back = BackgroundElementAttributes::get();
    return { { back.CORNERS, Corners{ 2.0f, true, true, true, true } },
             { back.NORMAL, juce::Colour() },
             { back.OVER, m_colours.dangerOver },
             { back.DOWN, m_colours.dangerDown } };
}
