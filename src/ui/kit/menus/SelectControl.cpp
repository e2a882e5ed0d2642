#include "ui/kit/menus/SelectControl.h"

#include "ui/kit/menus/MenuLayoutMark.h"
#include "ui/kit/menus/PopupCloseClickAbsorber.h"

namespace SelectControlDetail
{
bool hasRealEntries (const juce::PopupMenu& menu)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            return true;
    return false;
}

/** Removes one kind of mark with the number (and closing character) that follows it. */
juce::String removeMark (juce::String text, const juce::String& mark, juce::juce_wchar closing)
{
    for (auto start = text.indexOf (mark); start >= 0; start = text.indexOf (mark))
    {
        auto end = start + mark.length();
        if (closing != 0)
        {
            const auto close = text.indexOfChar (end, closing);
            end = close >= 0 ? close + 1 : text.length();
        }
        else if (mark == MenuLayoutMark::colourMark())
            end = std::min (text.length(), end + 8);
        else
            while (end < text.length() && juce::CharacterFunctions::isDigit (text[end]))
                ++end;
        text = text.substring (0, start) + text.substring (end);
    }
    return text;
}
} // namespace SelectControlDetail

SelectControl::SelectControl (const ServiceProvider& serviceProvider,
                              ValueAdapterCarrier adapter,
                              std::unique_ptr<ControlLayout> layout,
                              juce::PopupMenu menu)
    : ClickControl (serviceProvider, std::move (adapter))
{
    if (layout != nullptr)
        setLayout (std::move (layout));
    setOnStateFromValue (true);
    updateControlState();
    if (SelectControlDetail::hasRealEntries (menu))
        setMenu (std::move (menu));
    m_clickOnMouseDown = true;
    setWantsKeyboardFocus (true);
}

SelectControl::~SelectControl()
{
    m_enabledByIndex.clear();
    m_itemTexts.clear();
}

juce::String SelectControl::getPlainText (const juce::String& text)
{
    using SelectControlDetail::removeMark;
    auto plain = text.replace (MenuLayoutMark::bracketMark(), {});
    plain = removeMark (plain, MenuLayoutMark::iconWidthMark(), '}');
    plain = removeMark (plain, MenuLayoutMark::indentMark(), 0);
    plain = removeMark (plain, MenuLayoutMark::rowHeightMark(), ')');
    plain = removeMark (plain, MenuLayoutMark::colourMark(), 0);
    plain = removeMark (plain, MenuLayoutMark::percentMark(), 0);
    return plain;
}

void SelectControl::setMenu (juce::PopupMenu menu, const std::unordered_map<int, juce::String>& itemTexts)
{
    m_menu = std::move (menu);
    m_itemTexts = itemTexts;
    ++m_menuRevision;

    const auto* adapter = getValueAdapter();
    if (adapter == nullptr)
        return;

    const auto n = adapter->getNumChoices();
    m_enabledByIndex.clear();
    for (juce::PopupMenu::MenuItemIterator it (m_menu, true); it.next();)
    {
        const auto& item = it.getItem();
        if (item.itemID >= 1 && item.itemID <= n)
            m_enabledByIndex.emplace (item.itemID - 1, item.isEnabled);
    }
}

std::function<juce::String (int)> SelectControl::internCreateStringConverterFromItemValues() const
{
    std::unordered_map<int, juce::String> texts;
    if (const auto* adapter = getValueAdapter())
    {
        const auto n = adapter->getNumChoices();
        for (juce::PopupMenu::MenuItemIterator it (m_menu, true); it.next();)
        {
            const auto& item = it.getItem();
            if (item.itemID >= 1 && item.itemID <= n)
                texts.emplace (item.itemID - 1, getPlainText (item.text));
        }
    }
    for (const auto& [index, text] : m_itemTexts)
        texts.emplace (index, text);

    return [texts] (int v)
    {
        const auto found = texts.find (v);
        return found != texts.end() ? found->second : "Not found: " + juce::String (v);
    };
}

