#pragma once

#include "core/Service.h"
#include "core/ServiceProviderCarrier.h"
#include "state/AbstractBroadcaster.h"

class Svg;

/** Keeps the service provider and a pointer to the editor's "AudioEditorBase" service, filled in as soon as that
    service is registered (null until then).
*/
class MenuLayoutMark : public ServiceProviderCarrier
{
public:
    explicit MenuLayoutMark (const ServiceProvider& provider);

    Service* getEditorService() const noexcept { return m_editor; }

private:
    Service* m_editor = nullptr;
};

/** A set of components that forgets a member when it is deleted. Message thread. */
template <class ComponentType>
class AutoCleanComponentSet : public juce::ComponentListener
{
public:
    ~AutoCleanComponentSet() override
    {
        for (auto* component : m_members)
            component->removeComponentListener (this);
        m_members.clear();
    }

    virtual void add (ComponentType* component)
    {
        if (component == nullptr || contains (component))
            return;
        m_members.push_back (component);
        component->addComponentListener (this);
    }

    virtual void remove (ComponentType* component)
    {
        const auto found = std::find (m_members.begin(), m_members.end(), component);
        if (found == m_members.end())
            return;
        component->removeComponentListener (this);
        m_members.erase (found);
    }

    bool contains (ComponentType* component) const
    {
        return std::find (m_members.begin(), m_members.end(), component) != m_members.end();
    }

    size_t size() const noexcept { return m_members.size(); }

    void componentBeingDeleted (juce::Component& component) override
    {
        remove (static_cast<ComponentType*> (&component));
    }

private:
    std::vector<ComponentType*> m_members;
};

