#pragma once

#include "state/StateListener.h"
#include "state/StateUpdateContext.h"

#include <functional>
#include <memory>

class StateModel;

/** The one interface through which controls, host parameters and read-outs work with a single adjustable value: as a
    normalised 0..1 value or a step index, with texts, steps and gestures. Setters take kind 0 (the model's default
    kind is used) or kind 4 for host-parameter values. Used on the thread of the model's domain. */
class ValueAdapter
{
public:
    using ValueAdapterFunction = std::function<void (ValueAdapter&, StateUpdateContext)>;
    using AdapterFunction = std::function<void (ValueAdapter&)>;

    virtual ~ValueAdapter() = default;

    /** 0 for stepped values, 1 for continuous values. */
    virtual int getValueType() const = 0;
    /** Registers a listener calling `function` with this adapter and the change context on every change; with
        `callNow` it is also called at once with a context of the model's default kind. The caller owns the result;
        deleting it unregisters the listener. */
    virtual std::unique_ptr<StateListener> createValueAdapterListener (bool callNow, ValueAdapterFunction function) = 0;
    /** As createValueAdapterListener, for a function that ignores the context. */
    virtual std::unique_ptr<StateListener> createAdapterListener (bool callNow, AdapterFunction function);
    virtual int getNumChoices() const = 0;
    virtual float getDefaultNormalised() const = 0;
    virtual float getValueNormalised() const = 0;
    virtual void setValueNormalised (StateUpdateContext context, float value) = 0;
    virtual juce::String getTextForNormalised (float value) const = 0;
    virtual int getDefaultIndex() const = 0;
    virtual int getValueIndex() const = 0;
    virtual void setValueIndex (int index, StateUpdateContext context) = 0;
    virtual int getNextIndex() const = 0;
    virtual int getPreviousIndex() const = 0;
    virtual juce::String getTextForIndex (int index) const = 0;
    virtual void beginGesture() = 0;
    virtual void endGesture() = 0;
    virtual juce::String getValueText() const = 0;
    virtual StateModel& getStateModel() = 0;
};

/** A ValueAdapter pointer with an owned flag, passed by value into control constructors, which take both over. */
class ValueAdapterCarrier
{
public:
    ValueAdapterCarrier() = default;
    ValueAdapterCarrier (ValueAdapter* adapter, bool owned) noexcept
        : m_adapter (adapter)
        , m_owned (owned)
    {
    }
    ValueAdapterCarrier (ValueAdapter& adapter) noexcept
        : m_adapter (&adapter)
    {
    }

    ValueAdapterCarrier (ValueAdapterCarrier&& other) noexcept
        : m_adapter (std::exchange (other.m_adapter, nullptr))
        , m_owned (std::exchange (other.m_owned, false))
    {
    }

    ValueAdapterCarrier& operator= (ValueAdapterCarrier&& other) noexcept
    {
        if (this != &other)
        {
            reset();
            m_adapter = std::exchange (other.m_adapter, nullptr);
            m_owned = std::exchange (other.m_owned, false);
        }
        return *this;
    }

    ValueAdapterCarrier (const ValueAdapterCarrier&) = delete;
    ValueAdapterCarrier& operator= (const ValueAdapterCarrier&) = delete;

    ~ValueAdapterCarrier() { reset(); }

    ValueAdapter* get() const noexcept { return m_adapter; }
    ValueAdapter* operator->() const noexcept { return m_adapter; }
    bool isOwned() const noexcept { return m_owned; }
    explicit operator bool() const noexcept { return m_adapter != nullptr; }

    /** Deletes an owned adapter and empties the carrier. */
    void reset()
    {
        if (m_owned)
            delete m_adapter;
        m_adapter = nullptr;
        m_owned = false;
    }

private:
    ValueAdapter* m_adapter = nullptr;
    bool m_owned = false;
};
