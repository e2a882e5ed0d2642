#include "state/StagedTreeAssignment.h"

#include "core/JuceHeaders.h"
#include "state/ArrayModel.h"
#include "state/ComplexStateModel.h"

#include <algorithm>
#include <typeinfo>

namespace
{
/** The nodes of a subtree by its ids; -1 for a tree that is not numbered. */
int nodesOf (const StateModel& node) noexcept
{
    const auto [first, end] = node.getIdRange();
    return first >= 0 && end > first ? end - first : -1;
}
} // namespace

StateModelModifier* StagedTreeAssignment::enterable (StateModel& node) noexcept
{
    // Only a group that assigns through the plain composite modifier or an array's own is walked here: any other keeps
    // its own rules.
    auto* modifier = node.getDirectModifier();
    if (modifier == nullptr)
        return nullptr;
    if (typeid (*modifier) == typeid (DirectComplexStateModifier))
        return &static_cast<DirectComplexStateModifier*> (modifier)->getComplexModel() == &node ? modifier : nullptr;
    if (auto* array = modifier->asElementwiseArray())
        return &array->getModel() == &node ? modifier : nullptr;
    return nullptr;
}

void StagedTreeAssignment::begin (std::shared_ptr<StateModel> source,
                                  StateModel& target,
                                  StateUpdateContext context) noexcept
{
    jassert (! m_underWay);
    m_source = std::move (source);
    m_target = &target;
    m_context = context;
    m_depth = 0;
    m_assignedEnd = target.getId();
    m_underWay = m_source != nullptr;
    if (! m_underWay)
        return;
    if (auto* group = enterable (target))
        enter (*group, *m_source, context);
}

void StagedTreeAssignment::enter (StateModelModifier& modifier,
                                  const StateModel& source,
                                  StateUpdateContext context) noexcept
{
    auto& group = m_groups[(std::size_t) m_depth++];
    group.node = &modifier.getModel();
    group.context = context.substituted (group.node->getDefaultChangeKind());
    group.next = 0;
    group.count = 0;
    group.end = group.node->getIdRange().second;
    if (auto* array = modifier.asElementwiseArray())
    {
        // As DirectArrayModelModifier::assign begins: every slot takes the array's context as it is.
        group.target = nullptr;
        group.source = nullptr;
        group.array = array;
        group.arraySource = &source;
        group.quiet = false;
        group.member = false;
        group.allKept = false;
        group.count = (std::size_t) std::max (0, array->getCommonSlots (source));
        return;
    }
    // As DirectComplexStateModifier::assign begins.
    auto& target = static_cast<DirectComplexStateModifier&> (modifier).getComplexModel();
    group.target = &target;
    group.array = nullptr;
    group.arraySource = nullptr;
    group.quiet = group.context.isQuietWhenUnchanged();
    group.member = (group.context.word & StateUpdateContext::quietMemberBit) != 0;
    group.allKept = group.quiet;
    group.source = castLike<ComplexStateModel> (source, target);
    if (group.source != nullptr)
        group.count = std::min (target.getMemberModels().size(), group.source->getMemberModels().size());
    else
        group.allKept = false;
}

int StagedTreeAssignment::nodesOfMember (const Group& group, std::size_t index, const StateModel& target) noexcept
{
    // A tree is numbered in pre-order: a member's ids end where its next sibling's begin, a group's last member's
    // where the group's end. This spares the walk down each member's last descendants that its id range takes.
    std::int32_t end = -1;
    if (group.array != nullptr)
    {
        // An array's last slot of those assigned may have others after it: its own range.
        if (index + 1 >= group.count)
            return nodesOf (target);
        if (const auto* sibling = group.array->getTargetSlot ((int) index + 1))
            end = sibling->getId();
    }
    else if (const auto& members = group.target->getMemberModels(); index + 1 < members.size())
        end = members[index + 1]->getId();
    else
        end = group.end;
    const auto first = target.getId();
    return first >= 0 && end > first ? end - first : -1;
}

