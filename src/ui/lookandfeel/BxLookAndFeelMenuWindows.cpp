#include "ui/lookandfeel/BxLookAndFeel.h"

#include "ui/kit/EditorKeyRouter.h"

BxLookAndFeel::MenuWindowHandler::~MenuWindowHandler() = default;

void BxLookAndFeel::MenuWindowHandler::add (juce::Component* window)
{
    if (window == nullptr || contains (window))
        return;
    AutoCleanComponentSet<juce::Component>::add (window);
    if (window->isVisible())
        visibleWindows.add (window);
    broadcastChange (window, true, false);
}

void BxLookAndFeel::MenuWindowHandler::remove (juce::Component* window)
{
    if (! contains (window))
        return;
    broadcastChange (window, false, true);
    AutoCleanComponentSet<juce::Component>::remove (window);
    visibleWindows.removeAllInstancesOf (window);
}

void BxLookAndFeel::MenuWindowHandler::componentVisibilityChanged (juce::Component& window)
{
    if (window.isVisible())
        visibleWindows.add (&window);
    else
        visibleWindows.removeAllInstancesOf (&window);
    broadcastChange (&window, false, false);
}

void BxLookAndFeel::MenuWindowHandler::broadcastChange (juce::Component* window, bool added, bool removed)
{
    const auto visible = window->isVisible();
    broadcast ([&] (MenuWindowListener& listener) { listener.menuWindowChanged (window, added, removed, visible); });
}

BxLookAndFeel::ColumnHighligther::ColumnHighligther() = default;

BxLookAndFeel::ColumnHighligther::~ColumnHighligther()
{
    stopServing();
    if (servedLookAndFeel != nullptr && servedLookAndFeel->highlightedColumnOwner == this)
    {
        servedLookAndFeel->setHighlightedColumnName (nullptr);
        servedLookAndFeel->highlightedColumnOwner = nullptr;
    }
}

void BxLookAndFeel::ColumnHighligther::stopServing()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    stopTimer();
    menuWindow = nullptr;
    isTopmost = false;
    dividers.clear();
}

void BxLookAndFeel::ColumnHighligther::attachTo (BxLookAndFeel& lookAndFeel, juce::Component& window)
{
    if (menuWindow != nullptr)
    {
        if (servedLookAndFeel != nullptr)
            servedLookAndFeel->menuWindowHandler.detach (this);
        stopServing();
    }

    servedLookAndFeel = &lookAndFeel;
    lookAndFeel.menuWindowHandler.attach (this);
    menuWindow = &window;
    dividers.clear();
    juce::Desktop::getInstance().addGlobalMouseListener (this);

    // JUCE's menu items carry no title: a column header is found by its position among the window's items (the
    // item index); an item with a title is matched by the hexadecimal number in it.
    size_t column = 0;
    const auto children = window.getChildren();
    for (int position = 0; position < children.size() && column < columns.size(); ++position)
    {
        auto* child = children[position];
        const auto title = child->getTitle();
        const auto key = title.isNotEmpty() ? title.getHexValue32() : position;
        if (key != columns[column].columnKey)
            continue;

        auto* divider = dividers.add (new juce::Component());
        divider->setBounds (child->getRight() - 1, 0, 1, window.getHeight());
        divider->setAlwaysOnTop (true);
        divider->setInterceptsMouseClicks (false, false);
        columns[column].minX = child->getX() + 1;
        columns[column].maxX = juce::jmax (child->getRight() - 1, child->getX() + 1);
        columns[column].headerItem = child;
        ++column;
    }

    for (auto* divider : dividers)
        window.addAndMakeVisible (divider);

    if (! columns.empty())
    {
        columns.front().minX = 0;
        columns.front().maxX = juce::jmax (columns.front().maxX, 0);
        columns.back().maxX = window.getRight();
        columns.back().minX = juce::jmin (columns.back().minX, window.getRight());
    }

    isTopmost = ! lookAndFeel.menuWindowHandler.visibleWindows.isEmpty()
                && lookAndFeel.menuWindowHandler.visibleWindows.getLast() == &window;
    startTimer (50);
}

