#pragma once

#include "ui/kit/ClickControl.h"
#include "ui/kit/ControlElement.h"

/** A passive part with a colour family of its own, recording the hooks it sees. */
struct ProbeElement : ControlElement
{
    static ConfigurableClass& initConfigurableClass()
    {
        static ConfigurableClass record{ "ProbeElement" };
        return record;
    }

    static const ControlStateValuesProvider<AttributeType::Colour>& colours()
    {
        static const ControlStateValuesProvider<AttributeType::Colour> provider (initConfigurableClass());
        return provider;
    }

    using ControlElement::ControlElement;

    void selectedStyleChanged() override { hooks.push_back ("selected"); }
    void styleChanged() override
    {
        hooks.push_back ("style");
        ControlElement::styleChanged();
    }
    void controlStateChanged() override
    {
        ++stateChanges;
        ControlElement::controlStateChanged();
    }
    std::optional<ElementSize> getPreferredSize() const override { return preferred; }

    std::vector<juce::String> hooks;
    int stateChanges = 0;
    std::optional<ElementSize> preferred;
};

/** A list giving the probe's colour family the given states. */
inline AttributeList probeColours (std::initializer_list<std::pair<ControlState, juce::uint32>> entries)
{
    AttributeList list;
    for (const auto& [state, argb] : entries)
        list.set (ProbeElement::colours()[state], juce::Colour (argb));
    return list;
}
