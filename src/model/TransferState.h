#pragma once

#include "state/StateModel.h"
#include "state/StateModelModification.h"
#include "state/StateModelModifier.h"
#include "state/TypeDescriptor.h"
#include "state/ZoneContext.h"

/** A leaf that hands a prepared, immutable run-time object (a noise definition, an impulse response, a ring buffer)
    to the tree's readers. It holds the object by shared pointer or holds nothing, and is never saved: its descriptor
    is transient, so documents neither contain nor expect it. Cloning shares the object.

    Set on the message side while the user-edit environment is attached, the change goes through the recording
    modifier: it carries the shared pointer itself (never a copy of the object) to the audio side's twin, where the
    direct modifier installs it. The audio thread thus only ever swaps a pointer.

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
            // Drop the old object only after the new one is in place, and through the zone's disposer: on the
            // audio side the last reference to a large object must not be released on the audio thread.
            auto previous = std::exchange (m_model->m_value, std::move (value));
            m_model->notifyListeners (
                context.substituted (m_model->getDefaultChangeKind()).withFlags (StateUpdateContext::noDirtyBit));
            if (previous != nullptr)
            {
                if (auto* zone = getZoneContext())
                    zone->getDisposer().disposeShared (
                        std::shared_ptr<void> (std::const_pointer_cast<std::remove_const_t<T>> (std::move (previous))));
            }
        }

        TransferState* m_model;
    };

    /** A recorded hand-over: the leaf's id and the object (or none) it is to hold. */
    class Modification final : public StateModelModification
    {
    public:
        Modification (std::int32_t id, Pointer value)
            : StateModelModification (id)
            , m_value (std::move (value))
        {
        }

        void apply (StateModelModifier& modifier, StateUpdateContext& context) override
        {
            modifier.setValue (toValue (m_value), context);
        }

        const Pointer& getValue() const noexcept { return m_value; }

    private:
        const Pointer m_value;
    };

    /** The recording modifier: hands every change to its environment's receiver, which applies it to this leaf and
        passes the same pointer on. A forced whole-leaf assignment (kind 5) changes nothing, as with the direct
        modifier. */
    class ModificationModifier final : public StateModelModificationModifier<StateModelModifier, TransferState>
    {
        using Base = StateModelModificationModifier<StateModelModifier, TransferState>;

    public:
        using Base::Base;

        /** The phase byte that marks a forced hand-over passed on by the recording modifier. */
        static constexpr std::uint8_t forcedHandOverPhase = 6;

        void assign (const StateModel& source, StateUpdateContext& context) override
        {
            if (context.getKind() == StateUpdateContext::forced)
                return;
            if (auto* other = dynamic_cast<const TransferState*> (&source))
                this->setValue (toValue (other->m_value), context);
        }

        /** Hands a new object to the receiver. The object the leaf already holds changes nothing; a forced change
            (kind 5, as a load makes) goes on as a change of the leaf's default kind that applies even to an older
            document; a hand-over never makes the document dirty. */
        void setValue (const SimpleModificationValue& value, StateUpdateContext context) override
        {
            if (fromValue (value) == this->m_model->m_value)
                return;
            const auto defaultKind = this->m_model->getDefaultChangeKind();
            if (context.getKind() == StateUpdateContext::forced)
                context = StateUpdateContext (((context.word & 0xff0000u) | StateUpdateContext::applyWhenStaleBit)
                                              | (std::uint32_t) (forcedHandOverPhase << 8) | defaultKind);
            Base::setValue (value, context.substituted (defaultKind).withFlags (StateUpdateContext::noDirtyBit));
        }

        std::shared_ptr<StateModelModification> createModification (const SimpleModificationValue& value) override
        {
            return std::make_shared<Modification> (this->m_model->getId(), fromValue (value));
        }

        std::shared_ptr<StateModelModification> createCurrentModification() override
        {
            return std::make_shared<Modification> (this->m_model->getId(), this->m_model->m_value);
        }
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
        getCurrentModifier()->setValue (toValue (value), context);
    }

    StateModelModifier* getDirectModifier() override { return &m_direct; }

    StateModelModifier* createModificationModifier (const ModificationModifierSetup& setup) override
    {
        return new ModificationModifier (*this, setup);
    }

    /** True when the leaf holds an object. */
    bool hasValue() const noexcept { return m_value != nullptr; }

    /** The carried form of a pointer, and back; a value of any other kind reads as no object. */
    static SimpleModificationValue toValue (const Pointer& value)
    {
        return SimpleModificationValue (
            std::shared_ptr<void> (std::const_pointer_cast<std::remove_const_t<T>> (value)));
    }

    static Pointer fromValue (const SimpleModificationValue& value)
    {
        if (auto* shared = std::get_if<std::shared_ptr<void>> (&value))
            return std::static_pointer_cast<T> (*shared);
        return {};
    }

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
