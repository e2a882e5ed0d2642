#include "ui/styles/OscilloscopeFader.h"

#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/StyleConstants.h"

void setColourAttribute (AttributeList& list,
                         const TypedAttributeId<AttributeType::Colour>& attribute,
                         juce::Colour colour)
{
    list.findOrInsert (attribute.getKey()).assignColour (colour);
}

void setLayerColourAttribute (AttributeList& list,
                              const TypedAttributeId<AttributeType::LayerColour>& attribute,
                              juce::Colour colour)
{
    list.findOrInsert (attribute.getKey()).assignLayerColour ({ colour, std::nullopt });
}

OscilloscopeFader ProductStyles::createOscFader (FlexerId id, Defs::Band band) const
{
    const auto m = getModuleBandColour (id, band);
    const auto white = juce::Colour (0xffffffff);
    const auto black = juce::Colour (0xff000000);
    const auto background = juce::Colour (StyleConstants::wavePanelShadeArgb);
    const auto at = [] (juce::Colour colour, int alpha) { return colour.withAlpha ((juce::uint8) alpha); };

    const auto c1 = at (white, 0x14);
    const auto c2 = at (white, 0x1f);
    const auto c3 = at (white, 0x27);
    const auto c4 = at (m.overlaidWith (at (black, 0x4c)), 0x80);
    const auto c5 = c4;
    const auto c6 = juce::Colour();
    const auto c7 = at (background.overlaidWith (at (white, 0x14)).overlaidWith (at (m, 0x38)), 0x80);
    const auto c8 = background.overlaidWith (at (white, 0x1f)).overlaidWith (at (m, 0x80)).withMultipliedAlpha (0.5f);
    const auto c9 = juce::Colour();
    const auto c10 = m;

    return [=] (OscilloscopeLayers* view, float a, float b)
    {
        if (view == nullptr)
            return;

        const auto fill = c1.interpolatedWith (c2, a).interpolatedWith (c3, b);
        const auto shade = c4.interpolatedWith (c5, a).interpolatedWith (c6, b);
        const auto tint = c7.interpolatedWith (c8, a).interpolatedWith (c9, b);
        const juce::Colour layerColours[] = { fill, tint, shade, fill, c10 };

        const auto& layer = LayerAttributes::get();
        for (int i = 0; i < 5; ++i)
        {
            if (i >= view->getNumLayers())
                continue;
            setLayerColourAttribute (view->getLayerStyle (i), layer.COLOUR, layerColours[i]);
            view->layerAttributesChanged (i);
        }

        if (view->getNumLayers() > 4)
        {
            const auto t = b * 0.6f;
            const auto alpha = t <= 0.0f ? 0 : (t >= 1.0f ? 255 : juce::roundToInt (t * 255.0f));
            setColourAttribute (view->getLayerStyle (4), layer.THRESHOLD_COLOUR, at (white, alpha));
            view->layerAttributesChanged (4);
        }
    };
}
