#pragma once

#include "state/StateListener.h"
#include "state/StateModel.h"
#include "state/StateModelModification.h"
#include "state/StateModelModifier.h"
#include "state/TypeDescriptor.h"

#include <array>
#include <cmath>
#include <type_traits>

template <typename T>
class SimpleStateModel;

/** Leaf types other than numbers whose values travel between the trees as one int, so that setting such a leaf on
    the audio side records nothing on the heap. A specialisation sets `packs` and gives
    `static bool pack (const T&, int&)` (false for a value that has no int form; that value takes a record) and
    `static T unpack (int)`. */
template <typename T>
struct SimpleStateValuePacking
{
    static constexpr bool packs = false;
};

/** Values that a leaf let go of while it served as the source of an assignment (a loaded or restored document handed
    to the live trees): kept until the source goes. The source is released on the message thread, so a live tree on
    the audio side never frees text it replaces. Text leaves only; for other types nothing is kept. */
template <typename T>
struct SimpleStateModelRetiredValues
{
    void keep (T&) noexcept {}
};

template <>
struct SimpleStateModelRetiredValues<juce::String>
{
    /** Swaps the value in: it takes what its slot held (nothing for the first two, one per live tree). */
    void keep (juce::String& value) noexcept
    {
        values[next].swapWith (value);
        next = (next + 1) % values.size();
    }

    std::array<juce::String, 2> values;
    size_t next = 0;
};

/** The embedded modifier of a leaf: stores the value and broadcasts when it changed or the change kind is 5. */
template <typename T>
class DirectSimpleStateModelModifier : public SimpleStateModelModifier<T>
{
public:
    explicit DirectSimpleStateModelModifier (SimpleStateModel<T>& model) noexcept
        : m_model (&model)
    {
    }

    using SimpleStateModelModifier<T>::set;

    void set (const T& value, StateUpdateContext& context) override
    {
        if (value == m_model->m_value && context.getKind() != StateUpdateContext::forced)
            return;

        m_model->m_value = value;
        m_model->notifyListeners (context.substituted (m_model->getDefaultChangeKind()));
    }

    void assign (const StateModel& source, StateUpdateContext& context) override
    {
        auto* leaf = castLike<SimpleStateModel<T>> (source, *m_model);
        if (leaf == nullptr)
            return;

        if (!(leaf->m_value == m_model->m_value))
        {
            if constexpr (std::is_same_v<T, juce::String>)
            {
                // The replaced text stays with the source, whatever thread this is.
                auto replaced = leaf->m_value;
                std::swap (replaced, m_model->m_value);
                leaf->m_retired.keep (replaced);
            }
            else
            {
                m_model->m_value = leaf->m_value;
            }
            m_model->notifyListeners (context.substituted (m_model->getDefaultChangeKind()));
        }
        else if (context.getKind() == StateUpdateContext::forced && ! context.isQuietWhenUnchanged())
        {
            m_model->notifyListeners (context);
        }
        else if (context.isQuietWhenUnchanged())
        {
            context.word |= StateUpdateContext::keptUnchangedBit;
        }
    }

    void notify (StateUpdateContext context) override
    {
        m_model->notifyListeners (context.substituted (m_model->getDefaultChangeKind()));
    }

    void setValue (const SimpleModificationValue& value, StateUpdateContext context) override
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            if (auto* i = std::get_if<int> (&value))
                set (*i != 0, context);
        }
        else if constexpr (std::is_same_v<T, int> || std::is_enum_v<T>)
        {
            if (auto* i = std::get_if<int> (&value))
                set (static_cast<T> (*i), context);
        }
        else if constexpr (std::is_same_v<T, float>)
        {
            if (auto* f = std::get_if<float> (&value))
                set (*f, context);
        }
        else if constexpr (SimpleStateValuePacking<T>::packs)
        {
            if (auto* i = std::get_if<int> (&value))
                set (SimpleStateValuePacking<T>::unpack (*i), context);
        }
    }

    StateModel& getModel() const override { return *m_model; }

protected:
    SimpleStateModel<T>* m_model;
};

