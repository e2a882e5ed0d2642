#pragma once

#include "ui/kit/ControlState.h"
#include "ui/styles/ConfigurableAttribute.h"

#include <vector>

/** The seven declarations of one per-state style value, in `ControlState` order. Element classes name the
    declarations of the style catalogue; a family can also be declared here (NORMAL ... DISABLED, or with a prefix
    "A": A_NORMAL ... A_DISABLED, where `prefixIsNormal` makes the NORMAL member the prefix alone). Any thread once
    built. */
template <AttributeType T>
class ControlStateValuesProvider
{
public:
    using Attribute = ConfigurableAttribute<T>;

    ControlStateValuesProvider (const Attribute& normal,
                                const Attribute& over,
                                const Attribute& down,
                                const Attribute& on,
                                const Attribute& onOver,
                                const Attribute& onDown,
                                const Attribute& disabled)
        : m_attributes{ &normal, &over, &down, &on, &onOver, &onDown, &disabled }
    {
    }

    explicit ControlStateValuesProvider (ConfigurableClass& owner,
                                         const juce::String& prefix = {},
                                         bool prefixIsNormal = false)
    {
        m_owned.reserve (controlStateCount);
        for (int state = 0; state < controlStateCount; ++state)
        {
            const juce::String stateName (getControlStateName ((ControlState) state));
            juce::String name;
            if (prefix.isEmpty())
                name = stateName;
            else if (state == 0 && prefixIsNormal)
                name = prefix;
            else
                name = prefix + "_" + stateName;
            m_owned.emplace_back (owner, juce::Identifier (name), state != 0);
            m_attributes[(size_t) state] = &m_owned.back();
        }
    }

    ControlStateValuesProvider (const ControlStateValuesProvider&) = delete;
    ControlStateValuesProvider& operator= (const ControlStateValuesProvider&) = delete;

    const Attribute& operator[] (ControlState state) const
    {
        const auto index = (int) state;
        return *m_attributes[(size_t) (index >= 0 && index < controlStateCount ? index : 0)];
    }

private:
    std::vector<Attribute> m_owned;
    std::array<const Attribute*, controlStateCount> m_attributes{};
};

/** The plain colour family NORMAL ... DISABLED of a catalogue struct. */
#define KESTRELON_STATE_COLOURS(a) a.NORMAL, a.OVER, a.DOWN, a.ON, a.ON_OVER, a.ON_DOWN, a.DISABLED
