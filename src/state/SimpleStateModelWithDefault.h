#pragma once

#include "state/SimpleStateModel.h"
#include "state/StateStringConverters.h"
#include "state/ValueAdapter.h"

#include <memory>

/** A leaf with a default value, a value/text converter and the ValueAdapter interface. The default equals the
    constructor's value unless a band constructor overrides it once with overrideDefault. */
template <typename T, typename Converter>
class SimpleStateModelWithDefault : public SimpleStateModel<T>, public ValueAdapter
{
public:
    using ConverterType = Converter;

    SimpleStateModelWithDefault (T initial, std::shared_ptr<const Converter> converter)
        : SimpleStateModel<T> (initial)
        , m_defaultValue (initial)
        , m_converter (std::move (converter))
    {
    }

    const T& getDefaultValue() const noexcept { return m_defaultValue; }
    const Converter& getConverter() const noexcept { return *m_converter; }
    const std::shared_ptr<const Converter>& getSharedConverter() const noexcept { return m_converter; }

    /** Gives the leaf another default, as an owner that sets a module-specific default does: the value is set through
        the current modifier (kind 0, so listeners hear it), then the default becomes the same value. */
    void overrideDefault (const T& value)
    {
        this->set (value, StateUpdateContext());
        m_defaultValue = value;
    }

    std::unique_ptr<StateListener> createValueAdapterListener (bool callNow,
                                                               ValueAdapter::ValueAdapterFunction function) override
    {
        auto forward = [this, function] (StateUpdateContext context) { function (*this, context); };
        using ListenerType = typename SimpleStateModel<T>::template SimpleStateFunctionListener<decltype (forward)>;

        auto listener = std::make_unique<ListenerType> (*this, forward);
        this->attach (listener.get());

        if (callNow)
            function (*this, StateUpdateContext::make (this->getDefaultChangeKind()));

        return listener;
    }

    StateModel& getStateModel() override { return *this; }

    bool isUsableDecodedValue (const T& value) const override
    {
        return SimpleStateModel<T>::isUsableDecodedValue (value);
    }

    bool restoreDecodeFallback() override
    {
        this->m_value = m_defaultValue;
        return false;
    }

protected:
    /** Sets through the current modifier, with kind 0 replaced by the default kind. */
    void setThroughModifier (const T& value, StateUpdateContext context)
    {
        this->set (value, context.substituted (this->getDefaultChangeKind()));
    }

    T m_defaultValue;
    std::shared_ptr<const Converter> m_converter;
};
