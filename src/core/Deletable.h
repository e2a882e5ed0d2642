#pragma once

/** Base of everything that is owned and deleted through a base pointer: services, the registry handle,
    state models and modification records. Any thread.
*/
class Deletable
{
public:
    Deletable() = default;
    Deletable (const Deletable&) = default;
    Deletable (Deletable&&) = default;
    Deletable& operator= (const Deletable&) = default;
    Deletable& operator= (Deletable&&) = default;
    virtual ~Deletable() = default;
};
