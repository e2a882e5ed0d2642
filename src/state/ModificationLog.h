#pragma once

#include "state/AbstractBroadcaster.h"
#include "state/StateListener.h"

#include <climits>
#include <list>
#include <memory>

/** Maps a recorded change to the modifier of its target model and to that model's update context. */
template <typename M, typename C, typename Mod>
class ModificationTargetProvider
{
public:
    virtual ~ModificationTargetProvider() = default;
    /** The direct modifier of the modification's target, or null when the target is unknown. */
    virtual M* getTargetModifier (const Mod& modification) = 0;
    virtual C getUpdateContext (M& modifier) = 0;
};

/** Listener of an undo log. */
template <typename M, typename C, typename Mod>
class AbstractModificationLogListener : public StateListener
{
public:
    virtual void canUndoRedoChanged (bool canRedo, bool canUndo) = 0;
    /** A step is about to be applied (a new change, an undo or a redo). */
    virtual void stepPerformed (C context, M& target, const std::shared_ptr<Mod>& modification, bool isUndo) = 0;
};

/** One undo step: applying newModification performs the change, oldModification reverts it. */
template <typename Mod>
struct ModificationLogStep
{
    std::shared_ptr<Mod> newModification;
    std::shared_ptr<Mod> oldModification;
};

/** An undo log of at most `depth` steps. The steps before `current` are applied; `current` and the steps after it
    are undone (redo candidates). Message thread. */
template <typename M, typename C, typename Mod>
class ModificationLog : public AbstractBroadcaster<AbstractModificationLogListener<M, C, Mod>>
{
public:
    using Listener = AbstractModificationLogListener<M, C, Mod>;
    using Step = ModificationLogStep<Mod>;

    /** A log listener that calls F (canRedo, canUndo) when the flags may have changed. */
    template <typename F>
    class FunctionCanRedoUndoStateChangeListener final
        : public AbstractBroadcaster<AbstractModificationLogListener<M, C, Mod>>::Listener
    {
    public:
        explicit FunctionCanRedoUndoStateChangeListener (F function)
            : m_function (std::move (function))
        {
        }
        void canUndoRedoChanged (bool canRedo, bool canUndo) override { m_function (canRedo, canUndo); }
        void stepPerformed (C, M&, const std::shared_ptr<Mod>&, bool) override {}

    private:
        F m_function;
    };

    explicit ModificationLog (int depth)
        : m_depth (depth)
        , m_current (m_steps.end())
    {
    }

    ~ModificationLog() override
    {
        m_steps.clear();
        m_current = m_steps.end();
    }

    /** Logs (when recording) and applies a change. */
    void record (C context, M& target, std::shared_ptr<Mod> newModification, std::shared_ptr<Mod> oldModification)
    {
        if (m_recording && m_depth > 0)
        {
            appendStep ({ newModification, oldModification });
            auto stepPosition = std::prev (m_steps.end());
            m_current = stepPosition;

            if (!notifyStep (context, target, newModification, false))
                return;
            newModification->apply (target, context);
            m_current = std::next (stepPosition);
            notifyFlags();
            return;
        }

        if (!notifyStep (context, target, newModification, false))
            return;
        newModification->apply (target, context);
    }

    /** Records a step for a change its caller already performed (a whole gesture), and records again. */
    void recordApplied (std::shared_ptr<Mod> newModification, std::shared_ptr<Mod> oldModification)
    {
        m_gestureActive = false;
        if (m_depth > 0)
        {
            appendStep ({ std::move (newModification), std::move (oldModification) });
            m_current = m_steps.end();
            notifyFlags();
        }
        m_recording = true;
    }

    bool canUndo() const { return m_current != m_steps.begin(); }
    bool canRedo() const { return m_current != m_steps.end(); }

    /** Reverts the last applied step; does nothing when there is none. */
    void undo()
    {
        if (!canUndo())
            return;

        auto step = std::prev (m_current);
        auto* target = getTargetModifier (*step->oldModification);
        if (target == nullptr)
            return;
        auto context = getUpdateContext (*target);
        m_current = step;

        auto modification = step->oldModification;
        if (!notifyStep (context, *target, modification, true))
            return;
        modification->apply (*target, context);
        notifyFlags();
    }

    /** Re-applies the first undone step; does nothing when there is none. */
    void redo()
    {
        if (!canRedo())
            return;

        auto step = m_current;
        auto* target = getTargetModifier (*step->newModification);
        if (target == nullptr)
            return;
        auto context = getUpdateContext (*target);

        auto modification = step->newModification;
        if (!notifyStep (context, *target, modification, false))
            return;
        modification->apply (*target, context);
        m_current = std::next (step);
        notifyFlags();
    }

    /** Deletes every step; no undo, no redo. */
    void clear()
    {
        m_steps.clear();
        m_current = m_steps.end();
        notifyFlags();
    }

    int getNumSteps() const noexcept { return (int)m_steps.size(); }
    int getDepth() const noexcept { return m_depth; }

    bool isRecording() const noexcept { return m_recording; }
    void setRecording (bool recording) noexcept { m_recording = recording; }
    bool isGestureActive() const noexcept { return m_gestureActive; }
    void setGestureActive (bool active) noexcept { m_gestureActive = active; }

protected:
    virtual M* getTargetModifier (const Mod&) { return nullptr; }
    virtual C getUpdateContext (M&) { return {}; }

private:
    void appendStep (Step step)
    {
        m_steps.erase (m_current, m_steps.end());
        m_steps.push_back (std::move (step));
        while ((int)m_steps.size() > m_depth)
            m_steps.pop_front();
        m_current = m_steps.end();
    }

    bool notifyStep (C context, M& target, const std::shared_ptr<Mod>& modification, bool isUndo)
    {
        return this->broadcast ([&] (Listener& l) { l.stepPerformed (context, target, modification, isUndo); });
    }

    void notifyFlags()
    {
        const auto redo = canRedo();
        const auto undo = canUndo();
        this->broadcast ([redo, undo] (Listener& l) { l.canUndoRedoChanged (redo, undo); });
    }

    std::list<Step> m_steps;
    bool m_recording = true;
    int m_depth;
    bool m_gestureActive = false;
    typename std::list<Step>::iterator m_current;
};

/** An undo log whose steps find their target model through a target provider. */
template <typename M, typename C, typename Mod>
class TargetedModificationLog final : public ModificationLog<M, C, Mod>
{
public:
    TargetedModificationLog (int depth, ModificationTargetProvider<M, C, Mod>& target)
        : ModificationLog<M, C, Mod> (depth)
        , m_target (&target)
    {
    }

    ModificationTargetProvider<M, C, Mod>& getTarget() const noexcept { return *m_target; }

protected:
    M* getTargetModifier (const Mod& modification) override { return m_target->getTargetModifier (modification); }
    C getUpdateContext (M& modifier) override { return m_target->getUpdateContext (modifier); }

private:
    ModificationTargetProvider<M, C, Mod>* m_target;
};
