#pragma once

#include <cstdint>

class Deletable;

/** Disposes of objects that a change hands over to a model, in the way its zone requires (at once, or later on
    another thread). */
class Disposer
{
public:
    virtual ~Disposer() = default;
    virtual void dispose (Deletable* object) = 0;
};

/** Where a change is made: the zone kind (1 outside any environment, 2 audio side, 3 user edits) and the disposer of
    that zone. */
class ZoneContext
{
public:
    virtual ~ZoneContext() = default;
    virtual std::uint8_t getZoneKind() const = 0;
    virtual Disposer& getDisposer() const = 0;
};

/** The zone of a tree without environment: kind 1, objects are deleted at once. Any thread. */
class LocalZoneContext final : public ZoneContext
{
public:
    static LocalZoneContext& getInstance();

    std::uint8_t getZoneKind() const override { return 1; }
    Disposer& getDisposer() const override;
};
