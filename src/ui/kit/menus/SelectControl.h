#pragma once

#include "ui/kit/ClickControl.h"

#include <unordered_map>

/** The drop-down selector: pressing it opens a popup of the choices (entry id = value index + 1) and choosing one
    sets the value; Return opens it, the arrow keys step to the next enabled choice. It draws itself and its popup
    with the editor's "BxLookAndFeel" service, which reads the menu markup. Message thread. */
class SelectControl : public ClickControl
{
public:
    SelectControl (const ServiceProvider& serviceProvider,
                   ValueAdapterCarrier adapter,
                   std::unique_ptr<ControlLayout> layout = {},
                   juce::PopupMenu menu = {});
    ~SelectControl() override;

    /** Installs the menu and texts for value indices that have no entry. */
    void setMenu (juce::PopupMenu menu, const std::unordered_map<int, juce::String>& itemTexts = {});
    const juce::PopupMenu& getMenu() const noexcept { return m_menu; }

    /** Value index to text, from the menu (first entry wins) and then the explicit texts; it follows later menus.
        The function holds the control safely and answers empty texts once the control is gone. */
    std::function<juce::String (int)> createStringConverterFromItemValues() const;
    std::function<juce::String (int)> internCreateStringConverterFromItemValues() const;

    bool isOn() const override { return m_popupOpen; }
    /** The arrow keys step through the choices, Return opens the popup: only while the control holds the keys
        (`EditorKeyRouter`). */
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

    /** Steps to the next enabled choice in the direction; no wrapping. */
    virtual void moveSelection (int step);
    virtual void showPopup();
    virtual void hidePopup();
    /** The popup's result: hides it and sets value id - 1 unless dismissed (0). */
    static void menuItemChosen (int id, SelectControl* control);

    /** The menu as the popup shows it: the current value's entry ticked, "No choice" for an empty menu, drawn by
        this control's look-and-feel. */
    juce::PopupMenu createPopupMenu() const;
    /** How the popup is shown: below this control (above when there is no room), at least as wide as the control,
        opened on the current value's entry (highlighted and scrolled into view). */
    juce::PopupMenu::Options createPopupOptions();
    bool isPopupOpen() const noexcept { return m_popupOpen; }

    /** Runs right before the popup opens (a menu that follows folders refreshes itself here); may be empty. */
    std::function<void()> m_beforeOpen;

    /** The entry's visible text: the menu layout marks removed. */
    static juce::String getPlainText (const juce::String& text);

protected:
    void clicked (juce::ModifierKeys) override;

private:
    void postStateUpdate();

    juce::PopupMenu m_menu;
    std::unordered_map<int, juce::String> m_itemTexts;
    int m_menuRevision = -1;
    std::unordered_map<int, bool> m_enabledByIndex;
    bool m_popupOpen = false;
};
