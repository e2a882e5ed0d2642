#pragma once

#include "state/SimpleStateModelWithDefault.h"

#include <cmath>

/** The continuous leaves: a normalised 0..1 value; units and ranges live in the converter's text function. */
template <typename T>
class FloatBasedState;

// Compiled once, in FloatState.cpp.
extern template class SimpleStateModelWithDefault<float, FloatStateStringConverter>;

template <>
class FloatBasedState<float> : public SimpleStateModelWithDefault<float, FloatStateStringConverter>
{
    using Base = SimpleStateModelWithDefault<float, FloatStateStringConverter>;

public:
    explicit FloatBasedState (
        float initial = 0.0f,
        std::shared_ptr<const FloatStateStringConverter> converter = FloatStateStringConverter::getShared())
        : Base (initial, std::move (converter))
    {
    }

    ~FloatBasedState() override;

    static constexpr int choices = 2;

    int getValueType() const override { return 1; }
    int getNumChoices() const override { return choices; }
    float getDefaultNormalised() const override { return m_defaultValue; }
    float getValueNormalised() const override { return m_value; }
    void setValueNormalised (StateUpdateContext context, float value) override { setThroughModifier (value, context); }
    juce::String getTextForNormalised (float value) const override { return getConverter().toText (value); }
    int getDefaultIndex() const override { return indexOf (m_defaultValue); }
    int getValueIndex() const override { return indexOf (m_value); }

    void setValueIndex (int index, StateUpdateContext context) override
    {
        setThroughModifier ((float)index / (float)(choices - 1), context);
    }

    int getNextIndex() const override { return (getValueIndex() + 1) % choices; }
    int getPreviousIndex() const override { return (getValueIndex() + choices - 1) % choices; }

    juce::String getTextForIndex (int index) const override
    {
        return getConverter().toText ((float)index / (float)(choices - 1));
    }

    /** Tells the listeners that a continuous edit begins (phase 1); the value is unchanged. */
    void beginGesture() override { notifyGesture (StateUpdateContext::gestureBegin); }
    /** Tells the listeners that a continuous edit ends (phase 2). */
    void endGesture() override { notifyGesture (StateUpdateContext::gestureEnd); }

    juce::String getValueText() const override { return getConverter().toText (m_value); }

private:
    static int indexOf (float value) { return std::min (1, (int)std::trunc (value + 0.5f)); }

    void notifyGesture (std::uint8_t phase)
    {
        getCurrentModifier()->notify (StateUpdateContext::make (StateUpdateContext::unspecified, phase));
    }
};

/** A continuous value of a state class. */
class FloatState : public FloatBasedState<float>
{
public:
    using FloatBasedState<float>::FloatBasedState;

    ~FloatState() override;
};
