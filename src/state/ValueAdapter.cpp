#include "state/ValueAdapter.h"

std::unique_ptr<StateListener> ValueAdapter::createAdapterListener (bool callNow, AdapterFunction function)
{
    return createValueAdapterListener (callNow,
                                       [function = std::move (function)] (ValueAdapter& adapter, StateUpdateContext)
                                       { function (adapter); });
}
