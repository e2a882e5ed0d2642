#include "ui/kit/ControlLayout.h"

#include "ui/kit/CompositeControl.h"
#include "ui/kit/UiKeys.h"

void ControlLayout::setPartBounds (const ElementId& id, juce::Rectangle<int> bounds) const
{
    if (m_control != nullptr)
        if (auto* part = m_control->findPart (id))
            part->setBounds (bounds);
}

std::optional<juce::Rectangle<int>> ControlLayout::getPartBounds (const ElementId& id) const
{
    if (m_control != nullptr)
        if (auto* part = m_control->findPart (id))
            return part->getBounds();
    return {};
}

std::optional<ElementSize> ControlLayout::getPartPreferredSize (const ElementId& id) const
{
    if (m_control != nullptr)
        if (auto* part = m_control->findPart (id))
            return part->getPreferredSize();
    return {};
}

ElementSize ControlLayout::getPartPreferredSizeOr (const ElementId& id, ElementSize fallback) const
{
    return getPartPreferredSize (id).value_or (fallback);
}

juce::Rectangle<int> ControlLayout::getControlArea() const
{
    return m_control != nullptr ? m_control->getLocalBounds() : juce::Rectangle<int>();
}

//==============================================================================
LambdaControlLayout::LambdaControlLayout (LayoutFunction layout, SizeFunction size)
    : m_layout (std::move (layout))
    , m_size (std::move (size))
{
}

std::optional<ElementSize> LambdaControlLayout::getPreferredSize() const
{
    if (m_size)
        return m_size (*this);
    return m_control != nullptr ? m_control->getCombinedPartSize() : std::nullopt;
}

void LambdaControlLayout::layOut()
{
    if (m_layout)
    {
        m_layout (*this);
        return;
    }
    if (m_control == nullptr)
        return;
    for (auto* part : m_control->getParts())
        if (part->getParentComponent() == m_control)
            part->setBounds (getControlArea());
}

//==============================================================================
std::optional<ElementSize> IndexRowControlLayout::getPreferredSize() const
{
    if (m_control == nullptr || m_control->getIndexedParts().empty())
        return {};

    auto width = m_rowInsets.getLeft() + m_rowInsets.getRight() - m_gap;
    auto height = m_partInsets.getTop() + m_minimumPartHeight + m_partInsets.getBottom();
    const auto count = (int) m_control->getIndexedParts().size();
    for (int i = 0; i < count; ++i)
    {
        const auto preferred = getPartPreferredSize (i);
        int w;
        if (preferred.has_value())
        {
            w = std::max (preferred->width, m_minimumPartWidth) + m_partInsets.getLeftAndRight();
            height =
                std::max (height, std::max (preferred->height, m_minimumPartHeight) + m_partInsets.getTopAndBottom());
        }
        else
            w = m_minimumPartWidth + m_partInsets.getLeftAndRight();
        width += m_gap + w;
    }
    return ElementSize{ width, height + m_rowInsets.getTopAndBottom() };
}

void IndexRowControlLayout::layOut()
{
    if (m_control == nullptr)
        return;

    auto x = m_rowInsets.getLeft() - m_gap;
    const auto controlHeight = m_control->getHeight();
    const auto count = (int) m_control->getIndexedParts().size();
    for (int i = 0; i < count; ++i)
    {
        const auto preferred = getPartPreferredSizeOr (i, {});
        const auto w = std::max (preferred.width, m_minimumPartWidth);
        const auto h = std::max (preferred.height, m_minimumPartHeight);
        const auto available = controlHeight - m_partInsets.getTopAndBottom();
        auto y = m_rowInsets.getTop() + m_partInsets.getTop();
        if (m_justification.testFlags (juce::Justification::verticallyCentred))
            y += (available - h) / 2;
        else if (m_justification.testFlags (juce::Justification::bottom))
            y += available - h;
        setPartBounds (i, { x + m_gap + m_partInsets.getLeft(), y, w, h });
        x += m_gap + m_partInsets.getLeft() + w + m_partInsets.getRight();
    }
    setPartBounds (PartKeys::BACK, getControlArea());
}
