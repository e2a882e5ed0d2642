#pragma once

#include "ui/editor/FlexerButton.h"
#include "ui/kit/Box.h"

#include <array>
#include <vector>

class ClickControl;
class FlexerScreen;
class PluginState;

/** The strip of module buttons under the top bar, one per module of the chain in chain order, then the add button.
    It turns the buttons' gestures into state changes: selection ("selectedSection"), reordering ("moduleSlots") and
    removal; the add button opens the module screen. It rebuilds itself from the state on every change. Message
    thread. */
class FlexerLine : public Box, public FlexerButton::Listener, private juce::ComponentListener
{
public:
    static constexpr int originX = 3;
    static constexpr int gap = 3;
    static constexpr int maxAddWidth = 87;

    FlexerLine (const ServiceProvider& provider, FlexerScreen& screen);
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

    void dragStarted (FlexerId, int) override {}
    void dragMoved (FlexerId id, int x) override { moveModule (id, x); }
    void dragEnded (FlexerId, int) override { updateLayout(); }
    void buttonClicked (FlexerId id) override { selectModule (id); }
    void removeClicked (FlexerId id) override { removeModule (id); }

    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

private:
    void componentVisibilityChanged (juce::Component&) override { updateVisibility(); }
    FlexerId selectedModule() const;
    bool anyInChain() const;
    void selectLastSectionOf (FlexerId id);

    PluginState* m_state = nullptr;
    FlexerScreen& m_screen;
    juce::Component::SafePointer<juce::Component> m_screenAlive;
    std::array<FlexerButton*, 16> m_buttons{};
    std::vector<FlexerId> m_visible;
    ClickControl* m_addButton = nullptr;
    std::vector<std::unique_ptr<StateListener>> m_listeners;
};
