#include "StateTestTypes.h"

#include "state/StagedTreeAssignment.h"
#include "support/state/TreeBroadcastLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

// A document load cut into steps must leave the tree, and what its listeners heard, as the single call does.
namespace StagedTreeAssignmentDetail
{
/** Three levels of groups, arrays of leaves and of groups, and leaves beside them. */
class Chain : public ComplexStateModel
{
public:
    FloatState level{ 0.5f };
    Band first;
    WideBand second;
    EnumArrayModel<Band, Colour> bands;
    Section tail;
    BoolState on{ false };

    static const TypeDescriptor& getStaticDescriptor()
    {
        static const auto descriptor = TypeDescriptorBuilder::build (
            ClassDescriptorBuilder<Chain, ComplexStateModelDescriptor<Chain>> ("ChainState")
                .withMember ("level", &Chain::level)
                .withMember ("first", &Chain::first)
                .withMember ("second", &Chain::second)
                .withMember ("bands", &Chain::bands)
                .withMember ("tail", &Chain::tail)
                .withMember ("on", &Chain::on));
        return *descriptor;
    }

    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }
    ComplexStateModel* createEmpty() const override { return new Chain(); }
};

/** A document that changes some values, keeps others, and leaves one group wholly as it was (`first.section`). */
std::shared_ptr<StateModel> loadedDocument()
{
    auto document = std::make_shared<Chain>();
    document->level.set (0.75f);
    document->first.mix.set (0.25f);
    document->first.links.get (1).set (true);
    document->second.colour.set (Colour::blue);
    document->second.section.amount.set (0.5f);
    document->second.width.set (0.125f);
    document->second.label.set ("wide");
    document->bands[Colour::green].section.amount.set (0.375f);
    document->bands[Colour::green].links.get (2).set (true);
    document->bands[Colour::blue].steps.set (4);
    document->on.set (true);
    return document;
}
} // namespace StagedTreeAssignmentDetail

using namespace StagedTreeAssignmentDetail;

TEST (StagedTreeAssignment, EndsWithTheTreeAndTheBroadcastsOfTheSingleCallAtEveryStepSize)
{
    const auto forced = StateUpdateContext::make (StateUpdateContext::forced);
    for (const auto context : { forced, forced.withFlags (StateUpdateContext::quietWhenUnchangedBit) })
        for (const int nodes : { 1, 2, 3, 5, 8, 1000 })
        {
            SCOPED_TRACE ("quiet " + std::to_string (context.isQuietWhenUnchanged()) + ", nodes a step "
                          + std::to_string (nodes));
            const auto document = loadedDocument();
            ComplexStateModel::listMembersBelow (*document);

            Chain once, staged;
            const int total = numberTree (once);
            numberTree (staged);
            TreeBroadcastLog onceLog (once), stagedLog (staged);

            auto word = context;
            once.getDirectModifier()->assign (*document, word);

            StagedTreeAssignment assignment;
            assignment.begin (document, staged, context);
            EXPECT_TRUE (assignment.isUnderWay());
            EXPECT_TRUE (stagedLog.heard.empty()) << "nothing is assigned before the first step";
            int steps = 0;
            // A step tells of at most its nodes (arrays, of leaves or of groups, are entered like any group) and of
            // the groups it completes on its way out.
            const size_t bound = (size_t) (nodes + TreeBroadcastLog::depthOf (staged) + 1);
            bool done = false;
            while (! done && steps < 10 * total)
            {
                done = assignment.step (nodes);
                ++steps;
                EXPECT_LE (stagedLog.sinceLastLook(), bound) << "step " << steps;
            }
            ASSERT_TRUE (done);
            EXPECT_FALSE (assignment.isUnderWay());
            EXPECT_EQ (assignment.releaseSource(), document);
            if (nodes >= total)
                EXPECT_EQ (steps, 1);
            else
                EXPECT_GT (steps, total / (nodes + 1)) << "the tree was cut into steps";

            EXPECT_TRUE (TreeBroadcastLog::encode (staged).isEquivalentTo (TreeBroadcastLog::encode (once)));
            EXPECT_TRUE (TreeBroadcastLog::encode (staged).isEquivalentTo (TreeBroadcastLog::encode (*document)));
            EXPECT_EQ (stagedLog.heard, onceLog.heard);
            ASSERT_FALSE (onceLog.heard.empty());
            EXPECT_EQ (onceLog.heard.back().first, once.getId()) << "the root tells last";
        }
}

TEST (StagedTreeAssignment, FinishAssignsTheRestAtOnce)
{
    const auto document = loadedDocument();
    Chain once, staged;
    numberTree (once);
    numberTree (staged);
    TreeBroadcastLog onceLog (once), stagedLog (staged);
    const auto context = StateUpdateContext::make (StateUpdateContext::forced);

    auto word = context;
    once.getDirectModifier()->assign (*document, word);
    StagedTreeAssignment assignment;
    assignment.begin (document, staged, context);
    ASSERT_FALSE (assignment.step (3));
    assignment.finish();
    EXPECT_FALSE (assignment.isUnderWay());
    EXPECT_TRUE (assignment.step (1)) << "nothing left";
    EXPECT_TRUE (TreeBroadcastLog::encode (staged).isEquivalentTo (TreeBroadcastLog::encode (once)));
    EXPECT_EQ (stagedLog.heard, onceLog.heard);
}

// What the audio side asks before it lets a module play inside a take-over: a node counts as assigned exactly when
// every broadcast the single call makes for its subtree has been made (its members assigned, its groups told), and
// from then on, at every step size.
TEST (StagedTreeAssignment, ANodeCountsAsAssignedExactlyOnceItsWholeSubtreeHasBeenAssignedAndTold)
{
    const auto context = StateUpdateContext::make (StateUpdateContext::forced);
    for (const int nodes : { 1, 2, 3, 5, 8 })
    {
        SCOPED_TRACE ("nodes a step " + std::to_string (nodes));
        const auto document = loadedDocument();
        ComplexStateModel::listMembersBelow (*document);
        Chain once, staged;
        numberTree (once);
        numberTree (staged);
        TreeBroadcastLog onceLog (once), stagedLog (staged);
        auto word = context;
        once.getDirectModifier()->assign (*document, word);

        struct Collect : StateModelVisitor
        {
            std::vector<StateModel*> all;
            bool enter (StateModel& m, const juce::String&, const AbstractMember*) override
            {
                all.push_back (&m);
                return true;
            }
            void leave (StateModel&, const juce::String&, const AbstractMember*) override {}
        } collect;
        collect.all.push_back (&staged);
        staged.accept (collect);
        const auto toldIn = [] (const TreeBroadcastLog& log, std::pair<std::int32_t, std::int32_t> range)
        {
            return std::count_if (log.heard.begin(),
                                  log.heard.end(),
                                  [range] (const auto& heard)
                                  { return heard.first >= range.first && heard.first < range.second; });
        };

        StagedTreeAssignment assignment;
        assignment.begin (document, staged, context);
        bool done = false;
        for (int steps = 0; ! done && steps < 1000; ++steps)
        {
            done = assignment.step (nodes);
            for (auto* node : collect.all)
            {
                const auto range = node->getIdRange();
                const bool whole = toldIn (stagedLog, range) == toldIn (onceLog, range);
                ASSERT_EQ (assignment.hasAssigned (*node), whole || done)
                    << "node " << node->getId() << " after step " << steps;
            }
        }
        ASSERT_TRUE (done);
        EXPECT_EQ (stagedLog.heard, onceLog.heard);
    }
}
