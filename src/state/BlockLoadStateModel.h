#pragma once

#include "state/IntBasedState.h"

template <typename M>
class BlockLoadStateModel;

/** A flag that keeps its value across whole-document loads: its direct modifier ignores assignments of kind 5. */
template <>
class BlockLoadStateModel<BoolState> : public BoolState
{
public:
    /** The direct modifier: as the bool leaf's, except that forced (kind 5) assignments are ignored. */
    class BlockLoadModifier final : public DirectSimpleStateModelModifier<bool>
    {
    public:
        using DirectSimpleStateModelModifier<bool>::DirectSimpleStateModelModifier;

        void assign (const StateModel& source, StateUpdateContext& context) override
        {
            if (context.getKind() == StateUpdateContext::forced)
                return;
            DirectSimpleStateModelModifier<bool>::assign (source, context);
        }
    };

    explicit BlockLoadStateModel (bool initial = false)
        : BoolState (initial)
        , m_blockLoad (*this)
    {
        setDirectModifier (&m_blockLoad);
    }

    ~BlockLoadStateModel() override { installModifier (nullptr); }

    StateModelModifier* getDirectModifier() override { return &m_blockLoad; }

private:
    BlockLoadModifier m_blockLoad;
};
