#pragma once

#include "ui/kit/ControlElement.h"
#include "ui/kit/TipClient.h"

#include "state/StateListener.h"
#include "state/ValueAdapter.h"

/** A control: an element bound to a `ValueAdapter` that follows the value and tracks the mouse itself.
    Message thread. */
class ReactiveControl : public ControlElement, public TipClientHolder
{
public:
    ReactiveControl (const ServiceProvider& serviceProvider, ValueAdapterCarrier adapter);
    ~ReactiveControl() override;

    bool hitTest (int x, int y) override;
    /** The control's own adapter, else its owner's, else null. */
    ValueAdapter* getValueAdapter() const override;
    /** The on-state provider's answer when it is set, else the element rule. */
    bool isOn() const override;
    /** Repaints, recomputes the state, then calls the value-change callback. */
    void valueChanged (ValueAdapter& adapter, StateUpdateContext context) override;

    /** Creates the tip client on first use and replaces its text. */
    void setTip (const juce::String& text);
    TipClient* getTipClient() const override { return m_tipClient.get(); }

    /** When set, it alone decides whether the control is on. */
    std::function<bool()> m_onStateProvider;
    /** Called after the control has reacted to a value change. */
    ValueAdapter::ValueAdapterFunction m_valueChangeCallback;
    /** When it holds segments, only points inside it hit the control. */
    std::shared_ptr<juce::Path> m_hitPath;

private:
    ValueAdapterCarrier m_adapter;
    std::unique_ptr<StateListener> m_adapterListener;
    std::unique_ptr<TipClient> m_tipClient;
};
