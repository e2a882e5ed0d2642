#pragma once

#include "state/StateModel.h"
#include "state/StateModelModifier.h"
#include "state/TypeDescriptor.h"

/** A leaf that hands a prepared, immutable run-time object (a noise definition, an impulse response, a ring buffer)
    to the tree's readers. It holds the object by shared pointer or holds nothing, and is never saved: its descriptor
    is transient, so documents neither contain nor expect it. Cloning shares the object.

    T is the held type, usually const-qualified. Used by the thread of its tree's domain. */
template <typename T>
class TransferState final : public StateModel
{
public:
    using Pointer = std::shared_ptr<T>;

    /** The embedded modifier: every change replaces the held object and broadcasts with the no-dirty bit set, also
        when the new object is the old one. */
    class DirectModifier final : public StateModelModifier
    {
    public:
        explicit DirectModifier (TransferState& model) noexcept
            : m_model (&model)
        {
        }

        void assign (const StateModel& source, StateUpdateContext& context) override
        {
            if (context.getKind() == StateUpdateContext::forced)
                return;

            if (auto* other = dynamic_cast<const TransferState*> (&source))
                replace (other->m_value, context);
        }

        void notify (StateUpdateContext context) override
        {
            m_model->notifyListeners (context.substituted (m_model->getDefaultChangeKind()));
        }

        /** Accepts only the shared-pointer alternative; any other value is ignored. */
        void setValue (const SimpleModificationValue& value, StateUpdateContext context) override
        {
            if (auto* shared = std::get_if<std::shared_ptr<void>> (&value))
                replace (std::static_pointer_cast<T> (*shared), context);
        }

        void set (Pointer value, StateUpdateContext context) { replace (std::move (value), context); }

        StateModel& getModel() const override { return *m_model; }

    private:
        void replace (Pointer value, StateUpdateContext context)
        {
            // Drop the old object only after the new one is in place.
            auto previous = std::exchange (m_model->m_value, std::move (value));
            m_model->notifyListeners (
                context.substituted (m_model->getDefaultChangeKind()).withFlags (StateUpdateContext::noDirtyBit));
            previous.reset();
        }

        TransferState* m_model;
    };

    TransferState()
        : m_direct (*this)
    {
        setDirectModifier (&m_direct);
    }
    ~TransferState() override { installModifier (nullptr); }

    const Pointer& getValue() const noexcept { return m_value; }

    /** Hands a new object (or none) to the leaf through its current modifier. */
    void set (Pointer value, StateUpdateContext context = {})
    {
        getCurrentModifier()->setValue (SimpleModificationValue (std::shared_ptr<void> (
                                            std::const_pointer_cast<std::remove_const_t<T>> (std::move (value)))),
                                        context);
    }

    StateModelModifier* getDirectModifier() override { return &m_direct; }

    StateModel* clone() const override
    {
        auto* copy = new TransferState();
        StateUpdateContext context;
        copy->m_direct.assign (*this, context);
        return copy;
    }

    static const TypeDescriptor& getStaticDescriptor()
    {
        static const TransientNullDescriptor descriptor{ juce::String() };
        return descriptor;
    }

    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }

private:
    Pointer m_value;
    DirectModifier m_direct;
};
