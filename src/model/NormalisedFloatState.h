#pragma once

#include "state/FloatState.h"

/** A continuous module setting stored as a normalised value in 0..1. A value decoded from a document outside that
    range is clamped into it (the decoder reports a warning), and a non-finite one is refused for the default (an
    error). */
class NormalisedFloatState : public FloatState
{
public:
    using FloatState::FloatState;

    bool isUsableDecodedValue (const float& value) const override { return value >= 0.0f && value <= 1.0f; }

    bool restoreDecodeFallback() override
    {
        if (! std::isfinite (m_value))
        {
            m_value = m_defaultValue;
            return false;
        }
        m_value = juce::jlimit (0.0f, 1.0f, m_value);
        return true;
    }
};
