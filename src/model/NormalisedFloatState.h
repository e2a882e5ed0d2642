#pragma once

#include "state/FloatState.h"

/** A continuous module setting stored as a normalised value in 0..1. A value decoded from a document outside that
    range is clamped into it, and a non-finite one is refused for the default; both are reported by the decoder. */
class NormalisedFloatState : public FloatState
{
public:
    using FloatState::FloatState;

    bool isUsableDecodedValue (const float& value) const override { return value >= 0.0f && value <= 1.0f; }

    void restoreDecodeFallback() override
    {
        if (std::isfinite (m_value))
            m_value = juce::jlimit (0.0f, 1.0f, m_value);
        else
            m_value = m_defaultValue;
    }
};
