#pragma once

#include "core/JuceHeaders.h"
#include "core/ServiceProviderCarrier.h"

/** A width and a height in pixels. */
struct ElementSize
{
    int width = 0;
    int height = 0;

    friend bool operator== (const ElementSize&, const ElementSize&) = default;
};

/** Positions a component inside its parent. */
class Placement
{
public:
    virtual ~Placement() = default;
    virtual void apply (juce::Component& component) const = 0;
};

/** Puts a component at (x, y) and keeps its size; a coordinate of the smallest int keeps the current one. */
class TopLeft : public Placement
{
public:
    static constexpr int keep = std::numeric_limits<int>::min();

    TopLeft (int x, int y) noexcept
        : m_x (x)
        , m_y (y)
    {
    }

    void apply (juce::Component& component) const override
    {
        component.setTopLeftPosition (m_x == keep ? component.getX() : m_x, m_y == keep ? component.getY() : m_y);
    }

private:
    int m_x;
    int m_y;
};

/** A component that owns its children (they are deleted with it, last child first) and knows the editor's
    services. Message thread. */
class BxComponent : public juce::Component, public ServiceProviderCarrier
{
public:
    explicit BxComponent (const ServiceProvider& serviceProvider);
    ~BxComponent() override;

    /** Lets the placement position the component, then adds it visible to the parent, topmost. */
    virtual void place (juce::Component& parent, const Placement& placement);

protected:
    /** Removes and deletes every child, the last first. */
    void deleteOwnedChildren();
};
