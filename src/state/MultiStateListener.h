#pragma once

#include "state/SimpleStateModel.h"
#include "state/StateListener.h"

/** One listener registered on several leaves of value types T...: calls F with the change context (or with nothing)
    whenever any of them changes. Registering it does not call F; deleting it unregisters it from every leaf. */
template <typename F, typename... T>
class MultiStateListener final : public StateModel::Broadcaster::Listener, public StateListener
{
public:
    explicit MultiStateListener (F function, SimpleStateModel<T>&... models)
        : m_function (std::move (function))
    {
        (models.attach (this), ...);
    }

    void stateChanged (StateUpdateContext context, StateModel&) override
    {
        if constexpr (std::is_invocable_v<F&, StateUpdateContext>)
            m_function (context);
        else
            m_function();
    }

private:
    F m_function;
};

/** Makes a MultiStateListener, deducing the leaves' value types. */
template <typename F, typename... T>
std::unique_ptr<MultiStateListener<F, T...>> makeMultiStateListener (F function, SimpleStateModel<T>&... models)
{
    return std::make_unique<MultiStateListener<F, T...>> (std::move (function), models...);
}
