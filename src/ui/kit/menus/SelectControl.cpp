#include "ui/kit/menus/SelectControl.h"

#include "ui/kit/EditorKeyRouter.h"
#include "ui/kit/menus/PopupCloseClickAbsorber.h"
#include "ui/lookandfeel/BxLookAndFeel.h"

namespace SelectControlDetail
{
bool hasRealEntries (const juce::PopupMenu& menu)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            return true;
    return false;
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
    // The popup inherits it: menu markup is read by the product's look-and-feel only.
    if (auto* lookAndFeel = serviceProvider.findService<BxLookAndFeel> (ServiceDomain::editor))
        setLookAndFeel (lookAndFeel);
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
    static const BxLookAndFeel::MenuStyle marks;
    auto plain = text;
    BxLookAndFeel::stripTag (marks.columnHeaderTag, plain);
    BxLookAndFeel::stripNumber (marks.extraWidthTag, '}', plain, nullptr);
    BxLookAndFeel::stripNumber (marks.minWidthTag, '>', plain, nullptr);
    BxLookAndFeel::stripNumber (marks.heightTag, ')', plain, nullptr);
    BxLookAndFeel::stripColour (marks.textColourTag, plain, nullptr);
    BxLookAndFeel::stripColour (marks.highlightColourTag, plain, nullptr);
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
    juce::Component::SafePointer<SelectControl> self (const_cast<SelectControl*> (this));
    auto seen = std::make_shared<int> (-1);
    auto cached = std::make_shared<std::function<juce::String (int)>>();
    return [self, seen, cached] (int v) -> juce::String
    {
        const SelectControl* control = self.getComponent();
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
    if (auto* router = EditorKeyRouter::find (*this))
        router->focus (*this);
    else if (isShowing())
        grabKeyboardFocus();
    showPopup();
}

void SelectControl::focusGained (FocusChangeType cause)
{
    ClickControl::focusGained (cause);
    if (auto* router = EditorKeyRouter::find (*this))
        router->focusGained (*this, cause);
}

void SelectControl::focusLost (FocusChangeType cause)
{
    ClickControl::focusLost (cause);
    if (auto* router = EditorKeyRouter::find (*this))
        router->focusLost (*this, cause);
}

bool SelectControl::keyPressed (const juce::KeyPress& key)
{
    if (auto* router = EditorKeyRouter::find (*this); router != nullptr && ! router->takesKeys (*this))
        return false;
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
    if (auto* router = EditorKeyRouter::find (*this); router != nullptr && ! router->takesKeys (*this))
        return false;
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
    menu.setLookAndFeel (&getLookAndFeel());
    return menu;
}

juce::PopupMenu::Options SelectControl::createPopupOptions()
{
    const auto* adapter = getValueAdapter();
    const auto current = adapter != nullptr ? adapter->getValueIndex() + 1 : 0;
    return juce::PopupMenu::Options()
        .withTargetComponent (this)
        .withMinimumWidth (getWidth())
        .withInitiallySelectedItem (current)
        .withItemThatMustBeVisible (current);
}

void SelectControl::showPopup()
{
    if (m_beforeOpen)
        m_beforeOpen();
    const auto wasOpen = m_popupOpen;
    m_popupOpen = true;

    auto menu = createPopupMenu();
    if (auto* absorber = getServiceProvider().findService<PopupCloseClickAbsorber> (ServiceDomain::editor))
        absorber->openFor (this, [] {}, {});
    menu.showMenuAsync (createPopupOptions(), juce::ModalCallbackFunction::forComponent (menuItemChosen, this));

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
