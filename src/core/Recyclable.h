#pragma once

/** An object that returns itself to the pool it came from instead of being deleted. */
class Recyclable
{
public:
    virtual ~Recyclable() = default;

    /** Drops what the element holds before it goes back to its pool. */
    virtual void clearForReuse() {}

    /** Returns the element to its pool (or deletes it when the pool is full). */
    virtual void recycle() = 0;
};
