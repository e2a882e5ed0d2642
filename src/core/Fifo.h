#pragma once

/** Interface of the system's pointer FIFOs. */
template <typename T>
class Fifo
{
public:
    virtual ~Fifo() = default;

    /** Stores an element; false only when it was not taken (the element stays with the caller). */
    virtual bool push (const T& value) = 0;

    /** Takes the oldest element into out; false (out untouched) when there is none. */
    virtual bool pop (T& out) = 0;

    virtual bool isEmpty() = 0;
};
