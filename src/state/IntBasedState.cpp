#include "state/IntBasedState.h"

template class SimpleStateModelWithDefault<bool, IntBasedStateStringConverter>;
template class SimpleStateModelWithDefault<int, IntBasedStateStringConverter>;
template class AbstractIntBasedState<bool>;
template class AbstractIntBasedState<int>;
template class HelperIntBasedState<2, bool>;
template class HelperIntBasedState<0, int>;
template class IntBasedState<bool, 2>;
template class IntBasedState<int, 0>;

BoolState::~BoolState() = default;

AdjustableLimitedIntState::~AdjustableLimitedIntState() = default;
