#include "model/PluginState.h"
#include "state/StagedTreeAssignment.h"
#include "support/FactoryDocuments.h"
#include "support/engine/ProductTestInstance.h"
#include "support/state/TreeBroadcastLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

// A document switch reaches the audio side's tree in steps at the output's floor. Whatever the step, the audio side
// must end where the whole assignment of the same document leaves it: the same values, and every listener told of the
// same nodes in the same order with the same contexts (the modules' processors follow their states by these).
namespace DocumentSwitchTreeDetail
{
/** The document as the audio side receives it: a tree of its own (no listeners) holding what the instance loaded,
    its member lists built. */
std::shared_ptr<StateModel> loaded (ProductTestInstance& loader, const juce::MemoryBlock& document)
{
    loader.processor->setStateInformation (document.getData(), (int) document.getSize());
    auto source = std::make_shared<PluginState> (loader.processor->getServiceProvider());
    auto context = StateUpdateContext::make (StateUpdateContext::noEnvironment);
    source->getDirectModifier()->assign (loader.message(), context);
    ComplexStateModel::listMembersBelow (*source);
    return source;
}
} // namespace DocumentSwitchTreeDetail

using namespace DocumentSwitchTreeDetail;

// Every factory document in turn, from the one before it, as the audio side assigns a switch (its changes quiet
// where a value stays) and with every leaf told (where a step's broadcasts count the nodes it assigned).
TEST (DocumentSwitchTree, EveryFactoryDocumentAssignedInStepsLeavesTheAudioSideAsTheWholeAssignmentDoes)
{
    const auto& documents = FactoryDocuments::all();
    ASSERT_GE (documents.size(), 60u);
    const auto forced = StateUpdateContext::make (StateUpdateContext::forced);
    struct Case
    {
        StateUpdateContext context;
        int nodes;
    };
    const Case cases[] = { { forced.withFlags (StateUpdateContext::quietWhenUnchangedBit), 64 },
                           { forced, 64 },
                           { forced, 7 } };
    ProductTestInstance loader;
    for (const auto& [context, nodes] : cases)
    {
        SCOPED_TRACE ("quiet " + std::to_string (context.isQuietWhenUnchanged()) + ", nodes a step "
                      + std::to_string (nodes));
        ProductTestInstance once, staged;
        TreeBroadcastLog onceLog (once.audio()), stagedLog (staged.audio());
        // A step tells of at most its nodes and of the groups it completes on its way out.
        const size_t bound = (size_t) (nodes + TreeBroadcastLog::depthOf (staged.audio()) + 1);
        size_t largestStep = 0;
        for (const auto& document : documents)
        {
            SCOPED_TRACE ("into " + document.name);
            const auto source = loaded (loader, document.state);
            onceLog.clear();
            stagedLog.clear();

            auto word = context;
            once.audio().getDirectModifier()->assign (*source, word);

            StagedTreeAssignment assignment;
            assignment.begin (source, staged.audio(), context);
            bool done = false;
            for (int steps = 0; ! done && steps < 100000; ++steps)
            {
                done = assignment.step (nodes);
                largestStep = std::max (largestStep, stagedLog.sinceLastLook());
            }
            ASSERT_TRUE (done);
            EXPECT_EQ (assignment.releaseSource(), source);

            ASSERT_FALSE (onceLog.heard.empty());
            EXPECT_EQ (stagedLog.heard, onceLog.heard) << "the listeners were told as by the whole assignment";
            EXPECT_TRUE (
                TreeBroadcastLog::encode (staged.audio()).isEquivalentTo (TreeBroadcastLog::encode (once.audio())));
            // The modules' processors, told alike, play alike.
            for (int block = 0; block < 2; ++block)
            {
                const auto onceOut = once.run (256), stagedOut = staged.run (256);
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < 256; ++i)
                        ASSERT_EQ (stagedOut.getSample (channel, i), onceOut.getSample (channel, i))
                            << "channel " << channel << ", sample " << i << " of block " << block;
            }
        }
        EXPECT_LE (largestStep, bound) << "the modules' band arrays are assigned in steps too";
    }
}
