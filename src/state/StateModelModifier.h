#pragma once

#include "state/SimpleModificationValue.h"
#include "state/StateUpdateContext.h"

#include <memory>

class ElementwiseArrayModifier;
class StateModel;
class StateModelModification;
class StateModelModificationReceiver;
class ZoneContext;

/** The object through which every change of a state model is made. A direct modifier stores the value and broadcasts
    it unless it is unchanged (kind 5 forces both); a recording modifier hands the change to the receiver of its
    environment. Used on the thread of the model's domain. */
class StateModelModifier
{
public:
    /** Per-environment data that a recording modifier carries for its receiver. */
    class Data
    {
    public:
        virtual ~Data() = default;
    };

    virtual ~StateModelModifier() = default;

    /** Copies the source's values into the model. The context's kind 0 may be substituted and written back. */
    virtual void assign (const StateModel& source, StateUpdateContext& context) = 0;
    /** Broadcasts the model without changing it. */
    virtual void notify (StateUpdateContext context) = 0;
    /** Applies a recorded change; a direct modifier applies it to its model at once. */
    virtual void applyModification (std::shared_ptr<StateModelModification> record, StateUpdateContext context);
    virtual void setValue (const SimpleModificationValue&, StateUpdateContext) {}
    virtual std::shared_ptr<StateModelModification> createModification (const SimpleModificationValue&) { return {}; }
    virtual std::shared_ptr<StateModelModification> createCurrentModification() { return {}; }
    /** The zone this modifier's changes are made in: the local zone for a model's current modifier, otherwise what
        the model's current modifier answers. */
    virtual ZoneContext* getZoneContext();
    virtual StateModel& getModel() const = 0;
    virtual Data* getData() const { return nullptr; }
    virtual std::shared_ptr<Data> getSharedData() const { return {}; }
    virtual bool marksDirty() const { return true; }
    /** An array's direct modifier, as it assigns slot by slot; null for every other modifier. */
    virtual ElementwiseArrayModifier* asElementwiseArray() noexcept { return nullptr; }
};

/** A modifier of a leaf holding a value of type T. */
template <typename T>
class SimpleStateModelModifier : public StateModelModifier
{
public:
    /** Sets the value. The context's kind 0 may be substituted and written back. */
    virtual void set (const T& value, StateUpdateContext& context) = 0;

    void set (const T& value, StateUpdateContext&& context) { set (value, context); }
};

/** What an environment gives a model to make its recording modifier. */
struct ModificationModifierSetup
{
    std::shared_ptr<StateModelModificationReceiver> receiver;
    std::shared_ptr<StateModelModifier::Data> data;
    bool capturePrevious = false;
    bool marksDirty = true;
};

/** The environment side of recording modifiers. */
class StateModelModificationReceiver
{
public:
    virtual ~StateModelModificationReceiver() = default;

    virtual void receive (StateUpdateContext context,
                          StateModelModifier& modifier,
                          std::shared_ptr<StateModelModification> newRecord,
                          std::shared_ptr<StateModelModification> previousRecord) = 0;
    virtual void
    receiveSimple (StateUpdateContext context, StateModelModifier& modifier, const SimpleModificationValue& value) = 0;
    virtual void receiveNotify (StateUpdateContext context, StateModelModifier& modifier) = 0;
    virtual ZoneContext* getZoneContext() = 0;
};
