#pragma once

#include "ui/kit/ControlElement.h"

class StyleWrapper;
class Svg;
struct BinaryObject;

/** Applies a palette to a picture, entry by entry; an index outside the picture's colour space is ignored. */
void applySvgPalette (Svg& svg, const Palette& palette);

/** Moves a picture so that the top-left corner of its drawing sits in the area as the justification says. */
void placeSvg (Svg& svg, juce::Rectangle<int> area, juce::Justification justification);

/** An icon: one recoloured picture per control state, the one of the current state shown, placed inside the
    bordered area as the justification says. Passive unless its owner gives it a state. Message thread. */
class SvgElement : public ControlElement
{
public:
    static const ControlStateValuesProvider<AttributeType::Palette>& palettes();

    /** Seven resources in control-state order (usually the same one seven times). */
    SvgElement (const ServiceProvider& serviceProvider,
                const std::array<const BinaryObject*, controlStateCount>& resources,
                const StyleWrapper& style);
    /** The same resource for every state. */
    SvgElement (const ServiceProvider& serviceProvider, const BinaryObject& resource, const StyleWrapper& style);

    const ConfigurableClass& getConfigurableClass() const override;
    void resized() override { updateSvgPositions(); }
    std::optional<ElementSize> getPreferredSize() const override;
    void controlStateChanged() override;
    void styleChanged() override;

    void updateSvgPositions();
    Svg* getSvg (ControlState state) const { return m_svgs[(size_t) state]; }
    Svg* getVisibleSvg() const noexcept { return m_visibleSvg; }
    ElementSize getMaxSvgSize() const noexcept { return m_maxSvgSize; }

private:
    void showSvgForState (ControlState state);
    void applyPalettes();

    std::vector<Svg*> m_svgs;
    int m_visibleState = -1;
    Svg* m_visibleSvg = nullptr;
    ElementSize m_maxSvgSize;
};

/** One picture recoloured by one palette, without control states; takes no clicks. Message thread. */
class SvgBox : public ConfigurableElement
{
public:
    SvgBox (const ServiceProvider& serviceProvider, const BinaryObject& resource, const StyleWrapper& style);

    void resized() override;
    std::optional<ElementSize> getPreferredSize() const override;
    const ConfigurableClass& getConfigurableClass() const override;
    void styleChanged() override;
    virtual void updateSvgPosition();

    Svg* getSvg() const noexcept { return m_svg; }

private:
    Svg* m_svg = nullptr;
};
