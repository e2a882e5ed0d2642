#pragma once

#include "model/FlexerId.h"
#include "state/StateListener.h"
#include "ui/kit/CompositeControl.h"

#include <memory>
#include <vector>

class ClickControl;
class FlipControl;
class PluginState;

/** One module of the chain in the module line: the module's icon and short name; under the mouse a power switch
    (bound to the module's "on" flag), a remove button and a move icon. A click selects, a sideways drag reorders and
    the remove button removes; the button reports these to its listener and changes nothing itself. Message thread. */
class FlexerButton : public CompositeControl
{
public:
    class Listener
    {
    public:
        virtual void dragStarted (FlexerId id, int x) = 0;
        virtual void dragMoved (FlexerId id, int x) = 0;
        virtual void dragEnded (FlexerId id, int x) = 0;
        virtual void buttonClicked (FlexerId id) = 0;
        virtual void removeClicked (FlexerId id) = 0;
        virtual ~Listener() = default;
    };

    /** Milliseconds after the highlight began during which the remove button ignores clicks. */
    static constexpr juce::uint32 removeGuardMs = 400;
    /** Milliseconds the highlight outlives the pointer. */
    static constexpr int hoverExitDelayMs = 20;
    static constexpr int toolWidth = 64;
    static constexpr int height = 48;

    FlexerButton (const ServiceProvider& provider, Listener& listener, FlexerId id);
    ~FlexerButton() override;

    FlexerId getFlexerId() const noexcept { return m_id; }
    void setHighlighted (bool highlighted);
    bool isHighlighted() const noexcept { return m_highlighted; }
    bool isDragging() const noexcept { return m_dragging; }
    /** The preferred width: 64 for tools, else the width the line wants. */
    int getPreferredWidth() const noexcept;

    /** The remove click with the time it happened: ignored within the guard time after the highlight began. */
    void handleRemoveClick (juce::uint32 nowMs);

    FlipControl* getPowerSwitch() const noexcept { return m_power; }
    ClickControl* getRemoveButton() const noexcept { return m_remove; }
    juce::uint32 getHighlightStart() const noexcept { return m_highlightStart; }

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    bool isOn() const override { return selected; }

    // Written by the module line.
    bool selected = false;
    int maxX = 1000;
    int width = -1;

private:
    class MouseTracker;
    void trackMouseEnter();
    void trackMouseExit();
    void reselectStyle();

    PluginState* m_state = nullptr;
    Listener& m_listener;
    FlexerId m_id;
    bool m_on = false;
    FlipControl* m_power = nullptr;
    ClickControl* m_remove = nullptr;
    int m_dragStartX = 0;
    bool m_dragging = false;
    juce::uint32 m_highlightStart = 0;
    int m_hoverGeneration = 0;
    bool m_trackingEnabled = true;
    bool m_highlighted = false;
    std::unique_ptr<MouseTracker> m_tracker;
    std::vector<std::unique_ptr<StateListener>> m_listeners;
    juce::WeakReference<FlexerButton>::Master masterReference;
    friend class juce::WeakReference<FlexerButton>;
};
