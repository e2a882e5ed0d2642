#pragma once

#include "state/StateUpdateContext.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

class ComplexStateModel;
class ElementwiseArrayModifier;
class StateModel;
class StateModelModifier;

/** A whole-tree assignment (a document load) cut into steps of a bounded number of nodes: the same member-by-member
    assignments, in the same order and with the same change contexts, as the root's direct modifier makes in one call.
    A group of more nodes than a step takes is entered and its members assigned in turn; it tells its listeners once
    its last member is assigned, as it does in one call, so that after the last step the tree and what its listeners
    heard are those of the single call. Between steps the target is part new, part old.

    The groups entered are the plain composites (`DirectComplexStateModifier`) and the arrays
    (`ElementwiseArrayModifier`): an array's slots are assigned in turn with the array's context, and the array tells
    once after its last slot whatever they kept, as its modifier does.
    A node counts as the nodes of its subtree (its id range); a group that cannot be entered (one with a modifier of
    its own, or below `maxDepth` groups) is assigned whole in one step, whatever its size.
    Used by the thread of the target's domain: begin and the steps allocate nothing, provided the member lists of
    both trees are built (`ComplexStateModel::listMembersBelow`). */
class StagedTreeAssignment
{
public:
    /** The most groups entered at once. */
    static constexpr int maxDepth = 24;

    /** Starts assigning `source` to `target` as `target.getDirectModifier()->assign (*source, context)` would;
        nothing is assigned yet. There must be no assignment under way. */
    void begin (std::shared_ptr<StateModel> source, StateModel& target, StateUpdateContext context) noexcept;

    /** Assigns members until about `nodes` nodes are assigned (at least one member); true once the whole tree is
        assigned and every entered group has told its listeners. */
    bool step (int nodes) noexcept;

    /** Assigns the rest at once. */
    void finish() noexcept;

    bool isUnderWay() const noexcept { return m_underWay; }

    /** Whether `node` (of the target) stands as the whole assignment leaves it: no assignment is under way, or every
        node of its subtree is assigned and every group in it has told its listeners (or kept its silence) as the single
        call does. Nothing under way counts as assigned; in a tree that is not numbered, nothing does until the end.
        Allocates nothing. */
    bool hasAssigned (const StateModel& node) const noexcept;

    /** Leaves the tree where it stands and lets go of the source (a take-down). Not on the audio thread: the source
        may go with it. */
    void abandon() noexcept
    {
        m_underWay = false;
        m_depth = 0;
        m_source.reset();
    }

    /** The source, for its owner to dispose of once the assignment is complete. */
    std::shared_ptr<StateModel> releaseSource() noexcept { return std::move (m_source); }

private:
    struct Group
    {
        /** The node that tells once its members are assigned. */
        StateModel* node = nullptr;
        /** A composite group's target and source (null source: not one of its kind). */
        ComplexStateModel* target = nullptr;
        const ComplexStateModel* source = nullptr;
        /** An array's modifier and source. */
        ElementwiseArrayModifier* array = nullptr;
        const StateModel* arraySource = nullptr;
        StateUpdateContext context;
        std::size_t next = 0;
        std::size_t count = 0;
        /** The end of the group's ids: the last member's end. */
        std::int32_t end = -1;
        bool quiet = false;
        bool member = false;
        bool allKept = false;
    };

    /** The modifier of a group a node can be entered as (a plain composite's or an array's), or null when it is
        assigned whole. */
    static StateModelModifier* enterable (StateModel& node) noexcept;
    void enter (StateModelModifier& group, const StateModel& source, StateUpdateContext context) noexcept;
    /** Ends the innermost group as the single call ends it: it tells, or a quiet member keeps its silence. */
    void leave() noexcept;
    /** The nodes of the group's member `index` (`target`), from where its next sibling's ids begin; -1 where the tree
        is not numbered. */
    static int nodesOfMember (const Group& group, std::size_t index, const StateModel& target) noexcept;

    std::shared_ptr<StateModel> m_source;
    StateModel* m_target = nullptr;
    StateUpdateContext m_context;
    std::array<Group, maxDepth> m_groups{};
    /** The nodes before this id that are not open groups are assigned: the end of the last member assigned whole or
        of the last group left; -1 where the target's ids do not tell it. */
    std::int32_t m_assignedEnd = -1;
    int m_depth = 0;
    bool m_underWay = false;
};
