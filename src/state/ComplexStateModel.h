#pragma once

#include "state/StateModel.h"
#include "state/StateModelModifier.h"

#include <vector>

class ComplexStateModel;
class ComplexStateModelDescriptorBase;

/** The embedded modifier of a composite node: assigns member by member (through each member's direct modifier), then
    broadcasts the node once. */
class DirectComplexStateModifier final : public StateModelModifier
{
public:
    explicit DirectComplexStateModifier (ComplexStateModel& model) noexcept
        : m_model (&model)
    {
    }

    void assign (const StateModel& source, StateUpdateContext& context) override;
    void notify (StateUpdateContext context) override;
    StateModel& getModel() const override;
    /** The group it assigns. */
    ComplexStateModel& getComplexModel() const noexcept { return *m_model; }

private:
    ComplexStateModel* m_model;
};

/** A node whose children are the named members of a state class, listed from the class descriptor's member table.

    A concrete class declares its members as fields, builds its descriptor with a ComplexStateModelDescriptor<C>
    (see ClassDescriptorBuilder.h), returns it from getTypeDescriptor and implements createEmpty. */
class ComplexStateModel : public StateModel
{
public:
    ComplexStateModel();
    ~ComplexStateModel() override;

    std::pair<std::int32_t, std::int32_t> getIdRange() const override;
    StateModelModifier* getDirectModifier() override { return &m_direct; }
    /** A new default instance holding a member-by-member copy of this model, or null when the class has none. */
    StateModel* clone() const override;
    void accept (StateModelVisitor& visitor) override;

    /** A new default-constructed instance of the concrete class, or null for classes without one. */
    virtual ComplexStateModel* createEmpty() const = 0;
    /** The member providers of the class descriptor; by default found through getTypeDescriptor. */
    virtual const ComplexStateModelDescriptorBase& getMemberTable() const;

    /** The member models in member order, listed from the class table on first use (which allocates). */
    const std::vector<StateModel*>& getMemberModels() const;

    /** Lists the members of every group in the tree below and at `root`, so that a walk of it on another thread (an
        assignment on the audio side) allocates nothing. */
    static void listMembersBelow (StateModel& root);

private:
    mutable const ComplexStateModelDescriptorBase* m_memberTable = nullptr;
    mutable bool m_membersListed = false;
    mutable std::vector<StateModel*> m_members;
    DirectComplexStateModifier m_direct;
};
