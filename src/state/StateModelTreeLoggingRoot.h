#pragma once

#include "state/ComplexStateModel.h"
#include "state/StateModel.h"

/** Marks the root of a sub-tree that may keep its own modification log (a drawn wave keeps 100 undo steps). */
class StateModelTreeLoggingRootBase
{
public:
    virtual ~StateModelTreeLoggingRootBase() = default;

    /** Whether this is a logging root for an environment of the given change kind. */
    virtual bool isLoggingRootFor (int /*environmentKind*/) const { return true; }
    /** Whether the audio-side environment makes per-root modifier data for it. */
    virtual bool wantsModifierData (int /*environmentKind*/) const { return true; }
    /** How many undo steps its log keeps; 0 means no log. */
    virtual int getUndoDepth (int /*environmentKind*/) const { return 0; }
};

/** A state node of kind M (StateModel or ComplexStateModel) that is a logging root. */
template <typename M, int Variant = 0>
class StateModelTreeLoggingRoot : public M, public StateModelTreeLoggingRootBase
{
public:
    using M::M;
};
