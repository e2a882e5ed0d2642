#pragma once

#include "library/filter/FilterStates.h"
#include "state/IntBasedState.h"
#include "ui/kit/BxComponent.h"

#include <unordered_map>

class CallbackPopupMenu;
class DatabaseController;
class PresetFilter;
class SetControl;
class StateListener;
struct BinaryObject;
struct LibraryCategory;

/** The left column of the preset browser: the fixed row (showcase pack, all presets, my presets), then one block per
    pack category (a picture button for the whole category, its name and a text button per pack "category@title").
    A click selects its `PackFilter` in the preset filter, which narrows the list; the browser header shows the
    selected title and picture. Rebuilt from the pack table on a whole-state reset of the pack filter (after a sync).
    Message thread. */
class PresetPackFilterControl : public BxComponent, private juce::Timer
{
public:
    struct FixedEntry
    {
        PackFilter::Kind kind;
        juce::String name;
        juce::String tooltip;
    };

    struct PackPictures
    {
        const BinaryObject* small = nullptr;
        const BinaryObject* large = nullptr;
    };

    PresetPackFilterControl (const ServiceProvider& serviceProvider,
                             PresetFilter& filter,
                             const std::vector<LibraryCategory>& pictures);
    ~PresetPackFilterControl() override;

    /** The showcase pack, all presets, my presets. */
    virtual std::vector<FixedEntry> getFixedEntries() const;

    /** Deletes every child and builds the column anew; the button numbering restarts, so that the selected button
        state (0..99) can always mark the selection however often the column is rebuilt. The packs are read with the
        library's short waits: while another holds the library, the column shows what it could read (the fixed
        entries at least) and builds itself again every `retryMilliseconds` until it reads the whole pack table. */
    void createPackButtons();

    static constexpr int retryMilliseconds = 500;
    /** Whether a rebuild waits for the library to be free. */
    bool isRetryPending() const;

    /** Every pack and category button, in the order built. */
    const std::vector<SetControl*>& getButtons() const noexcept { return m_buttons; }
    /** The filter of each button (same order as getButtons). */
    const std::vector<PackFilter>& getButtonFilters() const noexcept { return m_buttonFilters; }
    /** The value of the button that shows as selected. */
    int getSelectedButton() const noexcept { return m_selectedButton.getValue(); }
    juce::Component* getArrow() const noexcept { return m_arrow; }

    /** The menu of a pack's button: the entries that `m_packMenuEntries` gives for the pack; null when it gives
        none. */
    std::unique_ptr<CallbackPopupMenu> createPackMenu (const juce::String& packName) const;
    /** Opens the pack's menu at its button (a right-click on the button does). */
    void openPackMenu (juce::Component& button, const juce::String& packName);

    /** Fills the menu of a pack's button (its "category@title" name); the library view sets it. */
    std::function<void (CallbackPopupMenu&, const juce::String&)> m_packMenuEntries;

private:
    void timerCallback() override;
    PackPictures& picturesFor (const juce::String& name);
    void setupButton (SetControl* button,
                      const PackFilter& filter,
                      const juce::String& title,
                      const BinaryObject& largePicture,
                      int centreY);
    SetControl* makeButton (const juce::String& packName = {});

    DatabaseController& m_controller;
    PresetFilter& m_filter;
    int m_buttonCounter = 0;
    IntState<100> m_selectedButton{ 0 };
    juce::Component* m_arrow = nullptr;
    std::unordered_map<juce::String, PackPictures> m_pictures;
    std::vector<SetControl*> m_buttons;
    std::vector<PackFilter> m_buttonFilters;
    std::vector<std::unique_ptr<StateListener>> m_listeners;
};
