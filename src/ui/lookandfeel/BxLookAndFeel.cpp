#include "ui/lookandfeel/BxLookAndFeel.h"

#include "ui/lookandfeel/EmbeddedFonts.h"
#include "ui/lookandfeel/UiResources.h"
#include "ui/styles/StyleConstants.h"
#include "ui/svg/UiCache.h"

namespace BxLookAndFeelDetail
{
juce::Font makeFont (float height, bool bold)
{
    if (auto typeface = EmbeddedFonts::getTypeface (bold))
        return juce::Font (typeface).withHeight (height);
    return juce::Font ("Verdana", height, bold ? juce::Font::bold : juce::Font::plain);
}

/** The value setAccentColour gives a colour id (ids it does not set: transparent black). */
juce::Colour menuColourFor (int colourId, juce::Colour accent)
{
    switch (colourId)
    {
        case BxLookAndFeel::menuOutlineColourId:
            return juce::Colour (0xff575759);
        case BxLookAndFeel::separatorColourId:
            return juce::Colour (0xff333335);
        case BxLookAndFeel::menuBackgroundColourId:
            return juce::Colour (0xf2121214);
        case juce::PopupMenu::highlightedBackgroundColourId:
        case juce::PopupMenu::headerTextColourId:
            return accent;
        case BxLookAndFeel::columnHeaderTextColourId:
            return juce::Colours::white.withAlpha ((juce::uint8) 0xe6);
        case BxLookAndFeel::columnHeaderBoxColourId:
            return juce::Colour (0xff29292c);
        case BxLookAndFeel::highlightedColumnHeaderBoxColourId:
            return juce::Colour (0xff333335);
        case juce::PopupMenu::textColourId:
            return juce::Colours::white.withAlpha ((juce::uint8) 0xb2);
        case BxLookAndFeel::tickedTextColourId:
            return juce::Colours::white;
        case juce::PopupMenu::highlightedTextColourId:
            return juce::Colours::black;
        case BxLookAndFeel::disabledTextColourId:
        case BxLookAndFeel::disabledTickedTextColourId:
            return juce::Colours::white.withAlpha ((juce::uint8) 0x4c);
        default:
            return juce::Colour();
    }
}

constexpr int accentColourIds[] = {
    BxLookAndFeel::menuOutlineColourId,
    BxLookAndFeel::separatorColourId,
    BxLookAndFeel::menuBackgroundColourId,
    juce::PopupMenu::highlightedBackgroundColourId,
    juce::PopupMenu::headerTextColourId,
    BxLookAndFeel::unusedColourId,
    BxLookAndFeel::columnHeaderTextColourId,
    BxLookAndFeel::columnHeaderBoxColourId,
    BxLookAndFeel::highlightedColumnHeaderBoxColourId,
    juce::PopupMenu::textColourId,
    BxLookAndFeel::tickedTextColourId,
    juce::PopupMenu::highlightedTextColourId,
    BxLookAndFeel::disabledTextColourId,
    BxLookAndFeel::disabledTickedTextColourId,
};

/** W of an area: every item and header is drawn one pixel narrower than its area. */
juce::Rectangle<int> drawnArea (const juce::Rectangle<int>& area)
{
    return area.withWidth (area.getWidth() - juce::jmin (1, area.getWidth()));
}

bool hasActiveSubMenu (const juce::PopupMenu::Item& item)
{
    if (item.subMenu == nullptr)
        return false;
    if (item.itemID == 0)
        return true;
    juce::PopupMenu::MenuItemIterator iterator (*item.subMenu);
    while (iterator.next())
        if (! iterator.getItem().isSeparator)
            return true;
    return false;
}
} // namespace BxLookAndFeelDetail

MenuLayoutMark::MenuLayoutMark (const ServiceProvider& provider)
    : ServiceProviderCarrier (provider)
{
    provider.fillServiceDelayed<Service> (m_editor, ServiceDomain::editor, juce::Identifier ("AudioEditorBase"));
}

BxLookAndFeel::MenuStyle::MenuStyle()
    : columnHeaderStyle{ BxLookAndFeelDetail::makeFont (14.0f, true),
                         { 12, 20, 12, 20 },
                         juce::Justification::centredLeft }
    , sectionHeaderStyle{ BxLookAndFeelDetail::makeFont (13.2f, true),
                          { 13, 20, 2, 20 },
                          juce::Justification::centredLeft }
    , itemStyle{ BxLookAndFeelDetail::makeFont (14.0f, false), { 1, 20, 3, 20 }, juce::Justification::centredLeft }
{
}

