#include "ui/kit/BxComponent.h"

BxComponent::BxComponent (const ServiceProvider& serviceProvider)
    : ServiceProviderCarrier (serviceProvider)
{
}

BxComponent::~BxComponent()
{
    deleteOwnedChildren();
}

void BxComponent::deleteOwnedChildren()
{
    for (auto index = getNumChildComponents(); --index >= 0;)
    {
        std::unique_ptr<juce::Component> child (getChildComponent (index));
        removeChildComponent (index);
    }
}

void BxComponent::place (juce::Component& parent, const Placement& placement)
{
    placement.apply (*this);
    setVisible (true);
    parent.addAndMakeVisible (this);
}
