#pragma once

#include "ui/kit/ControlState.h"
#include "ui/styles/ConfigurableAttribute.h"

#include <vector>

/** The seven declarations of one per-state style value, in `ControlState` order. The plain family is named
    NORMAL, OVER, DOWN, ON, ON_OVER, ON_DOWN, DISABLED; with a prefix "A" the names become A_NORMAL ... A_DISABLED
    (the NORMAL member of a prefixed family is the prefix alone when `prefixIsNormal` is set, as in THICKNESS and
    THICKNESS_ON). Declared as statics of the element class; any thread once built. */
template <AttributeType T>
class ControlStateValuesProvider
{
public:
    explicit ControlStateValuesProvider (ConfigurableClass& owner,
                                         const juce::String& prefix = {},
                                         bool prefixIsNormal = false)
    {
        m_attributes.reserve (controlStateCount);
        for (int state = 0; state < controlStateCount; ++state)
        {
            const juce::String stateName (getControlStateName ((ControlState)state));
            juce::String name;
            if (prefix.isEmpty())
                name = stateName;
            else if (state == 0 && prefixIsNormal)
                name = prefix;
            else
                name = prefix + "_" + stateName;
            m_attributes.emplace_back (owner, juce::Identifier (name), state != 0);
        }
    }

    const ConfigurableAttribute<T>& operator[] (ControlState state) const
    {
        const auto index = (int)state;
        return m_attributes[(size_t) (index >= 0 && index < controlStateCount ? index : 0)];
    }

private:
    std::vector<ConfigurableAttribute<T>> m_attributes;
};