/** The recording modifier of a leaf, installed while a modification environment is attached. */
template <typename T>
class SimpleStateModelModificationModifier final
    : public StateModelModificationModifier<SimpleStateModelModifier<T>, SimpleStateModel<T>>
{
    using Base = StateModelModificationModifier<SimpleStateModelModifier<T>, SimpleStateModel<T>>;

public:
    using Base::Base;
    using SimpleStateModelModifier<T>::set;

    std::shared_ptr<StateModelModification> createModification (const SimpleModificationValue& value) override
    {
        T v{};
        if constexpr (std::is_same_v<T, bool>)
        {
            if (auto* i = std::get_if<int> (&value))
                v = *i != 0;
        }
        else if constexpr (std::is_same_v<T, int> || std::is_enum_v<T>)
        {
            if (auto* i = std::get_if<int> (&value))
                v = static_cast<T> (*i);
        }
        else if constexpr (std::is_same_v<T, float>)
        {
            if (auto* f = std::get_if<float> (&value))
                v = *f;
        }
        else if constexpr (SimpleStateValuePacking<T>::packs)
        {
            if (auto* i = std::get_if<int> (&value))
                v = SimpleStateValuePacking<T>::unpack (*i);
        }
        return std::make_shared<SimpleStateModelModification<T>> (this->m_model->getId(), v);
    }

    std::shared_ptr<StateModelModification> createCurrentModification() override
    {
        return std::make_shared<SimpleStateModelModification<T>> (this->m_model->getId(), this->m_model->getValue());
    }

    void set (const T& value, StateUpdateContext& context) override
    {
        if (value == this->m_model->getValue())
            return;

        context = context.substituted (this->m_model->getDefaultChangeKind());

        if constexpr (std::is_same_v<T, float>)
        {
            this->m_receiver->receiveSimple (context, *this, SimpleModificationValue (value));
        }
        else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_enum_v<T>)
        {
            this->m_receiver->receiveSimple (context, *this, SimpleModificationValue (static_cast<int> (value)));
        }
        else
        {
            if constexpr (SimpleStateValuePacking<T>::packs)
            {
                int packed = 0;
                if (SimpleStateValuePacking<T>::pack (value, packed))
                {
                    this->m_receiver->receiveSimple (context, *this, SimpleModificationValue (packed));
                    return;
                }
            }
            const auto id = this->m_model->getId();
            std::shared_ptr<StateModelModification> previous;
            if (this->m_capturePrevious)
                previous = std::make_shared<SimpleStateModelModification<T>> (id, this->m_model->getValue());
            this->m_receiver->receive (context,
                                       *this,
                                       std::make_shared<SimpleStateModelModification<T>> (id, value),
                                       std::move (previous));
        }
    }
};

template <typename T>
class SimpleStateModelDescriptor;

/** A leaf of the state tree holding one value of type T (bool, int, float, text or an enumeration). The value is
    changed only through the current modifier. Used by the thread of its tree's domain. */
template <typename T>
class SimpleStateModel : public StateModel
{
public:
    using LeafValueType = T;

    /** A listener that calls F with the leaf's value, with the change context, or with nothing. */
    template <typename F>
    class SimpleStateFunctionListener : public Broadcaster::Listener, public StateListener
    {
    public:
        SimpleStateFunctionListener (SimpleStateModel& model, F function)
            : m_model (&model)
            , m_function (std::move (function))
        {
        }

        void stateChanged (StateUpdateContext context, StateModel&) override
        {
            if constexpr (std::is_invocable_v<F&, const T&>)
                m_function (m_model->getValue());
            else if constexpr (std::is_invocable_v<F&, StateUpdateContext>)
                m_function (context);
            else
                m_function();
        }

        SimpleStateModel& getModel() const noexcept { return *m_model; }

    private:
        SimpleStateModel* m_model;
        F m_function;
    };

    explicit SimpleStateModel (T initial = T{})
        : m_value (std::move (initial))
        , m_direct (*this)
    {
        setDirectModifier (&m_direct);
    }

    ~SimpleStateModel() override { installModifier (nullptr); }

    const T& getValue() const noexcept { return m_value; }

    /** Sets the value through the current modifier. */
    void set (const T& value, StateUpdateContext context = {})
    {
        if (auto* modifier = dynamic_cast<SimpleStateModelModifier<T>*> (getCurrentModifier()))
            modifier->set (value, context);
    }

    StateModelModifier* getDirectModifier() override { return &m_direct; }

    StateModelModifier* createModificationModifier (const ModificationModifierSetup& setup) override
    {
        return new SimpleStateModelModificationModifier<T> (*this, setup);
    }

    /** A plain leaf with this value (never the concrete class). */
    StateModel* clone() const override
    {
        auto* copy = new SimpleStateModel<T>();
        StateUpdateContext context;
        copy->m_direct.assign (*this, context);
        return copy;
    }

