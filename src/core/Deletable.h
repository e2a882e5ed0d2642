#pragma once

/** Base of everything that is owned and deleted through a base pointer: services, the registry handle,
    state models and modification records. Any thread.
*/
class Deletable
{
public:
    virtual ~Deletable() = default;
};
