#include "support/ui/KitTestEditor.h"

#include "resources/BinaryObject.h"
#include "ui/kit/ClickControl.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/SvgElement.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/svg/Svg.h"

#include <gtest/gtest.h>

namespace
{
const char svgElementTestSquare[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\" viewBox=\"0 0 10 10\">"
    "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"#ff0000\"/></svg>";
const BinaryObject svgElementTestIcon{ "svg-element-test.1.svg",
                                       svgElementTestSquare,
                                       (int) sizeof (svgElementTestSquare) - 1 };

/** The colour the drawing's square is filled with now. */
juce::Colour colourOf (const Svg& svg)
{
    std::function<const juce::DrawableShape*(const juce::Component&)> findShape = [&] (const juce::Component& c)
    {
        if (const auto* shape = dynamic_cast<const juce::DrawableShape*> (&c))
            return shape;
        for (const auto* child : c.getChildren())
            if (const auto* shape = findShape (*child))
                return shape;
        return static_cast<const juce::DrawableShape*> (nullptr);
    };
    const auto* shape = findShape (svg);
    return shape != nullptr ? shape->getFill().colour : juce::Colour();
}
} // namespace

TEST (SvgElement, EveryStateTakesThePaletteOfItsChain)
{
    KitTestEditor editor;
    const auto& a = SvgElementAttributes::get();
    AttributeList style;
    style.set (a.NORMAL, Palette{ { 0, juce::Colours::white } });
    style.set (a.ON, Palette{ { 0, juce::Colours::orange } });
    // Under a single colour every entry recolours the whole drawing in turn: the last one wins.
    style.set (a.DOWN, Palette{ { 0, juce::Colours::grey }, { 5, juce::Colours::pink } });
    SvgElement icon (editor.provider, svgElementTestIcon, {});
    icon.applyStyle ({ style });

    struct PaletteCase
    {
        ControlState state;
        juce::Colour expected;
    };
    const PaletteCase cases[] = {
        { ControlState::NORMAL, juce::Colours::white },   { ControlState::OVER, juce::Colours::white },
        { ControlState::DOWN, juce::Colours::pink },      { ControlState::ON, juce::Colours::orange },
        { ControlState::ON_OVER, juce::Colours::orange }, { ControlState::ON_DOWN, juce::Colours::orange },
        { ControlState::DISABLED, juce::Colours::white },
    };
    for (const auto& c : cases)
        EXPECT_EQ (colourOf (*icon.getSvg (c.state)), c.expected) << getControlStateName (c.state);
}

TEST (SvgElement, FollowsItsOwnersStateAndPlacesTheDrawing)
{
    KitTestEditor editor;
    ClickControl control (editor.provider);
    AttributeList style;
    style.set (SvgElementAttributes::get().BORDERS, juce::BorderSize<float> (2.0f, 3.0f, 4.0f, 5.0f));
    style.set (SvgElementAttributes::get().JUSTIFICATION, juce::Justification (0));
    auto* icon = new SvgElement (editor.provider, svgElementTestIcon, {});
    icon->applyStyle ({ style });
    control.addPart (PartKeys::FRONT, icon);
    control.setSize (40, 30);
    EXPECT_EQ (icon->getPreferredSize(), (ElementSize{ 18, 16 }));

    auto image = renderComponent (*icon);
    EXPECT_EQ (image.getPixelAt (3, 2).getAlpha(), 255) << "top-left of the bordered area";
    EXPECT_EQ (image.getPixelAt (2, 1).getAlpha(), 0);

    style.set (SvgElementAttributes::get().JUSTIFICATION, juce::Justification (juce::Justification::centred));
    icon->applyStyle ({ style });
    image = renderComponent (*icon);
    EXPECT_EQ (image.getPixelAt (14, 9).getAlpha(), 255) << "centred: (3 + 11, 2 + 7)";
    EXPECT_EQ (image.getPixelAt (13, 8).getAlpha(), 0);

    EXPECT_EQ (icon->getVisibleSvg(), icon->getSvg (ControlState::NORMAL));
    MouseDriver (control).enter();
    EXPECT_EQ (icon->getVisibleSvg(), icon->getSvg (ControlState::OVER));
    EXPECT_FALSE (icon->getSvg (ControlState::NORMAL)->isVisible());
}

TEST (SvgBox, RoundsItsPreferredSizeAndTakesItsPalette)
{
    KitTestEditor editor;
    const auto& a = SvgBoxAttributes::get();
    struct SizeCase
    {
        float border;
        ElementSize expected;
    };
    for (const auto c : { SizeCase{ 0.5f, { 11, 11 } }, SizeCase{ 0.4f, { 11, 11 } }, SizeCase{ 0.2f, { 10, 10 } } })
    {
        AttributeList style;
        style.set (a.BORDERS, juce::BorderSize<float> (c.border));
        SvgBox box (editor.provider, svgElementTestIcon, {});
        box.applyStyle ({ style });
        EXPECT_EQ (box.getPreferredSize(), c.expected) << c.border;
    }

    AttributeList style;
    style.set (a.PALETTE, Palette{ { 0, juce::Colours::red }, { 1, juce::Colours::blue } });
    SvgBox box (editor.provider, svgElementTestIcon, {});
    box.applyStyle ({ style });
    EXPECT_EQ (colourOf (*box.getSvg()), juce::Colours::blue) << "under a single colour the last entry wins";
    box.setSize (30, 30);
    EXPECT_EQ (renderComponent (box).getPixelAt (10, 10).getAlpha(), 255) << "centred: (10, 10) to (20, 20)";
    EXPECT_EQ (renderComponent (box).getPixelAt (9, 9).getAlpha(), 0);
    bool self = true, children = true;
    box.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
}
