#include "support/ui/TextResource.h"
#include "ui/svg/UiCache.h"

#include <gtest/gtest.h>

namespace
{
juce::String squareSvg (const juce::String& rootAttributes = {}, const juce::String& children = {})
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\" viewBox=\"0 0 10 10\" "
           + rootAttributes + ">" + children
           + "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"#102030\"/></svg>";
}

juce::Colour firstFillColour (const Svg& svg)
{
    std::function<std::optional<juce::Colour> (const juce::Component&)> find =
        [&find] (const juce::Component& component) -> std::optional<juce::Colour>
    {
        if (const auto* shape = dynamic_cast<const juce::DrawableShape*> (&component))
            if (shape->getFill().isColour())
                return shape->getFill().colour;
        for (const auto* child : component.getChildren())
            if (const auto found = find (*child))
                return found;
        return std::nullopt;
    };
    return find (svg).value_or (juce::Colour (0x12345678));
}
} // namespace

TEST (Svg, EachResourceIsParsedOnceAndEverySvgIsAnIndependentCopy)
{
    UiCache cache;
    const TextResource square{ "square.1.svg", squareSvg() };
    auto first = Svg::create (cache, square.resource, juce::Colour (0xff00ff00));
    auto second = Svg::create (cache, square.resource, juce::Colour());
    EXPECT_EQ (cache.getNumParsedSvgs(), 1u);

    EXPECT_EQ (firstFillColour (*first), juce::Colour (0xff00ff00));
    EXPECT_EQ (firstFillColour (*second), juce::Colour (0xff102030)) << "transparent black keeps the art's colours";
    EXPECT_TRUE (second->getIndexedColours().empty());

    second->setIndexedColour (0, juce::Colour (0xff0000ff));
    EXPECT_EQ (firstFillColour (*first), juce::Colour (0xff00ff00));
    EXPECT_EQ (firstFillColour (*second), juce::Colour (0xff0000ff));

    auto black = Svg::create (cache, square.resource, juce::Colour (0xff000000));
    EXPECT_EQ (black->getIndexedColours().count (0), 1u) << "opaque black is a colour, not the keep-colours value";
    EXPECT_EQ (&black->getColourSpace(), &Svg::IndexedColourSpace::SINGLE_JOIN_ALPHA());
}

TEST (Svg, OpaqueMarkAndTitleAreReadFromTheRoot)
{
    struct Case
    {
        const char* attributes;
        const char* children;
        bool opaque;
        const char* title;
    };
    const Case cases[] = {
        { "bxMarkAsOpaque=\"  yes\"", "", true, "" },      { "bxMarkAsOpaque=\"True\"", "", true, "" },
        { "bxMarkAsOpaque=\"1\"", "", true, "" },          { "bxMarkAsOpaque=\"no\"", "", false, "" },
        { "bxMarkAsOpaque=\"0\"", "", false, "" },         { "bxMarkAsOpaque=\"\"", "", false, "" },
        { "BXMARKASOPAQUE=\"yes\"", "", false, "" },       { "", "<TITLE>Big Icon</TITLE>", false, "Big Icon" },
        { "", "<g><title>nested</title></g>", false, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.attributes) + c.children);
        UiCache cache;
        const TextResource resource{ "case.svg", squareSvg (c.attributes, c.children) };
        const auto& entry = cache.parseSvg (resource.resource);
        EXPECT_EQ (entry.markedOpaque, c.opaque);
        EXPECT_EQ (entry.title, c.title);
        EXPECT_EQ (Svg::create (cache, resource.resource, juce::Colour())->isMarkedOpaque(), c.opaque);
    }
}

TEST (Svg, BoundsAreTheRoundedBoundingBox)
{
    UiCache cache;
    const TextResource resource{
        "offset.svg",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0.5 0 10 4\" width=\"10\" height=\"4\">"
        "<rect x=\"0.5\" y=\"0\" width=\"10\" height=\"4\" fill=\"#ffffffff\"/></svg>"
    };
    const auto& entry = cache.parseSvg (resource.resource);
    const auto box = entry.drawable->getBoundingBox();
    EXPECT_FLOAT_EQ (box.topLeft.x, 0.5f);
    EXPECT_EQ (entry.bounds, juce::Rectangle<int> (0, 0, 10, 4));
    EXPECT_EQ (Svg::create (cache, resource.resource, juce::Colour())->getContentBounds(), entry.bounds);
}

