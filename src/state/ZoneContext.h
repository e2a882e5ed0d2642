#pragma once

#include <cstdint>
#include <memory>

class Deletable;

/** Disposes of objects that a change hands over to a model, in the way its zone requires (at once, or later on
    another thread, so that a real-time thread never frees memory). */
class Disposer
{
public:
    virtual ~Disposer() = default;
    /** Takes ownership of the object and deletes it. */
    virtual void dispose (Deletable* object) = 0;
    /** Takes over one reference of a shared payload and releases it. */
    virtual void disposeShared (std::shared_ptr<void> payload) = 0;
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

/** The zone of a tree under a modification environment: the audio side's (2) or the user edits' (3). It does not
    own its disposer. */
class ActiveZoneContext final : public ZoneContext
{
public:
    ActiveZoneContext (std::uint8_t kind, Disposer& disposer) noexcept
        : m_kind (kind)
        , m_disposer (&disposer)
    {
    }

    std::uint8_t getZoneKind() const override { return m_kind; }
    Disposer& getDisposer() const override { return *m_disposer; }

private:
    std::uint8_t m_kind;
    Disposer* m_disposer;
};

/** The zone of a tree without environment: kind 1, objects are deleted at once. Any thread. */
class LocalZoneContext final : public ZoneContext
{
public:
    static LocalZoneContext& getInstance();

    std::uint8_t getZoneKind() const override { return 1; }
    Disposer& getDisposer() const override;
};
