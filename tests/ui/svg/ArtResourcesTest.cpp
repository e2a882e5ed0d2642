#include "support/ui/KitTestEditor.h"
#include "support/ui/TextResource.h"

#include "model/FlexerCatalogue.h"
#include "ui/kit/ImagePanel.h"
#include "ui/lookandfeel/UiResources.h"
#include "ui/svg/UiCache.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
struct ArtRecordOfTest
{
    const char* identifier;
    const BinaryObject* resource;
};

const std::vector<ArtRecordOfTest>& artRecords()
{
#define KESTRELON_ART_TEST_RECORD(record) ArtRecordOfTest{ #record, &Resources::record },
    static const std::vector<ArtRecordOfTest> records{ KESTRELON_ART_RESOURCES (KESTRELON_ART_TEST_RECORD) };
#undef KESTRELON_ART_TEST_RECORD
    return records;
}

bool isArtDrawing (const BinaryObject& resource)
{
    return resource.name.endsWith (".svg");
}

juce::Image drawArt (const Svg& svg, juce::Rectangle<int> bounds)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, bounds.getWidth()), juce::jmax (1, bounds.getHeight()), true);
    juce::Graphics g (image);
    svg.draw (g, 1.0f);
    return image;
}

int countVisiblePixels (const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    return count;
}
} // namespace

TEST (ArtResources, EveryRecordIsEmbeddedUnderItsFileNameAndFoundByIt)
{
    std::set<juce::String> names;
    std::map<const Svg::IndexedColourSpace*, int> drawingsBySpace;
    int bitmaps = 0;
    for (const auto& [identifier, resource] : artRecords())
    {
        SCOPED_TRACE (identifier);
        EXPECT_EQ (resource->name.replaceCharacter ('.', '_'), identifier);
        EXPECT_GT (resource->size, 0);
        EXPECT_EQ (&UiResources::find (resource->name), resource) << "the name finds the record itself";
        names.insert (resource->name);
        if (isArtDrawing (*resource))
            ++drawingsBySpace[&Svg::IndexedColourSpace::forFileName (resource->name)];
        else
            bitmaps += resource->name.endsWith (".png") ? 1 : 0;
    }
    EXPECT_EQ (names.size(), 152u);
    EXPECT_EQ (bitmaps, 29);
    using Space = Svg::IndexedColourSpace;
    EXPECT_EQ (drawingsBySpace[&Space::SINGLE_JOIN_ALPHA()], 102);
    EXPECT_EQ (drawingsBySpace[&Space::EIGHT_JOIN_ALPHA()], 7);
    EXPECT_EQ (drawingsBySpace[&Space::SINGLE()], 2);
    EXPECT_EQ (drawingsBySpace[&Space::EMPTY()], 12);
    EXPECT_EQ (drawingsBySpace[&Space::EIGHT()], 0);

    EXPECT_EQ (&UiResources::menuTickSvg(), &Resources::menu_tick_svg);
    EXPECT_EQ (UiResources::find ("no_such_picture.svg").size, 0);
}

TEST (ArtResources, EveryModuleRecordHoldsItsSmallAndBigIcon)
{
    const std::pair<FlexerId, const char*> cases[] = {
        { TimeFlexerId, "time" },          { CrushFlexerId, "crush" },
        { FilterFlexerId, "filter" },      { PanFlexerId, "pan" },
        { ReverbFlexerId, "reverb" },      { VolumeFlexerId, "volume" },
        { DelayFlexerId, "reverb" },       { WidthFlexerId, "width" },
        { NoiseFlexerId, "noise" },        { DriveFlexerId, "drive" },
        { DynamicsFlexerId, "comp" },      { LiquidFlexerId, "liquid" },
        { OscilloscopeFlexerId, "scope" }, { ShiftFlexerId, "shift" },
        { LimiterFlexerId, "comp" },       { PitchFlexerId, "pitch" },
    };
    for (const auto& [id, key] : cases)
    {
        SCOPED_TRACE (key);
        const auto& config = getFlexerConfig (id);
        ASSERT_NE (config.icon, nullptr);
        ASSERT_NE (config.icon2, nullptr);
        EXPECT_EQ (config.icon->name, "flexer_icon_" + juce::String (key) + ".1a.svg");
        EXPECT_EQ (config.icon2->name, "flexer_icon_big_" + juce::String (key) + ".1a.svg");
        EXPECT_EQ (config.icon, &UiResources::find (config.icon->name)) << "the record itself, shared by the cache";
    }
}

