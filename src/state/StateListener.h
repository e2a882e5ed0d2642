#pragma once

/** The owning handle of a state listener: deleting it unregisters the listener from its models. */
class StateListener
{
public:
    virtual ~StateListener() = default;
};
