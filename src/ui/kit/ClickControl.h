#pragma once

#include "ui/kit/CompositeControl.h"

/** The clickable composite control: a click fires at a release over the control (or at the press, when
    `m_clickOnMouseDown` is set), never with Ctrl, Alt and Command all held and never while disabled. The
    subclass's `clicked` runs first, then the creator's callback. Message thread. */
class ClickControl : public CompositeControl
{
public:
    ClickControl (const ServiceProvider& serviceProvider, ValueAdapterCarrier adapter = {});
    ~ClickControl() override;

    /** The callback ignores the modifier keys. */
    template <typename F>
    void setOnClick (F f)
    {
        m_onClick = [f = std::move (f)] (juce::ModifierKeys) { f(); };
    }

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    /** Runs a click: nothing while disabled; `clicked`, then the callback while the control still exists. */
    void click (juce::ModifierKeys modifiers);

    bool m_clickOnMouseDown = false;

protected:
    /** The subclass's reaction to a click. */
    virtual void clicked (juce::ModifierKeys) {}

    std::function<void (juce::ModifierKeys)> m_onClick;
};
