#include "ui/svg/Svg.h"

#include "ui/svg/UiCache.h"

namespace SvgDetail
{
int eightColourCode (juce::Colour colour) noexcept
{
    return (colour.getBlue() & 1) | (colour.getGreen() & 2) | (colour.getRed() & 4);
}

class NoneSpace final : public Svg::IndexedColourSpace
{
public:
    int getColourIndex (juce::Colour) const override { return -1; }
    int getNumColours() const override { return 0; }
    juce::Colour combine (juce::Colour source, juce::Colour) const override { return source; }
};

class SingleSpace final : public Svg::IndexedColourSpace
{
public:
    explicit SingleSpace (bool joinAlpha)
        : m_joinAlpha (joinAlpha)
    {
    }
    int getColourIndex (juce::Colour) const override { return 0; }
    int getNumColours() const override { return 1; }
    juce::Colour combine (juce::Colour source, juce::Colour paletteColour) const override
    {
        return m_joinAlpha ? joinAlpha (source, paletteColour) : paletteColour;
    }

private:
    bool m_joinAlpha;
};

class EightSpace final : public Svg::IndexedColourSpace
{
public:
    explicit EightSpace (bool joinAlpha)
        : m_joinAlpha (joinAlpha)
    {
    }
    int getColourIndex (juce::Colour source) const override { return eightColourCode (source); }
    int getNumColours() const override { return 8; }
    juce::Colour combine (juce::Colour source, juce::Colour paletteColour) const override
    {
        return m_joinAlpha ? joinAlpha (source, paletteColour) : paletteColour;
    }

private:
    bool m_joinAlpha;
};
} // namespace SvgDetail

const Svg::IndexedColourSpace& Svg::IndexedColourSpace::EMPTY()
{
    static const SvgDetail::NoneSpace space;
    return space;
}

const Svg::IndexedColourSpace& Svg::IndexedColourSpace::SINGLE()
{
    static const SvgDetail::SingleSpace space{ false };
    return space;
}

const Svg::IndexedColourSpace& Svg::IndexedColourSpace::SINGLE_JOIN_ALPHA()
{
    static const SvgDetail::SingleSpace space{ true };
    return space;
}

const Svg::IndexedColourSpace& Svg::IndexedColourSpace::EIGHT()
{
    static const SvgDetail::EightSpace space{ false };
    return space;
}

const Svg::IndexedColourSpace& Svg::IndexedColourSpace::EIGHT_JOIN_ALPHA()
{
    static const SvgDetail::EightSpace space{ true };
    return space;
}

const Svg::IndexedColourSpace& Svg::IndexedColourSpace::forFileName (const juce::String& fileName)
{
    if (! fileName.endsWithIgnoreCase (".svg"))
        return EMPTY();

    const auto stem = fileName.dropLastCharacters (4);
    const auto dot = stem.lastIndexOfChar ('.');
    const auto suffix = (dot >= 0 ? stem.substring (dot + 1) : stem).toLowerCase();
    if (suffix == "1")
        return SINGLE();
    if (suffix == "1a")
        return SINGLE_JOIN_ALPHA();
    if (suffix == "8")
        return EIGHT();
    if (suffix == "8a")
        return EIGHT_JOIN_ALPHA();
    return EMPTY();
}

juce::Colour Svg::IndexedColourSpace::joinAlpha (juce::Colour source, juce::Colour paletteColour)
{
    const float a = (paletteColour.getAlpha() / 255.0f) * (source.getAlpha() / 255.0f);
    const auto alpha = a <= 0.0f ? 0 : (a >= 1.0f ? 255 : juce::roundToInt (a * 255.0f));
    return paletteColour.withAlpha ((juce::uint8) alpha);
}

std::unique_ptr<Svg> Svg::create (UiCache& cache, const BinaryObject& resource, const juce::Colour& colour)
{
    const auto& entry = cache.parseSvg (resource);
    std::unique_ptr<Svg> svg (new Svg (*entry.drawable, entry.bounds, entry.markedOpaque));
    if (colour != juce::Colour())
        svg->setIndexedColour (0, colour);
    return svg;
}