void BxLookAndFeel::ColumnHighligther::menuWindowChanged (juce::Component* window, bool, bool removed, bool)
{
    if (menuWindow == nullptr)
        return;

    if (! (removed && window == menuWindow))
    {
        const auto& visible = servedLookAndFeel->menuWindowHandler.visibleWindows;
        isTopmost = ! visible.isEmpty() && visible.getLast() == menuWindow;
        if (isTopmost)
            updateHighlight();
        return;
    }

    stopServing();
}

void BxLookAndFeel::ColumnHighligther::updateHighlight (std::optional<juce::Point<int>> position)
{
    if (! isTopmost || menuWindow == nullptr || servedLookAndFeel == nullptr)
        return;

    if (! position.has_value())
    {
        const auto screen = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
        position = menuWindow->getLocalPoint (nullptr, screen);
    }

    const auto x = position->x;
    const auto y = position->y;
    int highlighted = std::numeric_limits<int>::min();
    if (x >= 0 && x < menuWindow->getWidth() && y >= 0 && y < menuWindow->getHeight())
    {
        const auto found =
            std::find_if (columns.begin(), columns.end(), [x] (const Column& c) { return c.minX <= x && x < c.maxX; });
        if (found == columns.end() || found->columnId == -1)
            return;
        highlighted = found->columnId;
    }

    servedLookAndFeel->setHighlightedColumnName (nullptr);
    servedLookAndFeel->highlightedColumnOwner = this;
    for (auto& column : columns)
    {
        if (column.columnId == highlighted)
            servedLookAndFeel->setHighlightedColumnName (&column.columnName);
        if (column.headerItem != nullptr)
            column.headerItem->repaint();
    }
}

BxLookAndFeel::MenuCloseListener::MenuCloseListener (std::function<void()> opened, std::function<void()> closed)
    : onMenuOpened (std::move (opened))
    , onMenuClosed (std::move (closed))
{
}

BxLookAndFeel::MenuCloseListener::~MenuCloseListener()
{
    if (watchedWindow != nullptr)
        watchedWindow->removeComponentListener (this);
}

void BxLookAndFeel::MenuCloseListener::componentBeingDeleted (juce::Component&)
{
    detach();
}

void BxLookAndFeel::MenuCloseListener::detach()
{
    if (watchedWindow == nullptr)
        return;
    watchedWindow->removeComponentListener (this);
    watchedWindow = nullptr;
    if (onMenuClosed)
        onMenuClosed();
}

namespace BxLookAndFeelMenuFocus
{
/** Lets a menu window take keyboard focus a moment after it opens. It lives no longer than its window, so a menu
    closed (or a plug-in unloaded) before the moment passes leaves nothing pending behind it. */
class Delay final : private juce::Timer, private juce::ComponentListener
{
public:
    static void start (juce::Component& window) { new Delay (window); }

private:
    explicit Delay (juce::Component& w) : window (w)
    {
        window.addComponentListener (this);
        startTimer (100);
    }

    ~Delay() override
    {
        stopTimer();
        window.removeComponentListener (this);
    }

    void timerCallback() override
    {
        window.setWantsKeyboardFocus (true);
        delete this;
    }

    void componentBeingDeleted (juce::Component&) override { delete this; }

    juce::Component& window;
};
} // namespace BxLookAndFeelMenuFocus

void BxLookAndFeel::preparePopupMenuWindow (juce::Component& window)
{
    setHighlightedColumnName (nullptr);
    highlightedColumnOwner = nullptr;

    if (auto* highlighter = std::exchange (pendingColumnHighlighter, nullptr))
        highlighter->attachTo (*this, window);

    if (auto* listener = std::exchange (pendingMenuCloseListener, nullptr))
    {
        if (listener->watchedWindow != nullptr)
            listener->watchedWindow->removeComponentListener (listener);
        listener->watchedWindow = &window;
        if (listener->onMenuOpened)
        {
            listener->onMenuOpened();
            if (listener->watchedWindow != nullptr)
                listener->watchedWindow->addComponentListener (listener);
        }
        else
        {
            window.addComponentListener (listener);
        }
    }

    menuWindowHandler.add (&window);
    addHeaderIconPainters (window);

    if (getPopupMenuBorderSize() < 1)
    {
        const auto background = isColourSpecified (menuBackgroundColourId) ? findColour (menuBackgroundColourId)
                                                                           : juce::Colour (0xf2121214);
        window.setOpaque (background.getAlpha() == 0xff);
    }

    BxLookAndFeelMenuFocus::Delay::start (window);
    EditorKeyRouter::catchKeysAfterChoice (window);
}

