#pragma once

#include "ui/kit/MouseMovable.h"

class FloatState;
class StateListener;

/** Binds a `MouseMovable` to a `FloatState`: a drag edits the state as one change gesture, and a change made
    elsewhere moves the movable without telling its listeners. Made with `new`; it deletes itself when its component
    or its movable goes. Message thread. */
class MouseMovableStateAdapter : public ServiceProviderCarrier,
                                 public juce::ComponentListener,
                                 public MouseMovable::Listener
{
public:
    MouseMovableStateAdapter (const ServiceProvider& serviceProvider, FloatState& state, MouseMovable& movable);
    ~MouseMovableStateAdapter() override;

    void dragStarted (MouseMovable&) override;
    void valueChanged (float value) override;
    void dragEnded (MouseMovable&) override;
    void movableBeingDeleted (MouseMovable&) override;
    void componentBeingDeleted (juce::Component&) override;

private:
    FloatState& m_state;
    std::unique_ptr<StateListener> m_listener;
    MouseMovable* m_movable;
    /** A drag began its gesture and has not ended it. */
    bool m_inGesture = false;
};
