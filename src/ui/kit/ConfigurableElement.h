#pragma once

#include "ui/kit/BxComponent.h"
#include "ui/kit/Configurable.h"

class StyleWrapper;

/** A styleable component: a `BxComponent` with style lists. Message thread. */
class ConfigurableElement : public BxComponent, public Configurable
{
public:
    explicit ConfigurableElement (const ServiceProvider& serviceProvider);
    ~ConfigurableElement() override;

    /** Takes the preferred size (when there is one), then places the element as `BxComponent::place` does. */
    void place (juce::Component& parent, const Placement& placement) override;

    /** Resolves the style through the editor's styles cache and applies it (see applyStyle). */
    void setStyle (const StyleWrapper& style);
    /** Resolves the style and overlays it on the current lists (see applyStyleWithOverrides). */
    void setStyleWithOverrides (const StyleWrapper& style);

    /** Makes a copy of the lists the element's style. An empty set changes nothing and runs no hook; otherwise the
        selected index stays when it is still valid, else it becomes 0 and `selectedStyleChanged` runs; then
        `styleChanged` runs. */
    void applyStyle (const AttributeListSet& lists);
    /** Overlays list i of `lists` on the element's list i, for every list the element has; a list that `lists`
        lacks stays as it is. An empty set changes nothing. */
    void applyStyleWithOverrides (const AttributeListSet& lists);

    /** The size the element would like, when it has one. */
    virtual std::optional<ElementSize> getPreferredSize() const { return {}; }

private:
    void takeStyleLists (AttributeListSet lists);
};