/** The product's look-and-feel ("BxLookAndFeel", editor domain): popup menus with a translucent near-black
    background, Verdana items, an accent highlight bar, its own tick and sub-menu art, column headers and spacers,
    and a markup language at the start of item texts. It also tracks the menu windows it prepares. Everything else
    is inherited from juce::LookAndFeel_V1. Message thread.
*/
class BxLookAndFeel : public juce::LookAndFeel_V1, public MenuLayoutMark, public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (BxLookAndFeel)

    /** Custom colour ids (see setAccentColour). */
    enum ColourIds
    {
        menuOutlineColourId = 100,
        separatorColourId = 101,
        menuBackgroundColourId = 102,
        unusedColourId = 103,
        columnHeaderTextColourId = 104,
        columnHeaderBoxColourId = 105,
        highlightedColumnHeaderBoxColourId = 106,
        tickedTextColourId = 107,
        disabledTextColourId = 108,
        disabledTickedTextColourId = 109
    };

    /** A font with its border and justification. */
    struct TextStyle
    {
        juce::Font font;
        juce::BorderSize<int> border;
        int justification = juce::Justification::centredLeft;
    };

    /** The menu layout: markup tags, heights, borders, text styles and the tick and arrow art. */
    struct MenuStyle
    {
        MenuStyle();

        juce::Identifier columnHighlighterId{ "ColumnHighligther" };
        juce::Identifier menuCloseListenerId{ "menuCloseListenerId" };
        juce::String columnHeaderTag{ "[]" };
        juce::String spacerTag{ "##" };
        juce::String textColourTag{ "#=" };
        juce::String extraWidthTag{ "#{" };
        juce::String minWidthTag{ "#<" };
        juce::String heightTag{ "#(" };
        juce::String highlightColourTag{ "#%" };
        int separatorHeight = 3;
        int topSpacerHeight = 7;
        int bottomSpacerHeight = 7;
        std::array<std::shared_ptr<Svg>, 2> tickIcons;
        juce::BorderSize<int> tickBorder{ 0, 0, 0, 0 };
        std::shared_ptr<Svg> subMenuArrow;
        std::shared_ptr<Svg> subMenuArrowHighlighted;
        juce::BorderSize<int> arrowBorder{ 0, 0, 0, -4 };
        TextStyle columnHeaderStyle;
        TextStyle sectionHeaderStyle;
        TextStyle itemStyle;
        juce::BorderSize<int> highlightBorder{ 0, 2, 1, 1 };
        juce::BorderSize<int> columnHeaderBoxBorder{ 3, 3, 3, 2 };
    };

    /** Told when a prepared menu window is added, changes visibility or goes. */
    class MenuWindowListener
    {
    public:
        virtual ~MenuWindowListener() = default;
        virtual void menuWindowChanged (juce::Component* window, bool added, bool removed, bool visible) = 0;
    };

    /** The register of the menu windows this look-and-feel prepared, with a stack of the visible ones. */
    class MenuWindowHandler : public AutoCleanComponentSet<juce::Component>,
                              public AbstractBroadcaster<MenuWindowListener>
    {
    public:
        ~MenuWindowHandler() override;

        void add (juce::Component* window) override;
        void remove (juce::Component* window) override;
        void componentVisibilityChanged (juce::Component& window) override;

        /** The registered windows that are visible, most recent last. */
        juce::Array<juce::Component*> visibleWindows;

    private:
        void broadcastChange (juce::Component* window, bool added, bool removed);
    };

    /** Highlights the column header of the column under the mouse in a multi-column menu. A menu owner fills the
        columns and attaches it to the menu's target component under `columnHighlighterId`.
    */
    class ColumnHighligther : public juce::ReferenceCountedObject,
                              public juce::MouseListener,
                              public juce::Timer,
                              public AbstractBroadcaster<MenuWindowListener>::Listener
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<ColumnHighligther>;

        struct Column
        {
            int columnId = -1;
            int columnKey = -1;
            juce::String columnName;
            int minX = 0;
            int maxX = 0;
            juce::Component* headerItem = nullptr;
        };

        ColumnHighligther();
        ~ColumnHighligther() override;

        void mouseMove (const juce::MouseEvent&) override { updateHighlight(); }
        void mouseEnter (const juce::MouseEvent&) override { updateHighlight(); }
        void mouseExit (const juce::MouseEvent&) override { updateHighlight(); }
        void timerCallback() override { updateHighlight(); }
        void menuWindowChanged (juce::Component* window, bool added, bool removed, bool visible) override;

        /** Marks the column under the mouse in the served look-and-feel; the window coordinates are taken from the
            mouse position, or from `position` when one is given (window coordinates). */
        void updateHighlight (std::optional<juce::Point<int>> position = std::nullopt);

        /** Starts serving a newly prepared window of `lookAndFeel`. */
        void attachTo (BxLookAndFeel& lookAndFeel, juce::Component& window);

        std::vector<Column> columns;
        juce::OwnedArray<juce::Component> dividers;
        BxLookAndFeel* servedLookAndFeel = nullptr;
        juce::Component* menuWindow = nullptr;
        bool isTopmost = false;

    private:
        void stopServing();
    };

    /** Tells a menu owner when the menu opened from its target component opens and closes. */
    class MenuCloseListener : public juce::ReferenceCountedObject, public juce::ComponentListener
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<MenuCloseListener>;

        MenuCloseListener (std::function<void()> opened, std::function<void()> closed);
        ~MenuCloseListener() override;

        void componentBeingDeleted (juce::Component& window) override;
        /** Stops watching; calls `onMenuClosed` when a window was watched. */
        virtual void detach();

        juce::Component* watchedWindow = nullptr;
        std::function<void()> onMenuOpened;
        std::function<void()> onMenuClosed;
    };

    explicit BxLookAndFeel (const ServiceProvider& provider);
    ~BxLookAndFeel() override;

    /** Sets the colours of ids 100 to 109 and the menu colours from the accent, and remakes the menu style with
        the tick and arrow art. */
    void setAccentColour (juce::Colour accent);

    const MenuStyle& getMenuStyle() const noexcept { return menuStyle; }
    /** A menu colour: the one set for the id, else what setAccentColour gives it with the product's accent. */
    juce::Colour getMenuColour (int colourId) const;
    /** The column name the column highlighter marks, or null. */
    const juce::String* getHighlightedColumnName() const noexcept { return highlightedColumnName.get(); }
    MenuWindowHandler& getMenuWindowHandler() noexcept { return menuWindowHandler; }

    // Markup: each works on the text in place.
    /** Removes `tag` from the start of text; false when text does not start with it. */
    static bool stripTag (const juce::String& tag, juce::String& text);
    /** Removes `tag`, the number after it and the closing character; stores the number (atoi rules) in out. */
    static bool stripNumber (const juce::String& tag, juce::juce_wchar close, juce::String& text, int* out);
    /** Removes `tag` and the eight hexadecimal digits after it; stores them as an ARGB colour in out. */
    static bool stripColour (const juce::String& tag, juce::String& text, juce::Colour* out);

    /** Draws an item icon by its name markup ("%" replaces the tick, "!" uses the whole item, then justification
        flags); returns true when the icon replaces the tick. An icon without children draws nothing. */
    bool drawItemIcon (juce::Graphics& g,
                       bool isActive,
                       bool isHighlighted,
                       bool isTicked,
                       const juce::Drawable* icon,
                       juce::Rectangle<int> itemArea,
                       juce::Rectangle<int> textArea) const;

    /** Draws the icon of a section-header item (child 0 of its drawable) beside the header's text in the area. */
    void drawSectionHeaderIcon (juce::Graphics& g, juce::Rectangle<int> area, const juce::PopupMenu::Item& item) const;

    /** The smallest size that JUCE's header rows grow to at least `wanted` when they add 1/divisor of it. */
    static int sizeBeforeHeaderGrowth (int wanted, int divisor);

    // juce::LookAndFeel
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;
    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics& g,
                            const juce::Rectangle<int>& area,
                            bool isSeparator,
                            bool isActive,
                            bool isHighlighted,
                            bool isTicked,
                            bool hasSubMenu,
                            const juce::String& text,
                            const juce::String& shortcutKeyText,
                            const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuItemWithOptions (juce::Graphics& g,
                                       const juce::Rectangle<int>& area,
                                       bool isHighlighted,
                                       const juce::PopupMenu::Item& item,
                                       const juce::PopupMenu::Options& options) override;
    void drawPopupMenuSectionHeader (juce::Graphics& g,
                                     const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text,
                                    bool isSeparator,
                                    int standardMenuItemHeight,
                                    int& idealWidth,
                                    int& idealHeight) override;
    void getIdealPopupMenuItemSizeWithOptions (const juce::String& text,
                                               bool isSeparator,
                                               int standardMenuItemHeight,
                                               int& idealWidth,
                                               int& idealHeight,
                                               const juce::PopupMenu::Options& options) override;
    void preparePopupMenuWindow (juce::Component& window) override;
    bool shouldPopupMenuScaleWithTargetComponent (const juce::PopupMenu::Options& options) override;
    int getPopupMenuBorderSize() override;
    int getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options& options) override;
    void drawPopupMenuColumnSeparatorWithOptions (juce::Graphics& g,
                                                  const juce::Rectangle<int>& bounds,
                                                  const juce::PopupMenu::Options& options) override;
    int getPopupMenuColumnSeparatorWidthWithOptions (const juce::PopupMenu::Options& options) override;

    /** Picks up the column highlighter and close listener attached to a menu's target component. JUCE 7.0.5 asks
        the scaling hook only for menus without a parent component, so item measuring (which every new top-level
        menu window does before it is prepared, and sub-menus do without a target) picks them up as well. */
    void pickUpAttachments (const juce::PopupMenu::Options& options);

    ColumnHighligther* getPendingColumnHighlighter() const noexcept { return pendingColumnHighlighter; }
    MenuCloseListener* getPendingMenuCloseListener() const noexcept { return pendingMenuCloseListener; }

private:
    friend class ColumnHighligther;

    /** JUCE 7.0.5 builds each section-header row around a component of its own that measures through this
        look-and-feel, then adds half the height and a quarter of the width, and paints without the item's icon. The
        measurement answers the size that grows closest to the wanted one, and the row is set to the wanted size
        exactly when JUCE sizes it (its first border query, before the window lays out its rows); a prepared window
        gets a painter for each header icon. */
    struct PendingHeaderSize
    {
        juce::String text;
        int width = 0;
        int height = 0;
    };
    void applyPendingHeaderSize (const juce::PopupMenu::Options& options);
    void addHeaderIconPainters (juce::Component& window);

    std::optional<PendingHeaderSize> pendingHeaderSize;

    /** Sets the highlighted column name (a copy), or clears it. */
    void setHighlightedColumnName (const juce::String* name);

    MenuWindowHandler menuWindowHandler;
    ColumnHighligther* pendingColumnHighlighter = nullptr;
    std::unique_ptr<juce::String> highlightedColumnName;
    const ColumnHighligther* highlightedColumnOwner = nullptr;
    MenuCloseListener* pendingMenuCloseListener = nullptr;
    MenuStyle menuStyle;
};