BxLookAndFeel::BxLookAndFeel (const ServiceProvider& provider)
    : MenuLayoutMark (provider)
{
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour());
}

BxLookAndFeel::~BxLookAndFeel() = default;

void BxLookAndFeel::setAccentColour (juce::Colour accent)
{
    for (const auto id : BxLookAndFeelDetail::accentColourIds)
        setColour (id, BxLookAndFeelDetail::menuColourFor (id, accent));

    MenuStyle style;
    if (auto* cache = getServiceProvider().findService<UiCache> (ServiceDomain::editor))
    {
        const auto makeArt = [cache] (const BinaryObject& resource, juce::Colour colour)
        { return std::shared_ptr<Svg> (Svg::create (*cache, resource, colour)); };
        style.tickIcons[0] = makeArt (UiResources::menuTickSvg(), accent);
        style.tickIcons[1] = makeArt (UiResources::menuTickSvg(), juce::Colours::black.withAlpha ((juce::uint8) 0x80));
        style.subMenuArrow =
            makeArt (UiResources::subMenuCaretSvg(), juce::Colours::white.withAlpha ((juce::uint8) 0xb2));
        style.subMenuArrowHighlighted = makeArt (UiResources::subMenuCaretSvg(), juce::Colours::black);
    }
    menuStyle = std::move (style);
}

bool BxLookAndFeel::stripTag (const juce::String& tag, juce::String& text)
{
    if (! text.startsWith (tag))
        return false;
    text = text.substring (tag.length());
    return true;
}

bool BxLookAndFeel::stripNumber (const juce::String& tag, juce::juce_wchar close, juce::String& text, int* out)
{
    if (! stripTag (tag, text))
        return false;

    const auto closeIndex = text.indexOfChar (close);
    if (out != nullptr)
        *out = closeIndex > 0 ? text.substring (0, closeIndex).getIntValue() : 0;
    if (closeIndex >= 0)
        text = text.substring (closeIndex + 1);
    return true;
}

bool BxLookAndFeel::stripColour (const juce::String& tag, juce::String& text, juce::Colour* out)
{
    if (! stripTag (tag, text))
        return false;

    if (out != nullptr)
        *out = juce::Colour ((juce::uint32) text.substring (0, 8).getHexValue32());
    text = text.substring (8);
    return true;
}

juce::Typeface::Ptr BxLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (auto typeface = EmbeddedFonts::findTypefaceFor (font))
        return typeface;
    return juce::LookAndFeel_V1::getTypefaceForFont (font);
}

void BxLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const juce::Rectangle<float> outline (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f);
    g.setColour (isColourSpecified (menuBackgroundColourId)
                     ? findColour (menuBackgroundColourId)
                     : BxLookAndFeelDetail::menuColourFor (menuBackgroundColourId, {}));
    if (getPopupMenuBorderSize() < 0)
        g.fillRect (outline);
    else
        g.fillAll();

    g.setColour (isColourSpecified (menuOutlineColourId)
                     ? findColour (menuOutlineColourId)
                     : BxLookAndFeelDetail::menuColourFor (menuOutlineColourId, {}));
    g.drawRect (outline, 0.5f);
}

juce::Colour BxLookAndFeel::getMenuColour (int colourId) const
{
    return isColourSpecified (colourId) ? findColour (colourId)
                                        : BxLookAndFeelDetail::menuColourFor (colourId, StyleConstants::accentColour());
}

