#pragma once

#include "state/EnumTraits.h"
#include "state/SimpleStateModelWithDefault.h"

#include <cstdint>

/** The stepped leaves: a value with a number of choices, mapped to host parameters as index / (choices - 1). */
template <typename T>
class AbstractIntBasedState : public SimpleStateModelWithDefault<T, IntBasedStateStringConverter>
{
    using Base = SimpleStateModelWithDefault<T, IntBasedStateStringConverter>;

public:
    explicit AbstractIntBasedState (
        T initial,
        std::shared_ptr<const IntBasedStateStringConverter> converter = IntBasedStateStringConverter::getShared())
        : Base (initial, std::move (converter))
    {
    }

    int getValueType() const override { return 0; }

    float getDefaultNormalised() const override { return normalisedOf (getDefaultIndex()); }
    float getValueNormalised() const override { return normalisedOf (getValueIndex()); }

    void setValueNormalised (StateUpdateContext context, float value) override
    {
        setValueIndex (indexOfNormalised (value), context);
    }

    juce::String getTextForNormalised (float value) const override
    {
        return getTextForIndex (indexOfNormalised (value));
    }

    int getDefaultIndex() const override { return static_cast<int> (this->m_defaultValue); }
    int getValueIndex() const override { return static_cast<int> (this->m_value); }

    void setValueIndex (int index, StateUpdateContext context) override
    {
        const auto choices = this->getNumChoices();
        if (choices > 0)
            index = juce::jlimit (0, choices - 1, index);

        if constexpr (std::is_same_v<T, bool>)
            this->setThroughModifier (index != 0, context);
        else
            this->setThroughModifier (static_cast<T> (index), context);
    }

    int getNextIndex() const override
    {
        const std::int64_t choices = std::max (1, this->getNumChoices());
        return (int)(((std::int64_t)getValueIndex() + 1) % choices);
    }

    int getPreviousIndex() const override
    {
        // In 64 bits, so that the largest choice counts do not overflow.
        const std::int64_t choices = std::max (1, this->getNumChoices());
        return (int)(((std::int64_t)getValueIndex() + choices - 1) % choices);
    }

    juce::String getTextForIndex (int index) const override { return this->getConverter().toText (index); }
    void beginGesture() override {}
    void endGesture() override {}
    juce::String getValueText() const override { return getTextForIndex (getValueIndex()); }

    /** A decoded value outside 0 .. choices - 1 is not usable. */
    bool isUsableDecodedValue (const T& value) const override
    {
        const auto choices = this->getNumChoices();
        const auto index = static_cast<std::int64_t> (value);
        return choices <= 0 || (index >= 0 && index < choices);
    }

private:
    float normalisedOf (int index) const
    {
        const auto choices = this->getNumChoices();
        if (choices < 2)
            return 0.0f;
        return (float)((double)index / (double)(choices - 1));
    }

    int indexOfNormalised (float value) const
    {
        const auto choices = this->getNumChoices();
        if (choices < 1)
            return 0;
        const auto scaled = std::trunc ((double)(choices - 1) * (double)value + 0.5);
        return (int)juce::jlimit (0.0, (double)(choices - 1), scaled);
    }
};

/** A stepped leaf with N choices. */
template <int N, typename T>
class HelperIntBasedState : public AbstractIntBasedState<T>
{
public:
    using AbstractIntBasedState<T>::AbstractIntBasedState;
    int getNumChoices() const override { return N; }
};

template <typename T, int N>
class IntBasedState : public HelperIntBasedState<N, T>
{
public:
    using HelperIntBasedState<N, T>::HelperIntBasedState;
};

// The on/off and integer leaves are compiled once, in IntBasedState.cpp, rather than in every unit that builds
// or listens to a state tree.
extern template class SimpleStateModelWithDefault<bool, IntBasedStateStringConverter>;
extern template class SimpleStateModelWithDefault<int, IntBasedStateStringConverter>;
extern template class AbstractIntBasedState<bool>;
extern template class AbstractIntBasedState<int>;
extern template class HelperIntBasedState<2, bool>;
extern template class HelperIntBasedState<0, int>;
extern template class IntBasedState<bool, 2>;
extern template class IntBasedState<int, 0>;

/** An on/off value ("0", "1"). */
class BoolState : public IntBasedState<bool, 2>
{
public:
    explicit BoolState (bool initial = false)
        : IntBasedState<bool, 2> (initial)
    {
    }

    ~BoolState() override;
};

/** An integer with N steps, 0 to N - 1. */
template <int N>
class IntState : public IntBasedState<int, N>
{
public:
    explicit IntState (int initial = 0)
        : IntBasedState<int, N> (initial)
    {
    }
};

/** One value of the enumeration E (values 0 to N - 1); texts are E's value names when it has any. */
template <typename E>
class EnumState : public IntBasedState<E, EnumValueCount<E>::value>
{
    using Base = IntBasedState<E, EnumValueCount<E>::value>;

public:
    explicit EnumState (E initial = E{})
        : Base (initial, makeConverter())
    {
    }

    /** With a converter of the owner's (for example built from a module's own name list). */
    EnumState (E initial, std::shared_ptr<const IntBasedStateStringConverter> converter)
        : Base (initial, std::move (converter))
    {
    }

private:
    static std::shared_ptr<const IntBasedStateStringConverter> makeConverter()
    {
        if constexpr (EnumWithNames<E>)
            return std::make_shared<const EnumStateStringConverter<E>> (EnumNameTable<E>::get());
        else
            return IntBasedStateStringConverter::getShared();
    }
};

/** An integer whose number of choices is set at run time (editor-side choices). */
class AdjustableLimitedIntState : public IntBasedState<int, 0>
{
public:
    explicit AdjustableLimitedIntState (int initial = 0, int numChoices = 0)
        : IntBasedState<int, 0> (initial)
        , m_numChoices (numChoices)
    {
    }

    ~AdjustableLimitedIntState() override;

    int getNumChoices() const override { return m_numChoices; }
    void setNumChoices (int numChoices) noexcept { m_numChoices = numChoices; }

private:
    int m_numChoices;
};
