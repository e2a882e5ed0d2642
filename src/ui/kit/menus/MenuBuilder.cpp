#include "ui/kit/menus/MenuBuilder.h"

#include "state/ValueAdapter.h"
#include "ui/kit/elements/SvgElement.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/svg/UiCache.h"

const ConfigurableClass& MenuBuilder::getConfigurableClass() const
{
    return MenuBuilderAttributes::getEffectiveClass();
}

const BxLookAndFeel::MenuStyle& MenuBuilder::marks() const
{
    // The look-and-feel's marks; the same default marks where no look-and-feel is registered (tools, tests).
    static const BxLookAndFeel::MenuStyle defaults;
    return m_lookAndFeel != nullptr ? m_lookAndFeel->getMenuStyle() : defaults;
}

MenuBuilder::MenuBuilder (const ServiceProvider& serviceProvider, const StyleWrapper& style)
    : ServiceProviderCarrier (serviceProvider)
    , m_lookAndFeel (serviceProvider.findService<BxLookAndFeel> (ServiceDomain::editor))
{
    auto menu = std::make_shared<juce::PopupMenu>();
    m_levels.push_back ({ menu, menu.get(), {}, true, false, false });
    applyStyle (style);
}

MenuBuilder::MenuBuilder (const ServiceProvider& serviceProvider, const StyleWrapper& style, juce::PopupMenu& root)
    : ServiceProviderCarrier (serviceProvider)
    , m_lookAndFeel (serviceProvider.findService<BxLookAndFeel> (ServiceDomain::editor))
{
    m_levels.push_back ({ {}, &root, {}, true, false, false });
    applyStyle (style);
}

MenuBuilder::~MenuBuilder() = default;

void MenuBuilder::applyStyle (const StyleWrapper& style)
{
    const auto& lists = style.resolve (getServiceProvider());
    if (lists.empty())
        return;
    m_styleLists = lists;
    m_selectedIndex = 0;
    styleChanged();
}

void MenuBuilder::beforeItem()
{
    auto& l = level();
    if (! l.hasItems && ! l.markerPending)
        addTopMarker();
    level().hasItems = true;
    level().markerPending = false;
}

MenuBuilder&
MenuBuilder::addItem (const juce::String& text, int itemId, const ItemOptions& options, bool enabled, bool ticked)
{
    beforeItem();
    auto icon = createIcon (options);
    auto shown = text;
    if (icon != nullptr)
        shown = marks().extraWidthTag + juce::String ((int) icon->getDrawableBounds().getWidth()) + "}" + text;
    level().current->addItem (itemId, shown, enabled, ticked, std::move (icon));
    return *this;
}

MenuBuilder& MenuBuilder::addSectionHeader (const juce::String& text, const ItemOptions& options)
{
    auto icon = createIcon (options);
    level().hasItems = true;
    level().markerPending = false;
    juce::PopupMenu::Item item (text);
    item.itemID = 0;
    item.isSectionHeader = true;
    item.image = std::move (icon);
    level().current->addItem (std::move (item));
    return *this;
}

std::unique_ptr<juce::Drawable> MenuBuilder::createIcon (const ItemOptions& options) const
{
    if (! options.icons.has_value())
        return {};

    const auto& a = MenuBuilderAttributes::get();
    auto working = getStyle();
    if (options.style.has_value())
    {
        const auto& resolved = options.style->resolve (getServiceProvider());
        if (! resolved.empty())
        {
            const auto& overrides = resolved[(size_t) (getSelectedStyleIndex() % (int) resolved.size())];
            for (const auto& [key, value] : overrides.getValues())
            {
                if (value.isEmpty() || value.isValueless())
                    working.erase (key);
                else
                    working.findOrInsert (key).assignFrom (value);
            }
        }
    }

    const auto* bordersValue = working.get (a.BORDERS);
    const auto b = bordersValue != nullptr ? *bordersValue : juce::BorderSize<float>();
    const auto bordered = b.getTop() + b.getLeft() + b.getBottom() + b.getRight() != 0.0f;

    // Child i shows image i in the palette of its row; a row without a palette follows its chain.
    const std::array<const PaletteAttribute*, 8> palettes{ &a.ICON_NORMAL,   &a.ICON_HOVER,
                                                           &a.ICON_TICKED,   &a.ICON_HOVER_TICKED,
                                                           &a.ICON_INACTIVE, &a.ICON_INACTIVE_TICKED,
                                                           &a.ICON_INACTIVE, &a.ICON_INACTIVE_TICKED };
    constexpr std::array<int, 8> chain{ 0, 0, 0, 1, 0, 1, 2, 1 };

    auto root = std::make_unique<juce::DrawableComposite>();
    juce::Rectangle<float> covered;
    for (size_t i = 0; i < 8; ++i)
    {
        const auto* resource = (*options.icons)[i];
        std::unique_ptr<Svg> image = resource != nullptr ? UiCache::getSvg (*resource, getServiceProvider()) : nullptr;
        if (image == nullptr)
        {
            // A missing image keeps its child slot, so the look-and-feel's choice of child stays right.
            root->addAndMakeVisible (new juce::DrawableComposite());
            continue;
        }

        for (auto row = (int) i;;)
        {
            if (const auto* palette = working.get (*palettes[(size_t) row]))
            {
                applySvgPalette (*image, *palette);
                break;
            }
            if (chain[(size_t) row] == row)
                break;
            row = chain[(size_t) row];
        }

        juce::Rectangle<float> area;
        const auto content = image->getContentBounds().toFloat();
        if (bordered)
        {
            image->setTransform (juce::AffineTransform::translation (b.getLeft(), b.getTop()));
            auto holder = std::make_unique<juce::DrawableComposite>();
            area = { 0.0f, 0.0f, content.getWidth() + b.getLeftAndRight(), content.getHeight() + b.getTopAndBottom() };
            holder->setContentArea (area);
            // A composite measures only what its children draw: an invisible frame over the whole area makes the
            // borders count where the look-and-feel sizes and places the icon.
            auto frame = std::make_unique<juce::DrawableRectangle>();
            frame->setRectangle (juce::Parallelogram<float> (area));
            frame->setFill (juce::Colours::transparentBlack);
            frame->setStrokeThickness (0.0f);
            holder->addAndMakeVisible (frame.release());
            holder->addAndMakeVisible (image.release());
            root->addAndMakeVisible (holder.release());
        }
        else
        {
            area = image->getDrawableBounds();
            root->addAndMakeVisible (image.release());
        }

        if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
            continue;
        covered = covered.isEmpty() ? area : covered.getUnion (area);
    }
    root->setBoundingBox (juce::Parallelogram<float> (covered));

    juce::String name;
    const auto* replacesTick = working.get (a.REPLACES_TICK);
    const auto* useFullArea = working.get (a.USE_FULL_AREA);
    const auto* justification = working.get (a.JUSTIFICATION);
    if (replacesTick != nullptr && *replacesTick)
        name << "%";
    if (useFullArea != nullptr && *useFullArea)
        name << "!";
    name << juce::String (justification != nullptr ? justification->getFlags() : 34);
    root->setName (name);
    return root;
}