//==============================================================================
namespace BxLookAndFeelHeaderRows
{
/** JUCE's own component of a section-header row (the row's first child), or null for other rows. */
juce::PopupMenu::CustomComponent* findHeaderComponent (juce::Component& row)
{
    if (row.getNumChildComponents() == 0)
        return nullptr;
    auto* header = dynamic_cast<juce::PopupMenu::CustomComponent*> (row.getChildComponent (0));
    if (header == nullptr || header->getItem() == nullptr || ! header->getItem()->isSectionHeader)
        return nullptr;
    return header;
}

/** The menu window JUCE is building: the newest component named "menu" among the options' parent component's
    children, or on the desktop when the menu has no parent component. */
juce::Component* findWindowBeingBuilt (const juce::PopupMenu::Options& options)
{
    const auto isMenuWindow = [] (juce::Component* c)
    { return c != nullptr && c->getName() == "menu" && c->getNumChildComponents() > 0; };

    if (auto* parent = options.getParentComponent())
    {
        for (int i = parent->getNumChildComponents(); --i >= 0;)
            if (isMenuWindow (parent->getChildComponent (i)))
                return parent->getChildComponent (i);
        return nullptr;
    }
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (isMenuWindow (desktop.getComponent (i)))
            return desktop.getComponent (i);
    return nullptr;
}

/** Paints a header row's icon over JUCE's header component, which draws the text only. Owned by that component's
    properties, so it goes with it. */
class IconPainter : public juce::Component, public juce::ReferenceCountedObject
{
public:
    IconPainter (BxLookAndFeel& lookAndFeel, const juce::PopupMenu::Item& item)
        : m_lookAndFeel (lookAndFeel)
        , m_item (item)
    {
        setInterceptsMouseClicks (false, false);
    }

    void parentSizeChanged() override
    {
        if (auto* parent = getParentComponent())
            setBounds (parent->getLocalBounds());
    }

    void paint (juce::Graphics& g) override { m_lookAndFeel.drawSectionHeaderIcon (g, getLocalBounds(), m_item); }

private:
    BxLookAndFeel& m_lookAndFeel;
    const juce::PopupMenu::Item& m_item;
};

const juce::Identifier iconPainterProperty{ "BxHeaderIconPainter" };
} // namespace BxLookAndFeelHeaderRows

void BxLookAndFeel::applyPendingHeaderSize (const juce::PopupMenu::Options& options)
{
    using namespace BxLookAndFeelHeaderRows;
    if (! pendingHeaderSize.has_value())
        return;
    const auto pending = *std::exchange (pendingHeaderSize, std::nullopt);

    // The row just measured is the newest child of the window being built; JUCE asks for the border as it sizes it.
    auto* window = findWindowBeingBuilt (options);
    if (window == nullptr)
        return;
    auto* row = window->getChildComponent (window->getNumChildComponents() - 1);
    const auto* header = findHeaderComponent (*row);
    if (header == nullptr || header->getName() != pending.text)
        return;
    row->setSize (pending.width, juce::jlimit (1, 600, pending.height));
}

void BxLookAndFeel::addHeaderIconPainters (juce::Component& window)
{
    using namespace BxLookAndFeelHeaderRows;
    for (auto* row : window.getChildren())
    {
        auto* header = findHeaderComponent (*row);
        if (header == nullptr || header->getItem()->image == nullptr
            || header->getProperties().contains (iconPainterProperty))
            continue;
        auto* painter = new IconPainter (*this, *header->getItem());
        header->getProperties().set (iconPainterProperty, juce::var (painter));
        header->addAndMakeVisible (painter);
        painter->setBounds (header->getLocalBounds());
    }
}