    static const TypeDescriptor& getStaticDescriptor();
    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }

    /** Registers a listener that calls `function (value)`, `function (context)` or `function()` on every change; the
        caller owns it. */
    template <typename F>
    std::unique_ptr<SimpleStateFunctionListener<F>> createSimpleListener (F function)
    {
        auto listener = std::make_unique<SimpleStateFunctionListener<F>> (*this, std::move (function));
        attach (listener.get());
        return listener;
    }

    /** Whether a value decoded from a document can be kept; leaves with a range override it. NaN and infinite
        floats are never usable. */
    virtual bool isUsableDecodedValue (const T& value) const
    {
        if constexpr (std::is_floating_point_v<T>)
            return std::isfinite (value);
        else
            return ((void)value, true);
    }

    /** Replaces an unusable decoded value, without a broadcast (the decoded tree is fresh). Returns true when the
        value was only bounded into its range (a warning), false when it was replaced by a default (an error). */
    virtual bool restoreDecodeFallback()
    {
        m_value = T{};
        return false;
    }

protected:
    friend class DirectSimpleStateModelModifier<T>;
    friend class SimpleStateModelDescriptor<T>;

    T m_value;
    /** What live trees let go of when they took this leaf's value (while it serves as an assignment's source). */
    mutable SimpleStateModelRetiredValues<T> m_retired;

private:
    DirectSimpleStateModelModifier<T> m_direct;
};

/** The descriptor of every leaf SimpleStateModel<T>: stores the value as the primitive P (int for enumerations).
    Decoding writes straight into the leaf, without a modifier and without a broadcast; an unusable value (outside
    the leaf's range, NaN) becomes the leaf's default and is reported to the visitor. */
template <typename T>
class SimpleStateModelDescriptor final
    : public ProjectionTypeDescriptor<SimpleStateModel<T>, std::conditional_t<std::is_enum_v<T>, int, T>>
{
public:
    using P = std::conditional_t<std::is_enum_v<T>, int, T>;
    using Base = ProjectionTypeDescriptor<SimpleStateModel<T>, P>;

    SimpleStateModelDescriptor()
        : Base ([] (SimpleStateModel<T>* m, P* p) { *p = static_cast<P> (m->m_value); },
                [] (P* p, SimpleStateModel<T>* m) { m->m_value = static_cast<T> (*p); })
    {
    }

    void* create() const override { return new SimpleStateModel<T>(); }

protected:
    void afterStore (SimpleStateModel<T>& model, ValueVisitor& visitor) const override
    {
        if (model.isUsableDecodedValue (model.m_value))
            return;

        const auto local = static_cast<P> (model.m_value);
        const auto text = Base::primitive().toString (&local);
        if (model.restoreDecodeFallback())
        {
            const auto used = static_cast<P> (model.m_value);
            visitor.reportClampedValue (text, Base::primitive().toString (&used));
            return;
        }
        visitor.reportUnusableValue (text);
    }
};

template <typename T>
const TypeDescriptor& SimpleStateModel<T>::getStaticDescriptor()
{
    static const SimpleStateModelDescriptor<T> descriptor;
    return descriptor;
}

// The leaves of the four primitive value types are compiled once, in SimpleStateModel.cpp, rather than in every unit
// that builds or listens to a state tree (enumeration leaves are still compiled where they are used).
#define KESTRELON_SIMPLE_STATE_TEMPLATES(keyword, T)                                                                  \
    keyword template class SimpleStateModelModifier<T>;                                                                \
    keyword template class DirectSimpleStateModelModifier<T>;                                                          \
    keyword template class StateModelModificationModifier<SimpleStateModelModifier<T>, SimpleStateModel<T>>;           \
    keyword template class SimpleStateModelModificationModifier<T>;                                                    \
    keyword template class SimpleStateModelModification<T>;                                                            \
    keyword template class ProjectionTypeDescriptor<SimpleStateModel<T>, T>;                                           \
    keyword template class SimpleStateModelDescriptor<T>;                                                              \
    keyword template class SimpleStateModel<T>;

KESTRELON_SIMPLE_STATE_TEMPLATES (extern, bool)
KESTRELON_SIMPLE_STATE_TEMPLATES (extern, int)
KESTRELON_SIMPLE_STATE_TEMPLATES (extern, float)
KESTRELON_SIMPLE_STATE_TEMPLATES (extern, juce::String)