void BxLookAndFeel::drawPopupMenuItem (juce::Graphics& g,
                                       const juce::Rectangle<int>& area,
                                       bool isSeparator,
                                       bool isActive,
                                       bool isHighlighted,
                                       bool isTicked,
                                       bool hasSubMenu,
                                       const juce::String& text,
                                       const juce::String&,
                                       const juce::Drawable* icon,
                                       const juce::Colour* textColour)
{
    const auto colourOf = [this] (int id) { return getMenuColour (id); };

    const auto drawn = BxLookAndFeelDetail::drawnArea (area);
    const auto width = drawn.getWidth();

    if (isSeparator)
    {
        if (isActive && width - 1 > 1)
        {
            g.setColour (colourOf (separatorColourId));
            g.fillRect (juce::Rectangle<float> (1.0f, 1.0f, (float) (width - 2), 1.0f));
        }
        return;
    }

    auto colour = colourOf (isActive ? (isTicked ? (int) tickedTextColourId : (int) juce::PopupMenu::textColourId)
                                     : (isTicked ? (int) disabledTickedTextColourId : (int) disabledTextColourId));
    if (textColour != nullptr)
        colour = *textColour;

    auto t = text;
    stripNumber (menuStyle.extraWidthTag, '}', t, nullptr);
    stripNumber (menuStyle.minWidthTag, '>', t, nullptr);
    stripNumber (menuStyle.heightTag, ')', t, nullptr);
    stripColour (menuStyle.textColourTag, t, &colour);
    auto highlight = colourOf (juce::PopupMenu::highlightedBackgroundColourId);
    stripColour (menuStyle.highlightColourTag, t, &highlight);

    auto* arrow = menuStyle.subMenuArrow.get();
    if (isHighlighted)
    {
        g.setColour (highlight);
        g.fillRect (menuStyle.highlightBorder.subtractedFrom (drawn));
        colour = colourOf (juce::PopupMenu::highlightedTextColourId);
        arrow = menuStyle.subMenuArrowHighlighted.get();
    }

    if (hasSubMenu && arrow != nullptr)
    {
        const auto aw = arrow->getContentBounds().getWidth();
        const auto ah = arrow->getContentBounds().getHeight();
        const auto& border = menuStyle.arrowBorder;
        const auto x = drawn.getX() + width - (aw + border.getRight());
        const auto y =
            drawn.getY() + border.getTop() + drawn.getHeight() / 2 - (border.getTop() + border.getBottom() + ah) / 2;
        arrow->draw (g, 1.0f, juce::AffineTransform::translation ((float) x, (float) y));
    }

    const auto& style = menuStyle.itemStyle;
    const auto textArea = style.border.subtractedFrom (drawn);
    g.setColour (colour);
    g.setFont (style.font);
    g.drawText (t, textArea, juce::Justification (style.justification), false);

    const auto iconTextArea = textArea.withWidth (juce::jmax (0, style.font.getStringWidth (t)));
    const auto iconReplacesTick = drawItemIcon (g, isActive, isHighlighted, isTicked, icon, drawn, iconTextArea);

    if (isTicked && ! iconReplacesTick)
    {
        if (auto* tick = menuStyle.tickIcons[isHighlighted ? 1 : 0].get())
        {
            const auto th = tick->getContentBounds().getHeight();
            const auto& border = menuStyle.tickBorder;
            const auto x = drawn.getX() + border.getLeft();
            const auto y = drawn.getY() + border.getTop() + drawn.getHeight() / 2
                           - (border.getTop() + border.getBottom() + th) / 2;
            tick->draw (g, 1.0f, juce::AffineTransform::translation ((float) x, (float) y));
        }
    }
}

bool BxLookAndFeel::drawItemIcon (juce::Graphics& g,
                                  bool isActive,
                                  bool isHighlighted,
                                  bool isTicked,
                                  const juce::Drawable* icon,
                                  juce::Rectangle<int> itemArea,
                                  juce::Rectangle<int> textArea) const
{
    if (icon == nullptr)
        return false;

    const auto numChildren = icon->getNumChildComponents();
    if (numChildren == 0)
        return false;

    const auto bounds = icon->getDrawableBounds();
    const auto iw = juce::roundToInt (bounds.getWidth());
    const auto ih = juce::roundToInt (bounds.getHeight());
    const auto childIndex = ((isHighlighted ? 1 : 0) + (isTicked ? 2 : 0) + (isActive ? 4 : 0)) % numChildren;

    auto name = icon->getName();
    const auto replacesTick = stripTag ("%", name);
    juce::Rectangle<int> box;
    if (stripTag ("!", name))
        box = itemArea;
    else
        box = { textArea.getRight(),
                textArea.getY(),
                juce::jmax (itemArea.getRight(), textArea.getRight()) - textArea.getRight(),
                juce::jmax (0, textArea.getHeight()) };

    const auto flags = name.getIntValue();
    auto x = box.getX();
    if ((flags & juce::Justification::horizontallyCentred) != 0)
        x += (box.getWidth() - iw) / 2;
    else if ((flags & juce::Justification::right) != 0)
        x += box.getWidth() - iw;
    auto y = box.getY();
    if ((flags & juce::Justification::verticallyCentred) != 0)
        y += (box.getHeight() - ih) / 2;
    else if ((flags & juce::Justification::bottom) != 0)
        y += box.getHeight() - ih;

    if (const auto* child = dynamic_cast<const juce::Drawable*> (icon->getChildComponent (childIndex)))
        child->draw (g, 1.0f, juce::AffineTransform::translation ((float) x, (float) y));
    return replacesTick;
}