std::function<juce::String (int)> SelectControl::createStringConverterFromItemValues() const
{
    // Held safely: a converter that outlives its control answers empty texts.
    juce::Component::SafePointer<const juce::Component> self (this);
    auto seen = std::make_shared<int> (-1);
    auto cached = std::make_shared<std::function<juce::String (int)>>();
    return [self, seen, cached] (int v) -> juce::String
    {
        const auto* control = dynamic_cast<const SelectControl*> (self.getComponent());
        if (control == nullptr)
            return {};
        if (control->m_menuRevision != *seen)
        {
            *seen = control->m_menuRevision;
            *cached = control->internCreateStringConverterFromItemValues();
        }
        return *cached ? (*cached) (v) : juce::String();
    };
}

void SelectControl::clicked (juce::ModifierKeys)
{
    if (isShowing())
        grabKeyboardFocus();
    showPopup();
}

bool SelectControl::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;

    const auto code = key.getKeyCode();
    if (code == juce::KeyPress::returnKey)
    {
        if (! m_popupOpen)
            showPopup();
        return true;
    }
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::leftKey)
    {
        moveSelection (-1);
        return true;
    }
    if (code == juce::KeyPress::downKey || code == juce::KeyPress::rightKey)
    {
        moveSelection (1);
        return true;
    }
    return false;
}

bool SelectControl::keyStateChanged (bool isKeyDown)
{
    using K = juce::KeyPress;
    return isKeyDown
           && (K::isKeyCurrentlyDown (K::upKey) || K::isKeyCurrentlyDown (K::downKey)
               || K::isKeyCurrentlyDown (K::leftKey) || K::isKeyCurrentlyDown (K::rightKey));
}

void SelectControl::moveSelection (int step)
{
    auto* adapter = getValueAdapter();
    if (adapter == nullptr || step == 0)
        return;

    const auto n = adapter->getNumChoices();
    for (auto b = adapter->getValueIndex() + step; b >= 0 && b < n; b += step)
    {
        const auto found = m_enabledByIndex.find (b);
        if (found != m_enabledByIndex.end() && found->second)
        {
            adapter->setValueIndex (b, {});
            return;
        }
    }
}

juce::PopupMenu SelectControl::createPopupMenu() const
{
    auto menu = m_menu;
    const auto* adapter = getValueAdapter();
    const auto current = adapter != nullptr ? adapter->getValueIndex() + 1 : 0;

    if (SelectControlDetail::hasRealEntries (menu))
    {
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        {
            auto& item = it.getItem();
            if (item.itemID != 0)
                item.isTicked = item.itemID == current;
        }
    }
    else
        menu.addItem (1, "No choice", false);
    return menu;
}

void SelectControl::showPopup()
{
    const auto wasOpen = m_popupOpen;
    m_popupOpen = true;

    auto menu = createPopupMenu();
    menu.setLookAndFeel (&getLookAndFeel());
    if (auto* absorber = getServiceProvider().findService<PopupCloseClickAbsorber> (ServiceDomain::editor))
        absorber->openFor (this, [] {}, {});

    const auto* adapter = getValueAdapter();
    const auto current = adapter != nullptr ? adapter->getValueIndex() + 1 : 0;
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (this)
                            .withMinimumWidth (getWidth())
                            .withItemThatMustBeVisible (current),
                        juce::ModalCallbackFunction::forComponent (menuItemChosen, this));

    if (! wasOpen)
        postStateUpdate();
}

void SelectControl::hidePopup()
{
    if (! m_popupOpen)
        return;
    m_popupOpen = false;
    juce::PopupMenu::dismissAllActiveMenus();
    postStateUpdate();
}

void SelectControl::postStateUpdate()
{
    juce::Component::SafePointer<SelectControl> self (this);
    juce::MessageManager::callAsync (
        [self]
        {
            if (self != nullptr)
                self->updateControlState();
        });
}

void SelectControl::menuItemChosen (int id, SelectControl* control)
{
    if (control == nullptr)
        return;
    control->hidePopup();
    if (id != 0)
        if (auto* adapter = control->getValueAdapter())
            adapter->setValueIndex (id - 1, {});
}
