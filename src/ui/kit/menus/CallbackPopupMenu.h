#pragma once

#include "ui/kit/menus/MenuBuilder.h"

/** A popup menu whose entries carry their own actions: entry k (numbered from 1 in the order of addItem) runs
    action k. The actions outlive the menu object while its popup is open. Message thread. */
class CallbackPopupMenu : public ServiceProviderCarrier, public juce::PopupMenu
{
public:
    using Actions = std::vector<std::function<void()>>;

    CallbackPopupMenu (const ServiceProvider& serviceProvider, juce::LookAndFeel* lookAndFeel = nullptr);
    ~CallbackPopupMenu();

    /** Appends a selectable entry that runs the action when chosen. */
    CallbackPopupMenu&
    addItem (std::function<void()> action, const juce::String& text, bool enabled = true, bool ticked = false);

    /** Headers, text blocks, spacers and sub-menus go through the builder. */
    MenuBuilder& getBuilder() noexcept { return m_builder; }

    /** Shows the menu for the options' target component (required); the chosen entry's action runs later. */
    void showMenuAsync (const juce::PopupMenu::Options& options,
                        std::function<void()> onClose,
                        std::function<void()> onAbsorbedClick);

    /** The handler JUCE calls with the chosen id: nothing when the target is gone, for ids of 0 or less, or for an
        entry whose action is empty. */
    static std::function<void (int)> makeResultHandler (std::shared_ptr<Actions> actions, juce::Component* target);

    const std::shared_ptr<Actions>& getActions() const noexcept { return m_actions; }

private:
    MenuBuilder m_builder;
    std::shared_ptr<Actions> m_actions = std::make_shared<Actions>();
};
