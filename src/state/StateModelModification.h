#pragma once

#include "core/Deletable.h"
#include "state/StateModel.h"
#include "state/StateModelModifier.h"

#include <cstdint>
#include <memory>

/** A recorded change that can be applied later through a modifier. */
template <typename Modifier, typename Context>
class Modification
{
public:
    virtual void apply (Modifier& modifier, Context& context) = 0;
    virtual ~Modification() = default;
};

/** A recorded change of one model, found by its id in either tree. Immutable once made; held by shared pointer. */
class StateModelModification : public Modification<StateModelModifier, StateUpdateContext>, public Deletable
{
public:
    explicit StateModelModification (std::int32_t id) noexcept
        : modelId (id)
    {
    }

    const std::int32_t modelId;
};

/** A recorded value of a leaf of type T; applied with the modifier's set. */
template <typename T>
class SimpleStateModelModification final : public StateModelModification
{
public:
    SimpleStateModelModification (std::int32_t id, T v)
        : StateModelModification (id)
        , value (std::move (v))
    {
    }

    void apply (StateModelModifier& modifier, StateUpdateContext& context) override
    {
        if (auto* simple = dynamic_cast<SimpleStateModelModifier<T>*> (&modifier))
            simple->set (value, context);
    }

    const T value;
};

/** A recorded snapshot of a whole model (owned); applied with the modifier's assign. */
class FullStateModelModification final : public StateModelModification
{
public:
    FullStateModelModification (std::int32_t id, StateModel* snapshotToOwn)
        : StateModelModification (id)
        , snapshot (snapshotToOwn)
    {
    }

    void apply (StateModelModifier& modifier, StateUpdateContext& context) override
    {
        if (snapshot != nullptr)
            modifier.assign (*snapshot, context);
    }

    const std::unique_ptr<StateModel> snapshot;
};

/** The recording modifier of a model: changes nothing itself but hands every change to the receiver of the
    environment that installed it. M is the modifier interface (StateModelModifier, or SimpleStateModelModifier<T>
    for leaves), Model the model type. */
template <typename M, typename Model>
class StateModelModificationModifier : public M
{
public:
    StateModelModificationModifier (Model& model, const ModificationModifierSetup& setup)
        : m_model (&model)
        , m_receiver (setup.receiver)
        , m_data (setup.data)
        , m_capturePrevious (setup.capturePrevious)
        , m_marksDirty (setup.marksDirty)
    {
    }

    void assign (const StateModel& source, StateUpdateContext& context) override
    {
        context = context.substituted (m_model->getDefaultChangeKind());
        auto record = std::make_shared<FullStateModelModification> (m_model->getId(), source.clone());
        m_receiver->receive (context, *this, std::move (record), capturePreviousRecord());
    }

    void notify (StateUpdateContext context) override
    {
        m_receiver->receiveNotify (context.substituted (m_model->getDefaultChangeKind()), *this);
    }

    void applyModification (std::shared_ptr<StateModelModification> record, StateUpdateContext context) override
    {
        m_receiver->receive (context, *this, std::move (record), capturePreviousRecord());
    }

    void setValue (const SimpleModificationValue& value, StateUpdateContext context) override
    {
        m_receiver->receiveSimple (context, *this, value);
    }

    ZoneContext* getZoneContext() override { return m_receiver->getZoneContext(); }
    StateModel& getModel() const override { return *m_model; }
    StateModelModifier::Data* getData() const override { return m_data.get(); }
    std::shared_ptr<StateModelModifier::Data> getSharedData() const override { return m_data; }
    bool marksDirty() const override { return m_marksDirty; }

protected:
    std::shared_ptr<StateModelModification> capturePreviousRecord() const
    {
        if (!m_capturePrevious)
            return {};
        return std::make_shared<FullStateModelModification> (m_model->getId(), m_model->clone());
    }

    Model* m_model;
    std::shared_ptr<StateModelModificationReceiver> m_receiver;
    std::shared_ptr<StateModelModifier::Data> m_data;
    bool m_capturePrevious;
    bool m_marksDirty;
};