TEST (ArtResources, EveryDrawingParsesAtItsDeclaredSizeAndDrawsSomething)
{
    UiCache cache;
    for (const auto& [identifier, resource] : artRecords())
    {
        if (! isArtDrawing (*resource))
            continue;
        SCOPED_TRACE (identifier);
        const auto text = juce::String::createStringFromData (resource->data, resource->size);
        EXPECT_TRUE (text.startsWith ("<svg")) << "an image panel tells a drawing by its first bytes";
        const auto document = juce::XmlDocument::parse (text);
        ASSERT_NE (document, nullptr);
        ASSERT_TRUE (document->hasTagName ("svg"));

        const auto& entry = cache.parseSvg (*resource);
        ASSERT_NE (entry.drawable, nullptr);
        EXPECT_EQ (
            entry.bounds,
            juce::Rectangle<int> (0, 0, document->getIntAttribute ("width"), document->getIntAttribute ("height")));
        EXPECT_FALSE (entry.title.isEmpty());
        EXPECT_EQ (entry.markedOpaque, resource->name.startsWith ("background")) << "only the screens cover all";

        auto svg = cache.getSvg (*resource);
        if (&svg->getColourSpace() != &Svg::IndexedColourSpace::EMPTY())
        {
            EXPECT_GT (svg->getNumColourTargets(), 0u) << "a recolourable drawing has colours to replace";
            svg->setIndexedColour (0, juce::Colours::white);
        }
        EXPECT_GT (countVisiblePixels (drawArt (*svg, entry.bounds)), 0);
    }
    EXPECT_EQ (cache.getNumParsedSvgs(), 123u);
}

TEST (ArtResources, EveryPictureDecodesAtTwiceItsDisplaySize)
{
    KitTestEditor editor;
    for (const auto& [identifier, resource] : artRecords())
    {
        if (isArtDrawing (*resource))
            continue;
        SCOPED_TRACE (identifier);
        const auto image = juce::ImageFileFormat::loadFrom (resource->data, (size_t) resource->size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth() % 2, 0);
        EXPECT_EQ (image.getHeight() % 2, 0);
        // A large picture fills the browser's 432 x 110 header at half its pixel size; the neutral picture stands in
        // for both sizes.
        const auto expected = resource->name.endsWith ("_large.png") ? juce::Rectangle<int> (864, 220)
                              : resource->name == "empty.png"        ? juce::Rectangle<int> (720, 360)
                                                                     : juce::Rectangle<int> (240, 120);
        EXPECT_EQ (image.getBounds(), expected);

        ImagePanel panel (editor.provider);
        panel.setImage (*resource, true);
        EXPECT_EQ (panel.getWidth() * 2, image.getWidth());
        EXPECT_EQ (panel.getHeight() * 2, image.getHeight());
    }
}

