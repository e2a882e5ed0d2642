#include "ui/editor/MenuItemWithHintComponent.h"

#include "ui/lookandfeel/BxLookAndFeel.h"
#include "ui/svg/Svg.h"

MenuItemWithHintComponent::MenuItemWithHintComponent (const juce::String& label,
                                                      const juce::String& hint,
                                                      BxLookAndFeel* lookAndFeel)
    : m_label (label)
    , m_hint (hint)
    , m_lookAndFeel (lookAndFeel)
{
}

juce::LookAndFeel& MenuItemWithHintComponent::lookAndFeel() const
{
    if (m_lookAndFeel != nullptr)
        return *m_lookAndFeel;
    return getLookAndFeel();
}

BxLookAndFeel* MenuItemWithHintComponent::bxLookAndFeel() const
{
    return dynamic_cast<BxLookAndFeel*> (&lookAndFeel());
}

void MenuItemWithHintComponent::getIdealSize (int& idealWidth, int& idealHeight)
{
    auto& laf = lookAndFeel();
    int labelWidth = 0, labelHeight = 0, hintWidth = 0, hintHeight = 0;
    laf.getIdealPopupMenuItemSize (m_label, false, 1, labelWidth, labelHeight);
    laf.getIdealPopupMenuItemSize (m_hint, false, 1, hintWidth, hintHeight);
    idealWidth = std::max (labelWidth, hintWidth);
    idealHeight = idealHeight * 2 + 8;
}

MenuItemWithHintComponent::LineColours
MenuItemWithHintComponent::getLineColours (const juce::LookAndFeel& laf, bool highlighted, bool enabled, bool ticked)
{
    const auto* bx = dynamic_cast<const BxLookAndFeel*> (&laf);
    const auto colourOf = [&laf, bx] (int id)
    {
        if (bx != nullptr)
            return bx->getMenuColour (id);
        return laf.isColourSpecified (id) ? laf.findColour (id) : juce::Colours::grey;
    };

    LineColours colours;
    if (enabled)
        colours.label =
            colourOf (ticked ? (int) BxLookAndFeel::tickedTextColourId : (int) juce::PopupMenu::textColourId);
    else
        colours.label = colourOf (ticked ? (int) BxLookAndFeel::disabledTickedTextColourId
                                         : (int) BxLookAndFeel::disabledTextColourId);
    colours.hint = colourOf (BxLookAndFeel::disabledTextColourId);
    if (highlighted)
    {
        colours.label = colourOf (juce::PopupMenu::highlightedTextColourId);
        colours.hint = colours.label.withAlpha ((juce::uint8) 0x99);
    }
    return colours;
}

void MenuItemWithHintComponent::paint (juce::Graphics& g)
{
    const auto* entry = getItem();
    paintEntry (g, isItemHighlighted(), entry == nullptr || entry->isEnabled, entry != nullptr && entry->isTicked);
}

void MenuItemWithHintComponent::paintEntry (juce::Graphics& g, bool highlighted, bool enabled, bool ticked)
{
    auto& laf = lookAndFeel();
    const auto* bx = bxLookAndFeel();
    const BxLookAndFeel::MenuStyle fallbackStyle;
    const auto& style = bx != nullptr ? bx->getMenuStyle() : fallbackStyle;

    const int w = getWidth() >= 1 ? getWidth() - 1 : getWidth();
    const int h = getHeight();
    auto colours = getLineColours (laf, highlighted, enabled, ticked);

    if (highlighted)
    {
        const auto& inset = style.highlightBorder;
        g.setColour (bx != nullptr ? bx->getMenuColour (juce::PopupMenu::highlightedBackgroundColourId)
                                   : laf.findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (inset.getLeft(),
                    inset.getTop(),
                    w - inset.getLeft() - inset.getRight(),
                    h - inset.getTop() - inset.getBottom());
    }

    const auto& text = style.itemStyle.border;
    const int available = h - text.getTop() - text.getBottom() - 4;
    const int half = std::min (available, available / 2);
    const int top = text.getTop() + 2;
    const int width = w - text.getLeft() - text.getRight();

    g.setFont (style.itemStyle.font);
    g.setColour (colours.label);
    g.drawText (m_label, text.getLeft(), top, width, half, juce::Justification::centredLeft, false);
    g.setColour (colours.hint);
    g.drawText (m_hint, text.getLeft(), top + half, width, available - half, juce::Justification::centredLeft, false);

    if (ticked)
        if (auto* tick = style.tickIcons[highlighted ? 1 : 0].get())
        {
            const auto& adjust = style.tickBorder;
            const int tickHeight = juce::roundToInt (tick->getContentBounds().getHeight());
            const int y = (half / 2 + top + adjust.getTop()) - (adjust.getTop() + adjust.getBottom() + tickHeight) / 2;
            tick->draw (g, 1.0f, juce::AffineTransform::translation ((float) adjust.getLeft(), (float) y));
        }
}