Svg::Svg (const juce::DrawableComposite& drawing, juce::Rectangle<int> bounds, bool markedOpaque)
    : juce::DrawableComposite (drawing)
    , m_contentBounds (bounds)
    , m_markedOpaque (markedOpaque)
{
    m_indexedColours.max_load_factor (1.0f);
    collectColourTargets();
}

Svg::Svg (const Svg& other)
    : juce::DrawableComposite (other)
    , m_contentBounds (other.m_contentBounds)
    , m_indexedColours (other.m_indexedColours)
    , m_colourSpace (other.m_colourSpace)
    , m_markedOpaque (other.m_markedOpaque)
{
    // The copied shapes carry the current colours; the art's own colours are the other Svg's sources.
    collectColourTargets();
    for (size_t i = 0; i < m_targets.size() && i < other.m_targets.size(); ++i)
        m_targets[i].source = other.m_targets[i].source;
}

Svg::~Svg() = default;

std::unique_ptr<juce::Drawable> Svg::createCopy() const
{
    return std::make_unique<Svg> (*this);
}

void Svg::setColourSpace (const IndexedColourSpace& space)
{
    if (m_colourSpace == &space)
        return;
    m_colourSpace = &space;
    m_indexLists.reset();
}

void Svg::setIndexedColour (int index, const juce::Colour& colour)
{
    m_indexedColours[index] = colour;

    if (m_colourSpace->getNumColours() <= 1)
    {
        for (const auto& target : m_targets)
            write (target, m_colourSpace->combine (target.source, colour));
        return;
    }

    if (m_indexLists == nullptr)
    {
        m_indexLists =
            std::make_unique<std::vector<std::vector<size_t>>> (static_cast<size_t> (m_colourSpace->getNumColours()));
        for (size_t i = 0; i < m_targets.size(); ++i)
        {
            const auto code = m_colourSpace->getColourIndex (m_targets[i].source);
            if (code >= 0 && code < (int) m_indexLists->size())
                (*m_indexLists)[(size_t) code].push_back (i);
        }
    }

    if (index < 0 || index >= (int) m_indexLists->size())
        return;
    for (const auto i : (*m_indexLists)[(size_t) index])
        write (m_targets[i], m_colourSpace->combine (m_targets[i].source, colour));
}

void Svg::collectColourTargets()
{
    m_targets.clear();
    m_indexLists.reset();
    for (auto* child : getChildren())
        collectColourTargets (*child);
}

void Svg::collectColourTargets (juce::Component& component)
{
    if (auto* shape = dynamic_cast<juce::DrawableShape*> (&component))
    {
        const auto& fill = shape->getFill();
        if (fill.isGradient())
        {
            for (int stop = 0; stop < fill.gradient->getNumColours(); ++stop)
                m_targets.push_back ({ fill.gradient->getColour (stop), stop, shape, false });
        }
        else if (fill.isColour())
        {
            m_targets.push_back ({ fill.colour, -1, shape, false });
        }

        const auto& strokeFill = shape->getStrokeFill();
        if (strokeFill.isColour())
            m_targets.push_back ({ strokeFill.colour, -1, shape, true });
    }

    for (auto* child : component.getChildren())
        collectColourTargets (*child);
}

void Svg::write (const ColourTarget& target, juce::Colour colour)
{
    auto fill = target.stroke ? target.shape->getStrokeFill() : target.shape->getFill();
    if (target.stopIndex < 0)
    {
        fill.setColour (colour);
    }
    else
    {
        if (! fill.isGradient() || target.stopIndex >= fill.gradient->getNumColours())
            return;
        fill.gradient->setColour (target.stopIndex, colour);
    }

    if (target.stroke)
        target.shape->setStrokeFill (fill);
    else
        target.shape->setFill (fill);
}
