#include "state/FloatState.h"

template class SimpleStateModelWithDefault<float, FloatStateStringConverter>;

FloatBasedState<float>::~FloatBasedState() = default;

FloatState::~FloatState() = default;
