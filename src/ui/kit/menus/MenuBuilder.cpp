#include "ui/kit/menus/MenuBuilder.h"

#include "state/ValueAdapter.h"
#include "ui/styles/StyleAttributeCatalogue.h"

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

MenuBuilder& MenuBuilder::addItem (const juce::String& text,
                                   int itemId,
                                   const ItemOptions&,
                                   bool enabled,
                                   bool ticked)
{
    beforeItem();
    level().current->addItem (itemId, text, enabled, ticked);
    return *this;
}

MenuBuilder& MenuBuilder::addSectionHeader (const juce::String& text, const ItemOptions&)
{
    level().hasItems = true;
    level().markerPending = false;
    juce::PopupMenu::Item item (text);
    item.itemID = 0;
    item.isSectionHeader = true;
    level().current->addItem (std::move (item));
    return *this;
}

MenuBuilder& MenuBuilder::addTopMarker()
{
    juce::PopupMenu::Item item (marks().spacerTag + "t");
    item.itemID = 0;
    item.isEnabled = true;
    item.isSectionHeader = true;
    item.isTicked = true;
    level().current->addItem (std::move (item));
    level().markerPending = true;
    return *this;
}

MenuBuilder& MenuBuilder::addBottomMarker()
{
    juce::PopupMenu::Item item (marks().spacerTag + "b");
    item.itemID = 0;
    item.isEnabled = true;
    item.isSectionHeader = true;
    item.isTicked = true;
    level().current->addItem (std::move (item));
    level().markerPending = true;
    return *this;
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

MenuBuilder& MenuBuilder::addTextBlock (const juce::String& text, juce::Colour colour)
{
    beforeItem();
    juce::StringArray lines;
    lines.addTokens (text, "\n", "");
    for (const auto& line : lines)
    {
        auto row = marks().heightTag + "13)";
        if (colour.getARGB() != 0)
            row << marks().textColourTag << juce::String::toHexString ((int)colour.getARGB()).paddedLeft ('0', 8);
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
