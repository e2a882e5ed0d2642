#pragma once

#include "ui/styles/AttributeList.h"

/** What an oscilloscope fader recolours: the style lists of a view's drawn traces. The oscilloscope view gives
    access to the selected list of each of its layers and repaints when told. Message thread.
*/
class OscilloscopeLayers
{
public:
    virtual ~OscilloscopeLayers() = default;

    virtual int getNumLayers() const = 0;
    /** The selected style list of a layer 0 .. getNumLayers() - 1. */
    virtual AttributeList& getLayerStyle (int layer) = 0;
    /** Called after a layer's list was changed. */
    virtual void layerAttributesChanged (int layer) = 0;
};

/** Recolours the layers of the oscilloscope view of a module band's envelope follower from two fade amounts in
    0..1; built by ProductStyles::createOscFader. Layers the view does not have are skipped. */
using OscilloscopeFader = std::function<void (OscilloscopeLayers*, float, float)>;

/** Makes the colour attribute's value in `list` the colour (inserting the key when absent). */
void setColourAttribute (AttributeList& list,
                         const TypedAttributeId<AttributeType::Colour>& attribute,
                         juce::Colour colour);

/** Makes the layer-colour attribute's value in `list` {colour, no blend pair} (inserting the key when absent). */
void setLayerColourAttribute (AttributeList& list,
                              const TypedAttributeId<AttributeType::LayerColour>& attribute,
                              juce::Colour colour);