void StagedTreeAssignment::leave() noexcept
{
    auto& group = m_groups[(std::size_t) --m_depth];
    auto context = group.context;
    bool kept = false;
    if (group.array != nullptr)
    {
        // As DirectArrayModelModifier::assign ends: the array tells, and hands its context back as it was.
        group.node->notifyListeners (context);
        kept = (context.word & StateUpdateContext::keptUnchangedBit) != 0;
    }
    else
    {
        // As DirectComplexStateModifier::assign ends.
        kept = group.quiet && group.allKept && group.member;
        if (! kept)
        {
            context.word &= ~StateUpdateContext::keptUnchangedBit;
            group.node->notifyListeners (context);
        }
    }
    if (m_assignedEnd >= 0 && group.end > m_assignedEnd)
        m_assignedEnd = group.end;
    if (m_depth > 0)
    {
        auto& outer = m_groups[(std::size_t) (m_depth - 1)];
        outer.allKept = outer.allKept && kept;
    }
}

bool StagedTreeAssignment::hasAssigned (const StateModel& node) const noexcept
{
    if (! m_underWay)
        return true;
    const auto [first, end] = node.getIdRange();
    if (m_assignedEnd < 0 || first < 0 || end > m_assignedEnd)
        return false;
    // A group still open has not told yet, nor have the groups around it.
    for (int depth = 0; depth < m_depth; ++depth)
        if (const auto id = m_groups[(std::size_t) depth].node->getId(); id >= first && id < end)
            return false;
    return true;
}

bool StagedTreeAssignment::step (int nodes) noexcept
{
    if (! m_underWay)
        return true;

    if (m_depth == 0)
    {
        // A root that is not a plain group: its own modifier assigns it in one piece.
        auto context = m_context;
        if (auto* modifier = m_target->getDirectModifier())
            modifier->assign (*m_source, context);
        m_underWay = false;
        return true;
    }

    int spent = 0;
    while (m_depth > 0)
    {
        auto& group = m_groups[(std::size_t) (m_depth - 1)];
        if (group.next == group.count)
        {
            leave();
            ++spent;
            continue;
        }

        StateModel* target = nullptr;
        const StateModel* source = nullptr;
        auto context = group.context;
        if (group.array != nullptr)
        {
            target = group.array->getTargetSlot ((int) group.next);
            source = group.array->getSourceSlot (*group.arraySource, (int) group.next);
            if (target == nullptr || source == nullptr)
            {
                // An empty slot is passed over, as the array's modifier passes it.
                ++group.next;
                continue;
            }
        }
        else
        {
            target = group.target->getMemberModels()[group.next];
            source = group.source->getMemberModels()[group.next];
            if (group.quiet)
                context.word =
                    (context.word | StateUpdateContext::quietMemberBit) & ~StateUpdateContext::keptUnchangedBit;
        }

        auto* inner = enterable (*target);
        const int size = nodesOfMember (group, group.next, *target);
        // A group larger than a step (or of unknown size) is entered; anything else goes whole, in the next step
        // when it does not fit into what is left of this one.
        if (inner != nullptr && m_depth < maxDepth && (size < 0 || size > nodes))
        {
            ++group.next;
            enter (*inner, *source, context);
            ++spent;
            continue;
        }
        const int cost = std::max (1, size);
        if (spent > 0 && spent + cost > nodes)
            return false;
        ++group.next;
        target->getDirectModifier()->assign (*source, context);
        if (group.array == nullptr)
            group.allKept = group.allKept && (context.word & StateUpdateContext::keptUnchangedBit) != 0;
        // Members are assigned in the order of their ids: the assigned part ends where this member's ids do.
        m_assignedEnd =
            m_assignedEnd >= 0 && size > 0 && target->getId() >= m_assignedEnd ? target->getId() + size : -1;
        spent += cost;
    }
    m_underWay = false;
    return true;
}

void StagedTreeAssignment::finish() noexcept
{
    while (! step (1 << 30))
    {
    }
}