void BxLookAndFeel::drawPopupMenuItemWithOptions (juce::Graphics& g,
                                                  const juce::Rectangle<int>& area,
                                                  bool isHighlighted,
                                                  const juce::PopupMenu::Item& item,
                                                  const juce::PopupMenu::Options&)
{
    if (! item.isSectionHeader)
    {
        const auto colour = item.colour;
        drawPopupMenuItem (g,
                           area,
                           item.isSeparator,
                           item.isEnabled,
                           isHighlighted,
                           item.isTicked,
                           BxLookAndFeelDetail::hasActiveSubMenu (item),
                           item.text,
                           item.shortcutKeyDescription,
                           item.image.get(),
                           colour == juce::Colour() ? nullptr : &colour);
        return;
    }

    drawPopupMenuSectionHeader (g, area, item.text);
    drawSectionHeaderIcon (g, area, item);
}

void BxLookAndFeel::drawSectionHeaderIcon (juce::Graphics& g,
                                           juce::Rectangle<int> area,
                                           const juce::PopupMenu::Item& item) const
{
    if (item.image == nullptr || item.text.startsWith (menuStyle.spacerTag))
        return;

    auto t = item.text;
    stripNumber (menuStyle.heightTag, ')', t, nullptr);
    const auto column = stripTag (menuStyle.columnHeaderTag, t);
    stripNumber (menuStyle.minWidthTag, '>', t, nullptr);
    stripColour (menuStyle.textColourTag, t, nullptr);
    const auto& style = column ? menuStyle.columnHeaderStyle : menuStyle.sectionHeaderStyle;
    const auto drawn = BxLookAndFeelDetail::drawnArea (area);
    const auto textArea = style.border.subtractedFrom (drawn);
    drawItemIcon (g,
                  false,
                  false,
                  false,
                  item.image.get(),
                  drawn,
                  textArea.withWidth (juce::jmax (0, style.font.getStringWidth (t))));
}

void BxLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g,
                                                const juce::Rectangle<int>& area,
                                                const juce::String& sectionName)
{
    if (sectionName.startsWith (menuStyle.spacerTag))
        return;

    const auto accent = StyleConstants::accentColour();
    const auto colourOf = [this, accent] (int id)
    { return isColourSpecified (id) ? findColour (id) : BxLookAndFeelDetail::menuColourFor (id, accent); };

    auto t = sectionName;
    stripNumber (menuStyle.heightTag, ')', t, nullptr);
    const auto column = stripTag (menuStyle.columnHeaderTag, t);
    auto colour = colourOf (column ? (int) columnHeaderTextColourId : (int) juce::PopupMenu::headerTextColourId);
    stripNumber (menuStyle.minWidthTag, '>', t, nullptr);
    stripColour (menuStyle.textColourTag, t, &colour);

    const auto drawn = BxLookAndFeelDetail::drawnArea (area);
    const auto* style = &menuStyle.sectionHeaderStyle;
    if (column)
    {
        const auto marked = highlightedColumnName != nullptr && *highlightedColumnName == sectionName;
        g.setColour (colourOf (marked ? highlightedColumnHeaderBoxColourId : columnHeaderBoxColourId));
        g.fillRect (menuStyle.columnHeaderBoxBorder.subtractedFrom (drawn));
        style = &menuStyle.columnHeaderStyle;
    }

    g.setFont (style->font);
    g.setColour (colour);
    g.drawText (t, style->border.subtractedFrom (drawn), juce::Justification (style->justification), true);
}

juce::Font BxLookAndFeel::getPopupMenuFont()
{
    return menuStyle.itemStyle.font;
}

