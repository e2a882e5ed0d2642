#include "ui/kit/MouseMovableStateAdapter.h"

#include "state/FloatState.h"
#include "ui/kit/EditorServices.h"

#include <utility>

MouseMovableStateAdapter::MouseMovableStateAdapter (const ServiceProvider& serviceProvider,
                                                    FloatState& state,
                                                    MouseMovable& movable)
    : ServiceProviderCarrier (serviceProvider)
    , m_state (state)
    , m_movable (&movable)
{
    m_movable->addListener (*this);
    m_movable->getComponent().addComponentListener (this);
    if (auto* controls = serviceProvider.findService<StateControls> (ServiceDomain::editor))
        controls->registerControl (state, m_movable->getComponent());

    m_listener = m_state.createValueAdapterListener (true,
                                                     [this] (ValueAdapter& adapter, StateUpdateContext context)
                                                     {
                                                         const auto phase = context.getPhase();
                                                         if (phase >= StateUpdateContext::gestureBegin
                                                             && phase <= StateUpdateContext::sliderDragEnd)
                                                             return;
                                                         if (m_movable != nullptr)
                                                             m_movable->setValueSilently (adapter.getValueNormalised());
                                                     });
}

MouseMovableStateAdapter::~MouseMovableStateAdapter()
{
    if (m_movable != nullptr)
    {
        m_movable->removeListener (*this);
        m_movable->getComponent().removeComponentListener (this);
    }
    // A drag cut short by closing the editor ends its gesture; an idle control sends nothing.
    if (std::exchange (m_inGesture, false))
        m_state.endGesture();
    m_listener.reset();
}

void MouseMovableStateAdapter::dragStarted (MouseMovable&)
{
    if (std::exchange (m_inGesture, true))
        return;
    m_state.beginGesture();
}

void MouseMovableStateAdapter::valueChanged (float value)
{
    m_state.setValueNormalised ({}, value);
}

void MouseMovableStateAdapter::dragEnded (MouseMovable&)
{
    if (std::exchange (m_inGesture, false))
        m_state.endGesture();
}

void MouseMovableStateAdapter::movableBeingDeleted (MouseMovable&)
{
    delete this;
}

void MouseMovableStateAdapter::componentBeingDeleted (juce::Component&)
{
    delete this;
}