MenuBuilder& MenuBuilder::addMarker (const char* which)
{
    juce::PopupMenu::Item item (marks().spacerTag + which);
    item.itemID = 0;
    item.isEnabled = true;
    item.isSectionHeader = true;
    item.isTicked = true;
    level().current->addItem (std::move (item));
    level().markerPending = true;
    return *this;
}

MenuBuilder& MenuBuilder::addCustomItem (int itemId, std::unique_ptr<juce::PopupMenu::CustomComponent> component)
{
    beforeItem();
    level().current->addCustomItem (itemId, std::move (component));
    return *this;
}

MenuBuilder& MenuBuilder::addTopMarker()
{
    return addMarker ("t");
}

MenuBuilder& MenuBuilder::addBottomMarker()
{
    return addMarker ("b");
}

MenuBuilder& MenuBuilder::addSpacer (int height)
{
    juce::PopupMenu::Item item (marks().spacerTag + (height >= 0 ? juce::String (height) : juce::String()));
    item.itemID = 0;
    item.isSectionHeader = true;
    level().current->addItem (std::move (item));
    level().markerPending = true;
    return *this;
}

MenuBuilder& MenuBuilder::addColumnBreak()
{
    if (level().current->getNumItems() > 0)
        level().current->addColumnBreak();
    return *this;
}

juce::StringArray MenuBuilder::wrapTextBlockLine (const juce::String& line, const juce::Font& font)
{
    juce::StringArray lines;
    juce::String current;
    for (const auto& word : juce::StringArray::fromTokens (line, " ", ""))
    {
        const auto longer = current.isEmpty() ? word : current + " " + word;
        if (current.isNotEmpty() && font.getStringWidthFloat (longer) > (float) textBlockMaxWidth)
        {
            lines.add (current);
            current = word;
        }
        else
        {
            current = longer;
        }
    }
    lines.add (current);
    return lines;
}

MenuBuilder& MenuBuilder::addTextBlock (const juce::String& text, juce::Colour colour)
{
    beforeItem();
    juce::StringArray lines;
    for (const auto& line : juce::StringArray::fromTokens (text, "\n", ""))
        lines.addArray (m_lookAndFeel != nullptr ? wrapTextBlockLine (line, m_lookAndFeel->getPopupMenuFont())
                                                 : juce::StringArray (line));
    for (const auto& line : lines)
    {
        auto row = marks().heightTag + "13)";
        if (colour.getARGB() != 0)
            row << marks().textColourTag << juce::String::toHexString ((int) colour.getARGB()).paddedLeft ('0', 8);
        row << line;
        level().current->addItem (textBlockItemId, row, false, false);
    }
    return addSpacer (3);
}

MenuBuilder& MenuBuilder::beginSubMenu (const juce::String& title)
{
    auto menu = std::make_shared<juce::PopupMenu>();
    m_levels.push_back ({ menu, menu.get(), title, true, false, false });
    return *this;
}

MenuBuilder& MenuBuilder::endSubMenu()
{
    jassert (m_levels.size() > 1);
    if (m_levels.size() <= 1)
        return *this;

    if (level().hasItems && ! level().markerPending)
        addBottomMarker();
    auto popped = std::move (m_levels.back());
    m_levels.pop_back();
    beforeItem();
    level().current->addSubMenu (popped.title, *popped.current, popped.enabled);
    return *this;
}

MenuBuilder& MenuBuilder::addValueItems (const ValueAdapter& adapter)
{
    for (int i = 0; i < adapter.getNumChoices(); ++i)
        addItem (adapter.getTextForIndex (i), i + 1);
    return *this;
}

juce::PopupMenu MenuBuilder::takeMenu()
{
    if (level().hasItems && ! level().markerPending)
        addBottomMarker();
    level().hasItems = false;
    level().markerPending = false;
    return std::move (*level().current);
}