void BxLookAndFeel::getIdealPopupMenuItemSize (
    const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = menuStyle.separatorHeight;
        return;
    }

    if (text.startsWith (menuStyle.spacerTag))
    {
        idealWidth = 50;
        const auto next = text[menuStyle.spacerTag.length()];
        if (next == 't')
            idealHeight = menuStyle.topSpacerHeight + 1;
        else if (next == 'b')
            idealHeight = menuStyle.bottomSpacerHeight;
        else if (text.length() < 3)
            idealHeight = 3;
        else
            idealHeight = text.substring (menuStyle.spacerTag.length()).getIntValue();
        return;
    }

    auto t = text;
    const auto header = stripTag (menuStyle.columnHeaderTag, t);
    const auto& style = standardMenuItemHeight != -1 ? menuStyle.itemStyle
                        : header                     ? menuStyle.columnHeaderStyle
                                                     : menuStyle.sectionHeaderStyle;

    idealHeight = juce::roundToInt (style.font.getHeight()) + style.border.getTop() + style.border.getBottom() + 1;
    int extra = 0;
    int minimum = -1;
    stripNumber (menuStyle.extraWidthTag, '}', t, &extra);
    stripNumber (menuStyle.minWidthTag, '>', t, &minimum);
    stripNumber (menuStyle.heightTag, ')', t, &idealHeight);
    stripColour (menuStyle.textColourTag, t, nullptr);
    stripColour (menuStyle.highlightColourTag, t, nullptr);

    idealWidth =
        juce::jmax (minimum, style.font.getStringWidth (t) + extra + style.border.getLeft() + style.border.getRight());
}

void BxLookAndFeel::getIdealPopupMenuItemSizeWithOptions (const juce::String& text,
                                                          bool isSeparator,
                                                          int standardMenuItemHeight,
                                                          int& idealWidth,
                                                          int& idealHeight,
                                                          const juce::PopupMenu::Options& options)
{
    pickUpAttachments (options);
    getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);

    // Only JUCE's header rows measure with -1, and they grow the answer (see PendingHeaderSize).
    if (standardMenuItemHeight == -1 && ! isSeparator)
    {
        pendingHeaderSize = PendingHeaderSize{ text, idealWidth, idealHeight };
        idealWidth = sizeBeforeHeaderGrowth (idealWidth, 4);
        idealHeight = sizeBeforeHeaderGrowth (idealHeight, 2);
    }
}

int BxLookAndFeel::sizeBeforeHeaderGrowth (int wanted, int divisor)
{
    if (wanted <= 0)
        return wanted;
    auto size = wanted * divisor / (divisor + 1);
    while (size + size / divisor < wanted)
        ++size;
    return size;
}

bool BxLookAndFeel::shouldPopupMenuScaleWithTargetComponent (const juce::PopupMenu::Options& options)
{
    pickUpAttachments (options);
    return true;
}

void BxLookAndFeel::pickUpAttachments (const juce::PopupMenu::Options& options)
{
    auto* target = options.getTargetComponent();
    if (target == nullptr)
        return;

    const auto& properties = target->getProperties();
    if (const auto* value = properties.getVarPointer (menuStyle.columnHighlighterId))
        if (auto* object = value->getObject())
            pendingColumnHighlighter = dynamic_cast<ColumnHighligther*> (object);

    if (const auto* value = properties.getVarPointer (menuStyle.menuCloseListenerId))
        if (auto* object = value->getObject())
            pendingMenuCloseListener = dynamic_cast<MenuCloseListener*> (object);
}

int BxLookAndFeel::getPopupMenuBorderSize()
{
    return 0;
}

int BxLookAndFeel::getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options& options)
{
    applyPendingHeaderSize (options);
    return getPopupMenuBorderSize();
}

void BxLookAndFeel::drawPopupMenuColumnSeparatorWithOptions (juce::Graphics& g,
                                                             const juce::Rectangle<int>& bounds,
                                                             const juce::PopupMenu::Options&)
{
    g.setColour (isColourSpecified (menuOutlineColourId)
                     ? findColour (menuOutlineColourId)
                     : BxLookAndFeelDetail::menuColourFor (menuOutlineColourId, {}));
    if (bounds.getHeight() >= 3)
        g.fillRect (
            juce::Rectangle<float> ((float) bounds.getX() - 1.0f, 1.0f, 1.0f, (float) bounds.getHeight() - 2.0f));
}

int BxLookAndFeel::getPopupMenuColumnSeparatorWidthWithOptions (const juce::PopupMenu::Options&)
{
    return -1;
}

void BxLookAndFeel::setHighlightedColumnName (const juce::String* name)
{
    if (name == nullptr)
        highlightedColumnName.reset();
    else
        highlightedColumnName = std::make_unique<juce::String> (*name);
}