TEST (ArtRecolouring, JoinedAlphaKeepsTheDrawingsTransparencyAndSingleIsOpaque)
{
    const juce::String halfSquare = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\">"
                                    "<rect width=\"8\" height=\"8\" fill=\"#ffffff\" fill-opacity=\"0.5\"/></svg>";
    struct Case
    {
        const char* name;
        juce::uint32 palette;
        int alpha;
    };
    const Case cases[] = {
        { "half.1a.svg", 0xff3080f0, 128 }, // the drawing's own half alpha, in the palette colour
        { "half.1a.svg", 0x803080f0, 64 },  // both alphas multiply
        { "half.1.svg", 0xff3080f0, 255 },  // the palette colour as it is
        { "half.1.svg", 0x803080f0, 128 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " " + juce::String::toHexString ((int) c.palette));
        UiCache cache;
        const TextResource art{ c.name, halfSquare };
        auto svg = cache.getSvg (art.resource);
        svg->setIndexedColour (0, juce::Colour (c.palette));
        const auto pixel = drawArt (*svg, { 8, 8 }).getPixelAt (4, 4);
        EXPECT_NEAR (pixel.getAlpha(), c.alpha, 1);
        EXPECT_NEAR (pixel.getRed(), 0x30, 2);
        EXPECT_NEAR (pixel.getGreen(), 0x80, 2);
        EXPECT_NEAR (pixel.getBlue(), 0xf0, 2);
    }

    // The product's own art: the main power ring's faint disc keeps its faintness in any palette colour.
    UiCache cache;
    auto ring = cache.getSvg (Resources::icon_main_power_shape_1a_svg);
    ring->setIndexedColour (0, juce::Colour (0xffec7811));
    const auto inside = drawArt (*ring, ring->getContentBounds()).getPixelAt (12, 12);
    EXPECT_NEAR (inside.getAlpha(), 36, 2);
    EXPECT_NEAR (inside.getRed(), 0xec, 3);
    EXPECT_NEAR (inside.getGreen(), 0x78, 3);
}

TEST (ArtRecolouring, EightColourPartsTakeThePaletteColoursOfTheirLowBits)
{
    // Eight bars whose grey colours differ only in the marking bits: blue bit 0, green bit 1, red bit 2.
    juce::String bars = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"4\">";
    for (int i = 0; i < 8; ++i)
    {
        const auto grey = juce::Colour ((juce::uint8) (0xf0 | (i & 4)),
                                        (juce::uint8) (0xf0 | (i & 2)),
                                        (juce::uint8) (0xf0 | (i & 1)),
                                        (juce::uint8) 0xff);
        bars << "<rect x=\"" << i * 4 << "\" y=\"0\" width=\"4\" height=\"4\" fill=\"#" << grey.toDisplayString (false)
             << "\"/>";
    }
    bars << "</svg>";
    const juce::Colour palette[] = { juce::Colour (0xff102030), juce::Colour (0xffff0000), juce::Colour (0xff00ff00),
                                     juce::Colour (0xff0000ff), juce::Colour (0xffffff00), juce::Colour (0xff00ffff),
                                     juce::Colour (0xffff00ff), juce::Colour (0x80804020) };
    UiCache cache;
    const TextResource art{ "bars.8a.svg", bars };
    auto svg = cache.getSvg (art.resource);
    for (int i = 0; i < 8; ++i)
        svg->setIndexedColour (i, palette[i]);
    const auto image = drawArt (*svg, { 32, 4 });
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE (i);
        const auto pixel = image.getPixelAt (i * 4 + 2, 2);
        EXPECT_EQ (pixel.getAlpha(), palette[i].getAlpha());
        // A translucent pixel is stored premultiplied: its colour comes back within a step or two.
        EXPECT_NEAR (pixel.getRed(), palette[i].getRed(), 2);
        EXPECT_NEAR (pixel.getGreen(), palette[i].getGreen(), 2);
        EXPECT_NEAR (pixel.getBlue(), palette[i].getBlue(), 2);
    }

    // The product's band handle: shade 0, body 1, grip 2, as the style sheet colours them.
    auto handle = cache.getSvg (Resources::slider_handle_8_8a_svg);
    handle->setIndexedColour (0, juce::Colours::black);
    handle->setIndexedColour (1, juce::Colour (0xffff0000));
    handle->setIndexedColour (2, juce::Colour (0xff00ff00));
    const auto picture = drawArt (*handle, handle->getContentBounds());
    const auto body = picture.getPixelAt (2, 3);
    EXPECT_EQ (body.getARGB(), 0xffff0000u);
    const auto grip = picture.getPixelAt (picture.getWidth() / 2, picture.getHeight() / 2);
    EXPECT_GT (grip.getGreen(), 150);
    EXPECT_LT (grip.getRed(), 100);
}
