#pragma once

#include "state/StateModel.h"
#include "state/ValueTreeCodec.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

/** Every broadcast of every node of a state tree, in order, as (node id, context word), heard after the listeners the
    tree had when the log was made. */
struct TreeBroadcastLog
{
    std::vector<std::pair<int, std::uint32_t>> heard;
    std::vector<std::unique_ptr<StateModel::Broadcaster::Listener>> listeners;
    /** Broadcasts up to the last look. */
    size_t seen = 0;

    explicit TreeBroadcastLog (StateModel& root)
    {
        struct Attach : StateModelVisitor
        {
            TreeBroadcastLog& log;
            explicit Attach (TreeBroadcastLog& l)
                : log (l)
            {
            }
            bool enter (StateModel& m, const juce::String&, const AbstractMember*) override
            {
                log.listen (m);
                return true;
            }
            void leave (StateModel&, const juce::String&, const AbstractMember*) override {}
        } attach (*this);
        listen (root);
        root.accept (attach);
    }

    void listen (StateModel& model)
    {
        listeners.push_back (model.createFunctionListener ([this, &model] (StateUpdateContext c)
                                                           { heard.emplace_back (model.getId(), c.word); }));
    }

    /** Broadcasts since the last look. */
    size_t sinceLastLook() { return heard.size() - std::exchange (seen, heard.size()); }

    void clear()
    {
        heard.clear();
        seen = 0;
    }

    /** The tree's values as a value tree, to compare two trees by. */
    static juce::ValueTree encode (StateModel& model)
    {
        ValueTreeTranscoderSettings settings;
        return ValueTreeEncoder (settings).encode (dynamic_cast<void*> (&model), model.getTypeDescriptor());
    }

    /** The deepest groups a node of the tree sits below. */
    static int depthOf (StateModel& root)
    {
        struct Depth : StateModelVisitor
        {
            int current = 0, deepest = 0;
            bool enter (StateModel&, const juce::String&, const AbstractMember*) override
            {
                deepest = std::max (deepest, ++current);
                return true;
            }
            void leave (StateModel&, const juce::String&, const AbstractMember*) override { --current; }
        } depth;
        root.accept (depth);
        return depth.deepest;
    }
};
