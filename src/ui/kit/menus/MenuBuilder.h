#pragma once

#include "core/ServiceProviderCarrier.h"
#include "ui/kit/Configurable.h"
#include "ui/lookandfeel/BxLookAndFeel.h"
#include "ui/styles/StyleWrapper.h"

class ValueAdapter;
struct BinaryObject;

/** Fills a popup menu with styled entries: items, section headers, text blocks, sub-menus and the invisible layout
    rows (top and bottom markers, spacers) that the look-and-feel reads from the item texts. Message thread. */
class MenuBuilder : public ServiceProviderCarrier, public Configurable
{
public:
    /** The id of text-block rows: never returned as a choice. */
    static constexpr int textBlockItemId = std::numeric_limits<int>::min();

    struct ItemOptions
    {
        /** The images of the item's icon, one per icon child (highlighted 1, ticked 2, enabled 4). */
        std::optional<std::array<const BinaryObject*, 8>> icons;
        /** Attributes that override the builder's for this entry only. */
        std::optional<StyleWrapper> style;
    };

    MenuBuilder (const ServiceProvider& serviceProvider, const StyleWrapper& style);
    /** A builder whose root level writes into a menu owned elsewhere. */
    MenuBuilder (const ServiceProvider& serviceProvider, const StyleWrapper& style, juce::PopupMenu& root);
    ~MenuBuilder() override;

    const ConfigurableClass& getConfigurableClass() const override;

    MenuBuilder& addItem (const juce::String& text,
                          int itemId,
                          const ItemOptions& options = {},
                          bool enabled = true,
                          bool ticked = false);
    MenuBuilder& addSectionHeader (const juce::String& text, const ItemOptions& options = {});
    /** An entry drawn by its own component (a top marker first when the menu has no entry yet). */
    MenuBuilder& addCustomItem (int itemId, std::unique_ptr<juce::PopupMenu::CustomComponent> component);
    /** The look-and-feel whose markup the builder writes; null without one. */
    BxLookAndFeel* getLookAndFeel() const noexcept { return m_lookAndFeel; }
    MenuBuilder& addTopMarker();
    MenuBuilder& addBottomMarker();
    MenuBuilder& addSpacer (int height);
    /** Ends the current column of this level after its last entry (nothing on an empty level). */
    MenuBuilder& addColumnBreak();
    /** The lines of the text as disabled rows; transparent black means the look-and-feel's default colour. A line
        wider than `textBlockMaxWidth` in the menu's font wraps at its blanks. */
    MenuBuilder& addTextBlock (const juce::String& text, juce::Colour colour = {});

    /** The widest a text block's line is drawn, at 100 %: a menu with a long hint stays narrower than half of any
        screen it opens on, so that it fits beside the point where it opens (a hint of 760 pixels ran past the right
        edge of a 1600-pixel screen at 125 %). */
    static constexpr int textBlockMaxWidth = 420;
    /** The line cut at its blanks into lines no wider than `textBlockMaxWidth` in the font (a single longer word
        stays whole). */
    static juce::StringArray wrapTextBlockLine (const juce::String& line, const juce::Font& font);
    MenuBuilder& beginSubMenu (const juce::String& title);
    MenuBuilder& endSubMenu();
    /** The icon of an entry: eight recoloured images and the look-and-feel's placement in its name; null without
        icons. */
    std::unique_ptr<juce::Drawable> createIcon (const ItemOptions& options) const;
    /** One item per value index i of the value adapter (its display text, id i + 1). */
    MenuBuilder& addValueItems (const ValueAdapter& adapter);

    /** The closing sequence (a bottom marker unless a marker or spacer ends the menu), then the menu moved out. */
    juce::PopupMenu takeMenu();

    int m_nextItemId = 1;

private:
    struct MenuLevel
    {
        std::shared_ptr<juce::PopupMenu> menu;
        juce::PopupMenu* current = nullptr;
        juce::String title;
        bool enabled = true;
        bool hasItems = false;
        bool markerPending = false;
    };

    MenuLevel& level() { return m_levels.back(); }
    const BxLookAndFeel::MenuStyle& marks() const;
    void beforeItem();
    /** A blank marker row: "t" at the top, "b" at the bottom of a menu. */
    MenuBuilder& addMarker (const char* which);
    void applyStyle (const StyleWrapper& style);

    BxLookAndFeel* m_lookAndFeel = nullptr;
    std::vector<MenuLevel> m_levels;
};
