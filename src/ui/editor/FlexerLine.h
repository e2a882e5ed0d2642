#pragma once

#include "ui/editor/FlexerButton.h"
#include "ui/kit/Box.h"

#include <array>
#include <vector>

class ClickControl;
class FlexerScreen;
class LibraryView;
class PluginState;

/** The strip of module buttons under the top bar, one per module of the chain in chain order, then the add button.
    It turns the buttons' gestures into state changes: selection ("selectedSection"), reordering ("moduleSlots") and
    removal; the add button opens the module screen. It rebuilds itself from the state on every change, and watches
    the preset browser, the module screen and the trigger panel: whatever the line is used for hides the browser and
    shows the module screen or the module's editor. Message thread. */
class FlexerLine : public Box, public FlexerButton::Listener, private juce::ComponentListener
{
public:
    static constexpr int originX = 3;
    static constexpr int gap = 3;
    static constexpr int maxAddWidth = 87;

    /** `browser` and `triggerPanel` may be null (a line without them only follows the module screen). */
    FlexerLine (const ServiceProvider& provider,
                FlexerScreen& screen,
                LibraryView* browser,
                juce::Component* triggerPanel);
    ~FlexerLine() override;

    /** The width of a module button with `chainLength` modules in the chain: 87 up to 11, 79 for 12 and 13. */
    static int buttonWidthFor (int chainLength) noexcept;
    /** Where a button dragged to x lands among n visible buttons of the given stride (button width + gap). */
    static int dropIndexFor (int x, int stride, int n) noexcept;
    /** The 16 "moduleSlots" entries after moving `id` to `index` of the visible list. */
    static std::array<FlexerId, 16> reorder (const std::vector<FlexerId>& visible, FlexerId id, int index);

    void updateLayout();
    void moveModule (FlexerId id, int x);
    void selectModule (FlexerId id);
    void removeModule (FlexerId id);
    void updateVisibility();
    bool hasUnavailableModule() const;

    const std::vector<FlexerId>& getVisibleList() const noexcept { return m_visible; }
    FlexerButton* getButton (FlexerId id) const noexcept;
    ClickControl* getAddButton() const noexcept { return m_addButton; }

    void dragStarted (FlexerId, int) override;
    void dragMoved (FlexerId id, int x) override { moveModule (id, x); }
    void dragEnded (FlexerId, int) override;
    void buttonClicked (FlexerId id) override { selectModule (id); }
    void removeClicked (FlexerId id) override { removeModule (id); }

    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

private:
    void componentVisibilityChanged (juce::Component&) override { updateVisibility(); }
    FlexerId selectedModule() const;
    bool anyInChain() const;
    void selectLastSectionOf (FlexerId id);
    /** Closes the module screen and the preset browser: the module's editor is what the user sees. */
    void showModuleEditor();
    void hideBrowser();
    void hideTriggerPanel();
    bool isBrowserVisible() const;

    PluginState* m_state = nullptr;
    FlexerScreen& m_screen;
    juce::Component::SafePointer<juce::Component> m_screenAlive;
    juce::Component::SafePointer<LibraryView> m_browser;
    juce::Component::SafePointer<juce::Component> m_triggerPanel;
    std::array<FlexerButton*, 16> m_buttons{};
    std::vector<FlexerId> m_visible;
    /** The chain and the document's dirty flag when the running drag began. */
    std::vector<FlexerId> m_dragStartOrder;
    bool m_dragStartDirty = false;
    ClickControl* m_addButton = nullptr;
    std::vector<std::unique_ptr<StateListener>> m_listeners;
};
