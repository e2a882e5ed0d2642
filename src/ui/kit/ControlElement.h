#pragma once

#include "ui/kit/ConfigurableElement.h"
#include "ui/kit/ControlState.h"
#include "ui/kit/ControlStateValuesProvider.h"
#include "ui/kit/MouseStateHandler.h"
#include "ui/kit/ParameterControl.h"

#include "state/StateUpdateContext.h"

class ValueAdapter;

/** The base of every drawn part and of the controls themselves. It knows its `ControlState` (from the mouse, the
    on-ness of its value and the enablement of the component tree), finds per-state style values with the
    fallback chain, and links a passive part to the control it belongs to, whose state it shows.
    Message thread. */
class ControlElement : public ConfigurableElement, public ParameterControl
{
public:
    explicit ControlElement (const ServiceProvider& serviceProvider);
    ~ControlElement() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void enablementChanged() override;

    /** Makes the element a part of `owner`; the element then shows the owner's state. */
    virtual void setOwnerControl (ControlElement* owner);
    ControlElement* getOwnerControl() const noexcept { return m_ownerControl; }

    /** The owner's adapter, or null without an owner (a control answers with its own adapter first). */
    ValueAdapter* getValueAdapter() const override;
    std::optional<int> getParameterIndex() const override { return m_parameterIndex; }
    void setParameterIndex (std::optional<int> index) { m_parameterIndex = index; }

    virtual MouseState getMouseState() const;
    virtual bool isOn() const;
    virtual ControlState getControlState() const;
    /** Stores the new state and calls `controlStateChanged` when the two differ. */
    virtual void setControlState (ControlState newState, ControlState previousState);
    /** Recomputes the state of an element that tracks the mouse; a passive part does nothing. */
    virtual void updateControlState();
    /** Called by the mouse-state handler when the mouse state changed. */
    virtual void mouseStateChanged();
    /** Repaints and calls the control-state callback. */
    virtual void controlStateChanged();
    void styleChanged() override;
    /** Repaints and recomputes the state. */
    virtual void valueChanged (ValueAdapter& adapter, StateUpdateContext context);

    /** The element can be on, and is on while its value is non-zero. */
    void setOnStateFromValue (bool onStateFromValue) noexcept { m_onStateFromValue = onStateFromValue; }
    bool hasOnStateFromValue() const noexcept { return m_onStateFromValue; }
    MouseStateHandler* getMouseStateHandler() const noexcept { return m_mouseStateHandler.get(); }

    /** Whether the selected style list holds the attribute of a state. */
    template <AttributeType T>
    std::function<bool (ControlState)> attributeChecker (const ControlStateValuesProvider<T>& provider) const
    {
        return [this, &provider] (ControlState state) { return getStyle().contains (provider[state].getKey()); };
    }

    /** The value of a per-state attribute for `state`, following the fallback chain; the type's default
        (transparent black for colours) when even NORMAL has none. */
    template <AttributeType T>
    AttributePayloadType<T> stateValue (ControlState state, const ControlStateValuesProvider<T>& provider) const
    {
        const auto& style = getStyle();
        for (;;)
        {
            if (const auto* value = style.get (provider[state]))
                return *value;
            if (state == ControlState::NORMAL)
                return AttributePayloadType<T>{};
            state = getFallbackState (state);
        }
    }

    /** As stateValue, for the element's current state. */
    template <AttributeType T>
    AttributePayloadType<T> stateValue (const ControlStateValuesProvider<T>& provider) const
    {
        return stateValue (getControlState(), provider);
    }

    std::function<void (MouseState)> m_mouseStateCallback;
    std::function<void (ControlState)> m_controlStateCallback;

protected:
    /** Makes the element track the mouse itself (controls do). */
    void installMouseStateHandler();

    ControlState m_controlState = ControlState::NORMAL;

private:
    std::unique_ptr<MouseStateHandler> m_mouseStateHandler;
    ControlElement* m_ownerControl = nullptr;
    bool m_onStateFromValue = false;
    std::optional<int> m_parameterIndex;
};
