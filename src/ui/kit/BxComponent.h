#pragma once

#include "core/JuceHeaders.h"
#include "core/ServiceProviderCarrier.h"
#include "ui/kit/Placement.h"

/** A width and a height in pixels. */
struct ElementSize
{
    int width = 0;
    int height = 0;

    friend bool operator== (const ElementSize&, const ElementSize&) = default;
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