TEST (Svg, MalformedOrEmptyDocumentsGiveAnEmptyDrawing)
{
    for (const auto* text : { "", "not xml at all", "<html><body/></html>" })
    {
        SCOPED_TRACE (text);
        UiCache cache;
        const TextResource resource{ "broken.1.svg", text };
        const auto& entry = cache.parseSvg (resource.resource);
        ASSERT_NE (entry.drawable, nullptr);
        EXPECT_TRUE (entry.bounds.isEmpty());
        auto svg = Svg::create (cache, resource.resource, juce::Colour (0xffff0000));
        ASSERT_NE (svg, nullptr);
        EXPECT_EQ (svg->getNumColourTargets(), 0u);
        juce::Image image (juce::Image::ARGB, 8, 8, true);
        juce::Graphics g (image);
        svg->draw (g, 1.0f);
    }
}

TEST (Svg, FileNameSuffixSelectsTheColourSpace)
{
    using Space = Svg::IndexedColourSpace;
    const std::pair<const char*, const Space*> cases[] = {
        { "flexer_icon_volume.1a.svg", &Space::SINGLE_JOIN_ALPHA() },
        { "grid.8.svg", &Space::EIGHT() },
        { "grid.8a.svg", &Space::EIGHT_JOIN_ALPHA() },
        { "logo.svg", &Space::EMPTY() },
        { "icon.1A.svg", &Space::SINGLE_JOIN_ALPHA() },
        { "1.svg", &Space::SINGLE() },
        { "icon.1.SVG", &Space::SINGLE() },
        { "picture.1.png", &Space::EMPTY() },
        { "icon.2.svg", &Space::EMPTY() },
    };
    for (const auto& [name, space] : cases)
        EXPECT_EQ (&Space::forFileName (name), space) << name;
}

TEST (Svg, ColourSpacesMapAndJoinAlpha)
{
    using Space = Svg::IndexedColourSpace;
    const auto palette = juce::Colour (0x80ff0000);
    EXPECT_EQ (Space::EMPTY().combine (juce::Colour (0xff123456), palette), juce::Colour (0xff123456));
    EXPECT_EQ (Space::SINGLE().combine (juce::Colour (0x40123456), palette), palette);
    EXPECT_EQ (Space::SINGLE_JOIN_ALPHA().combine (juce::Colour (0x80123456), palette).getARGB(), 0x40ff0000u);
    EXPECT_EQ (Space::SINGLE_JOIN_ALPHA().combine (juce::Colour (0x00123456), palette).getAlpha(), 0);
    EXPECT_EQ (Space::EIGHT().getColourIndex (juce::Colour (0xff040201)), 7);
    EXPECT_EQ (Space::EIGHT().getColourIndex (juce::Colour (0xfffbfdfe)), 0);
    EXPECT_EQ (Space::EIGHT().getColourIndex (juce::Colour (0xff000200)), 2);
}

TEST (Svg, EightColourArtIsRecolouredPerGroupFromItsOwnColours)
{
    UiCache cache;
    const TextResource resource{ "two.8a.svg",
                                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"2\">"
                                 "<rect x=\"0\" y=\"0\" width=\"2\" height=\"2\" fill=\"#000000\"/>"
                                 "<rect x=\"2\" y=\"0\" width=\"2\" height=\"2\" fill=\"#000001\" "
                                 "fill-opacity=\"0.5\"/></svg>" };
    auto svg = cache.getSvg (resource.resource);
    EXPECT_EQ (&svg->getColourSpace(), &Svg::IndexedColourSpace::EIGHT_JOIN_ALPHA());
    svg->setIndexedColour (1, juce::Colour (0xff00ff00));
    svg->setIndexedColour (1, juce::Colour (0xff00ff00));

    juce::Image image (juce::Image::ARGB, 4, 2, true);
    {
        juce::Graphics g (image);
        svg->draw (g, 1.0f);
    }
    EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xff000000u) << "group 0 keeps its colour";
    const auto right = image.getPixelAt (3, 1);
    EXPECT_NEAR (right.getAlpha(), 0x80, 1) << "alpha joins once, never compounds";
    EXPECT_GE (right.getGreen(), 250);
    EXPECT_EQ (right.getRed(), 0);
}
