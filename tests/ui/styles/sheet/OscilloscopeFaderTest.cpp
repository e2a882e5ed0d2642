#include "SheetTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
/** A view with some number of layers that counts the change notifications. */
struct FakeLayers : public OscilloscopeLayers
{
    explicit FakeLayers (int count)
        : lists (static_cast<size_t> (count))
    {
    }

    int getNumLayers() const override { return (int) lists.size(); }
    AttributeList& getLayerStyle (int layer) override { return lists[(size_t) layer]; }
    void layerAttributesChanged (int) override { ++changes; }

    juce::Colour layerColour (int layer) const
    {
        const auto* value = lists[(size_t) layer].get (LayerAttributes::get().COLOUR);
        return value != nullptr ? value->colour : juce::Colour (0x01020304);
    }

    std::vector<AttributeList> lists;
    int changes = 0;
};
} // namespace

TEST (OscilloscopeFader, FadeAmountsSetTheLayerColours)
{
    const ProductStyles styles{ std::make_unique<Colours> (Colours::Default{}) };
    const auto fader = styles.createOscFader (NoFlexerId, Defs::Band::mid);
    const auto m = juce::Colour (0xffec7811);
    const auto white = juce::Colours::white;
    const auto c4 = m.overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 0x4c)).withAlpha ((juce::uint8) 0x80);
    const auto c7 = juce::Colour (0xff0f0f12)
                        .overlaidWith (white.withAlpha ((juce::uint8) 0x14))
                        .overlaidWith (m.withAlpha ((juce::uint8) 0x38))
                        .withAlpha ((juce::uint8) 0x80);

    FakeLayers view{ 5 };
    fader (&view, 0.0f, 0.0f);
    EXPECT_EQ (view.layerColour (0).getARGB(), 0x14ffffffu);
    EXPECT_EQ (view.layerColour (1), c7);
    EXPECT_EQ (view.layerColour (2), c4);
    EXPECT_EQ (view.layerColour (3).getARGB(), 0x14ffffffu);
    EXPECT_EQ (view.layerColour (4), m);
    EXPECT_EQ (colourIn (view.lists[4], LayerAttributes::get().THRESHOLD_COLOUR).getARGB(), 0x00ffffffu);
    EXPECT_EQ (view.changes, 6);

    fader (&view, 0.0f, 1.0f);
    EXPECT_EQ (view.layerColour (1), juce::Colour());
    EXPECT_EQ (view.layerColour (2), juce::Colour());
    EXPECT_EQ (view.layerColour (0).getARGB(), 0x27ffffffu);
    EXPECT_EQ (colourIn (view.lists[4], LayerAttributes::get().THRESHOLD_COLOUR).getARGB(), 0x99ffffffu);

    const auto textFader = styles.createOscFader (NoFlexerId, Defs::Band::low);
    textFader (&view, 0.0f, 0.0f);
    EXPECT_EQ (view.layerColour (4), styles.getColours().text);
}

TEST (OscilloscopeFader, MissingLayersAreSkipped)
{
    const ProductStyles styles{ std::make_unique<Colours> (Colours::Default{}) };
    FakeLayers small{ 3 };
    styles.createOscFader (FilterFlexerId, Defs::Band::high) (&small, 0.5f, 0.5f);
    EXPECT_EQ (small.changes, 3);
    styles.createOscFader (FilterFlexerId, Defs::Band::high) (nullptr, 0.5f, 0.5f);
}

TEST (OscilloscopeFader, SettersRetypeAndInsert)
{
    const auto& layer = LayerAttributes::get();
    AttributeList list;
    list.findOrInsert (layer.COLOUR.key()).assignColour (juce::Colour (0xff123456));
    setLayerColourAttribute (list, layer.COLOUR, juce::Colour (0xff00ff00));
    ASSERT_NE (list.get (layer.COLOUR), nullptr);
    EXPECT_EQ (list.get (layer.COLOUR)->colour, juce::Colour (0xff00ff00));

    list.findOrInsert (layer.FROZEN_COLOUR.key()).assignLayerColour ({ juce::Colour (0xff000000), std::pair (3, 4) });
    setLayerColourAttribute (list, layer.FROZEN_COLOUR, juce::Colour (0xffffffff));
    EXPECT_FALSE (list.get (layer.FROZEN_COLOUR)->blend.has_value());

    setColourAttribute (list, layer.THRESHOLD_COLOUR, juce::Colour (0x80ffffff));
    EXPECT_EQ (*list.get (layer.THRESHOLD_COLOUR), juce::Colour (0x80ffffff));
}
