#include "ui/kit/ReactiveControl.h"

ReactiveControl::ReactiveControl (const ServiceProvider& serviceProvider, ValueAdapterCarrier adapter)
    : ControlElement (serviceProvider)
    , m_adapter (std::move (adapter))
{
    if (m_adapter)
        m_adapterListener = m_adapter->createValueAdapterListener (
            false,
            [this] (ValueAdapter& changed, StateUpdateContext context) { valueChanged (changed, context); });

    installMouseStateHandler();
    updateControlState();
}

ReactiveControl::~ReactiveControl()
{
    m_valueChangeCallback = nullptr;
    m_hitPath.reset();
    m_tipClient.reset();
    m_onStateProvider = nullptr;
    m_adapterListener.reset();
    m_adapter.reset();
}

bool ReactiveControl::hitTest (int x, int y)
{
    bool interceptsSelf = false;
    bool interceptsChildren = false;
    getInterceptsMouseClicks (interceptsSelf, interceptsChildren);

    if (! interceptsSelf)
    {
        if (! interceptsChildren)
            return false;

        bool childHit = false;
        for (auto index = getNumChildComponents(); --index >= 0;)
        {
            auto* child = getChildComponent (index);
            if (! child->isVisible())
                continue;
            const auto local = child->getLocalPoint (this, juce::Point<int> (x, y));
            if (child->getLocalBounds().contains (local) && child->hitTest (local.x, local.y))
            {
                childHit = true;
                break;
            }
        }
        if (! childHit)
            return false;
    }

    if (m_hitPath != nullptr && ! m_hitPath->isEmpty())
        return m_hitPath->contains ((float) x, (float) y);
    return true;
}

ValueAdapter* ReactiveControl::getValueAdapter() const
{
    return m_adapter ? m_adapter.get() : ControlElement::getValueAdapter();
}

bool ReactiveControl::isOn() const
{
    if (m_onStateProvider)
        return m_onStateProvider();
    return ControlElement::isOn();
}

void ReactiveControl::valueChanged (ValueAdapter& adapter, StateUpdateContext context)
{
    juce::Component::SafePointer<juce::Component> self (this);
    ControlElement::valueChanged (adapter, context);
    if (self != nullptr && m_valueChangeCallback)
        m_valueChangeCallback (adapter, context);
}

void ReactiveControl::setTip (const juce::String& text)
{
    if (m_tipClient == nullptr)
        m_tipClient = std::make_unique<TipClient> (getServiceProvider(), this);
    m_tipClient->setTip (text);
}
