#pragma once

#include "state/TypeDescriptor.h"

/** The descriptor of a value that is neither written nor read: encoding writes an element of its type name with no
    value, decoding leaves the model as it was created, and creating gives no model. For run-time models that are
    not part of a saved tree (the preset browser's filter states). Any thread (immutable). */
class EmptyTypeDescriptor : public DiverseTypeDescriptor
{
public:
    using DiverseTypeDescriptor::DiverseTypeDescriptor;

    void* create() const override { return nullptr; }
};
