#pragma once

#include "state/StateListener.h"
#include "state/StateModel.h"

#include <functional>

/** A listener on any number of state models that calls one function with the change's context. The owner keeps it
    and deletes it before what the function uses. Message thread. */
class StateChangeListener final : public StateModel::Broadcaster::Listener, public StateListener
{
public:
    explicit StateChangeListener (std::function<void (StateUpdateContext)> function)
        : m_function (std::move (function))
    {
    }

    void stateChanged (StateUpdateContext context, StateModel&) override { m_function (context); }

private:
    std::function<void (StateUpdateContext)> m_function;
};
