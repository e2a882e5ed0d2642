#include "ui/kit/elements/SvgElement.h"

#include "tables/SharedConstants.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/StyleWrapper.h"
#include "ui/svg/UiCache.h"

void applySvgPalette (Svg& svg, const Palette& palette)
{
    // A drawing without replaceable colours ignores palettes. Under a single colour every entry recolours the whole
    // drawing whatever its index, so the last entry wins; the eight-colour spaces take indices 0 to 7 only.
    const auto colours = svg.getColourSpace().getNumColours();
    if (colours == 0)
        return;
    for (const auto& entry : palette)
        if (colours == 1 || (entry.index >= 0 && entry.index < colours))
            svg.setIndexedColour (entry.index, entry.colour);
}

void placeSvg (Svg& svg, juce::Rectangle<int> area, juce::Justification j)
{
    const auto sw = svg.getContentBounds().getWidth();
    const auto sh = svg.getContentBounds().getHeight();
    auto x = area.getX();
    if (j.testFlags (juce::Justification::horizontallyCentred))
        x += (area.getWidth() - sw) / 2;
    else if (j.testFlags (juce::Justification::right))
        x += area.getWidth() - sw;
    auto y = area.getY();
    if (j.testFlags (juce::Justification::verticallyCentred))
        y += (area.getHeight() - sh) / 2;
    else if (j.testFlags (juce::Justification::bottom))
        y += area.getHeight() - sh;
    // The drawing's top-left corner lands at (x, y): its origin goes that far before it.
    const auto content = svg.getContentBounds().getPosition();
    svg.setOriginWithOriginalSize ({ (float) (x - content.x), (float) (y - content.y) });
}

namespace SvgElementDetail
{
juce::Rectangle<int> innerArea (const juce::Component& c, const juce::BorderSize<float>* borders)
{
    const auto b = borders != nullptr ? *borders : juce::BorderSize<float>();
    return { juce::roundToInt (b.getLeft()),
             juce::roundToInt (b.getTop()),
             juce::roundToInt ((float) c.getWidth() - (b.getLeft() + b.getRight())),
             juce::roundToInt ((float) c.getHeight() - (b.getTop() + b.getBottom())) };
}

juce::Justification justificationOr (const juce::Justification* j)
{
    return j != nullptr ? *j : juce::Justification (SharedConstants::defaultJustification);
}
} // namespace SvgElementDetail

const ControlStateValuesProvider<AttributeType::Palette>& SvgElement::palettes()
{
    static const ControlStateValuesProvider<AttributeType::Palette> provider (
        KESTRELON_STATE_COLOURS (SvgElementAttributes::get()));
    return provider;
}

SvgElement::SvgElement (const ServiceProvider& serviceProvider,
                        const std::array<const BinaryObject*, controlStateCount>& resources,
                        const StyleWrapper& style)
    : ControlElement (serviceProvider)
{
    for (const auto* resource : resources)
    {
        auto svg = resource != nullptr ? UiCache::getSvg (*resource, serviceProvider) : nullptr;
        jassert (svg != nullptr);
        auto* image = svg.release();
        m_svgs.push_back (image);
        if (image == nullptr)
            continue;
        image->setVisible (false);
        addChildComponent (image);
        m_maxSvgSize.width = std::max (m_maxSvgSize.width, image->getContentBounds().getWidth());
        m_maxSvgSize.height = std::max (m_maxSvgSize.height, image->getContentBounds().getHeight());
    }
    showSvgForState (getControlState());
    setStyle (style);
}

SvgElement::SvgElement (const ServiceProvider& serviceProvider, const BinaryObject& resource, const StyleWrapper& style)
    : SvgElement (
        serviceProvider, { &resource, &resource, &resource, &resource, &resource, &resource, &resource }, style)
{
}

const ConfigurableClass& SvgElement::getConfigurableClass() const
{
    return SvgElementAttributes::getEffectiveClass();
}

std::optional<ElementSize> SvgElement::getPreferredSize() const
{
    const auto* borders = getStyle().get (SvgElementAttributes::get().BORDERS);
    const auto b = borders != nullptr ? *borders : juce::BorderSize<float>();
    return ElementSize{ (int) ((float) m_maxSvgSize.width + b.getLeft() + b.getRight()),
                        (int) ((float) m_maxSvgSize.height + b.getTop() + b.getBottom()) };
}

void SvgElement::showSvgForState (ControlState state)
{
    auto* next = m_svgs[(size_t) juce::jlimit (0, controlStateCount - 1, (int) state)];
    if (next == m_visibleSvg || next == nullptr)
        return;
    next->setVisible (true);
    if (m_visibleSvg != nullptr)
        m_visibleSvg->setVisible (false);
    m_visibleSvg = next;
    m_visibleState = (int) state;
}

void SvgElement::controlStateChanged()
{
    showSvgForState (getControlState());
    ControlElement::controlStateChanged();
}

void SvgElement::applyPalettes()
{
    for (int s = 0; s < controlStateCount; ++s)
        if (auto* svg = m_svgs[(size_t) s])
            applySvgPalette (*svg, stateValue ((ControlState) s, palettes()));
}

void SvgElement::styleChanged()
{
    applyPalettes();
    showSvgForState (getControlState());
    updateSvgPositions();
    repaint();
}

void SvgElement::updateSvgPositions()
{
    const auto& a = SvgElementAttributes::get();
    const auto area = SvgElementDetail::innerArea (*this, getStyle().get (a.BORDERS));
    const auto j = SvgElementDetail::justificationOr (getStyle().get (a.JUSTIFICATION));
    for (auto* svg : m_svgs)
        if (svg != nullptr)
            placeSvg (*svg, area, j);
}

//==============================================================================
SvgBox::SvgBox (const ServiceProvider& serviceProvider, const BinaryObject& resource, const StyleWrapper& style)
    : ConfigurableElement (serviceProvider)
{
    auto svg = UiCache::getSvg (resource, serviceProvider);
    setInterceptsMouseClicks (false, false);
    if (svg != nullptr)
    {
        m_svg = svg.release();
        m_svg->setVisible (true);
        addAndMakeVisible (m_svg);
    }
    setStyle (style);
}

const ConfigurableClass& SvgBox::getConfigurableClass() const
{
    return SvgBoxAttributes::getEffectiveClass();
}

void SvgBox::resized()
{
    updateSvgPosition();
    repaint();
}

std::optional<ElementSize> SvgBox::getPreferredSize() const
{
    const auto* borders = getStyle().get (SvgBoxAttributes::get().BORDERS);
    const auto b = borders != nullptr ? *borders : juce::BorderSize<float>();
    const auto content = m_svg != nullptr ? m_svg->getContentBounds() : juce::Rectangle<int>();
    return ElementSize{ juce::roundToInt ((float) content.getWidth() + b.getLeft() + b.getRight()),
                        juce::roundToInt ((float) content.getHeight() + b.getTop() + b.getBottom()) };
}

void SvgBox::styleChanged()
{
    if (m_svg != nullptr)
        if (const auto* palette = getStyle().get (SvgBoxAttributes::get().PALETTE))
            applySvgPalette (*m_svg, *palette);
    updateSvgPosition();
    repaint();
}

void SvgBox::updateSvgPosition()
{
    if (m_svg == nullptr)
        return;
    const auto& a = SvgBoxAttributes::get();
    placeSvg (*m_svg,
              SvgElementDetail::innerArea (*this, getStyle().get (a.BORDERS)),
              SvgElementDetail::justificationOr (getStyle().get (a.JUSTIFICATION)));
}
