#pragma once

#include "core/JuceHeaders.h"

#include <unordered_map>

class UiCache;
struct BinaryObject;

/** A recolourable copy of an embedded SVG drawing. Its replaceable colours (solid fills, gradient stops and solid
    strokes of every shape) are collected when it is made; palette colours set by index replace them through the
    drawing's colour space, always starting from the drawing's own colours. Message thread.
*/
class Svg : public juce::DrawableComposite
{
public:
    /** How a drawing's colours map to palette indices and how a palette colour replaces a source colour. */
    class IndexedColourSpace
    {
    public:
        virtual ~IndexedColourSpace() = default;
        virtual int getColourIndex (juce::Colour source) const = 0;
        virtual int getNumColours() const = 0;
        virtual juce::Colour combine (juce::Colour source, juce::Colour paletteColour) const = 0;

        /** Keeps every colour. */
        static const IndexedColourSpace& EMPTY();
        /** Every colour becomes the palette colour of index 0. */
        static const IndexedColourSpace& SINGLE();
        /** As SINGLE, with the alphas of source and palette colour multiplied. */
        static const IndexedColourSpace& SINGLE_JOIN_ALPHA();
        /** Eight groups by the code (blue & 1) | (green & 2) | (red & 4). */
        static const IndexedColourSpace& EIGHT();
        /** As EIGHT, with joined alpha. */
        static const IndexedColourSpace& EIGHT_JOIN_ALPHA();

        /** The space that a resource's file name selects by its suffix before ".svg": "1", "1a", "8", "8a" or none. */
        static const IndexedColourSpace& forFileName (const juce::String& fileName);

        /** The alpha-joined palette colour: alpha = round (255 * (ap / 255) * (as / 255)), clamped. */
        static juce::Colour joinAlpha (juce::Colour source, juce::Colour paletteColour);
    };

    /** A new Svg from the cache's parsed copy of the resource, in SINGLE_JOIN_ALPHA; a colour other than transparent
        black becomes the palette colour of index 0. */
    static std::unique_ptr<Svg> create (UiCache& cache, const BinaryObject& resource, const juce::Colour& colour);

    Svg (const Svg& other);
    ~Svg() override;

    /** Records the palette colour of an index and recolours the colours of that index (every colour in spaces with
        at most one index). */
    void setIndexedColour (int index, const juce::Colour& colour);

    /** Switches the colour space; the grouping of colours by index is rebuilt on the next recolouring. */
    void setColourSpace (const IndexedColourSpace& space);

    const IndexedColourSpace& getColourSpace() const noexcept { return *m_colourSpace; }
    const std::unordered_map<int, juce::Colour>& getIndexedColours() const noexcept { return m_indexedColours; }
    /** The drawing's bounds, rounded to whole pixels. */
    juce::Rectangle<int> getContentBounds() const noexcept { return m_contentBounds; }
    bool isMarkedOpaque() const noexcept { return m_markedOpaque; }
    /** The number of replaceable colours of the drawing. */
    size_t getNumColourTargets() const noexcept { return m_targets.size(); }

    /** A copy that keeps the recorded colours, the colour space and the opaque mark. */
    std::unique_ptr<juce::Drawable> createCopy() const override;

private:
    struct ColourTarget
    {
        juce::Colour source;
        int stopIndex = -1;
        juce::DrawableShape* shape = nullptr;
        bool stroke = false;
    };

    Svg (const juce::DrawableComposite& drawing, juce::Rectangle<int> bounds, bool markedOpaque);

    void collectColourTargets();
    void collectColourTargets (juce::Component& component);
    static void write (const ColourTarget& target, juce::Colour colour);

    juce::Rectangle<int> m_contentBounds;
    std::unordered_map<int, juce::Colour> m_indexedColours;
    const IndexedColourSpace* m_colourSpace = &IndexedColourSpace::SINGLE_JOIN_ALPHA();
    std::vector<ColourTarget> m_targets;
    std::unique_ptr<std::vector<std::vector<size_t>>> m_indexLists;
    bool m_markedOpaque = false;
};
