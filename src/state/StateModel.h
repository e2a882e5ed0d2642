#pragma once

#include "core/Deletable.h"
#include "state/AbstractBroadcaster.h"
#include "state/StateUpdateContext.h"

#include <cstdint>
#include <typeinfo>
#include <utility>

class StateModel;
class StateModelModifier;
class TypeDescriptor;
class AbstractMember;
struct ModificationModifierSetup;

/** Listener of a state model's broadcasts. */
class StateModelListener
{
public:
    virtual ~StateModelListener() = default;

    /** Called for every broadcast change of the model, on the thread of the model's domain. */
    virtual void stateChanged (StateUpdateContext context, StateModel& model) = 0;
};

/** Walks a state tree through StateModel::accept: enter is called before a member's sub-tree (return true to descend
    into it), leave after it, whether or not it was entered. Array elements come without a member descriptor. */
class StateModelVisitor
{
public:
    virtual bool enter (StateModel& member, const juce::String& name, const AbstractMember* descriptor) = 0;
    virtual void leave (StateModel& member, const juce::String& name, const AbstractMember* descriptor) = 0;
    virtual ~StateModelVisitor() = default;
};

/** A node of the state tree. It broadcasts its changes, carries its id (its position in a pre-order walk of its tree,
    -1 until the tree is numbered) and makes every change through its current modifier: its own direct modifier, or a
    recording modifier while a modification environment is attached.
    Used by the thread of its tree's domain only. */
// Compiled once, in StateModel.cpp, rather than in every unit that registers a state listener.
extern template class AbstractBroadcaster<StateModelListener>;

class StateModel : public AbstractBroadcaster<StateModelListener>, public Deletable
{
public:
    using Broadcaster = AbstractBroadcaster<StateModelListener>;

    /** A listener that calls F with the change context, or with nothing, for every change of one model. */
    template <typename F>
    class FunctionListener : public Broadcaster::Listener
    {
    public:
        explicit FunctionListener (F function)
            : m_function (std::move (function))
        {
        }

        void stateChanged (StateUpdateContext context, StateModel&) override
        {
            if constexpr (std::is_invocable_v<F&, StateUpdateContext>)
                m_function (context);
            else
                m_function();
        }

    private:
        F m_function;
    };

    StateModel() = default;
    ~StateModel() override;

    /** The ids of this node and everything below it: [first, end). */
    virtual std::pair<std::int32_t, std::int32_t> getIdRange() const;
    /** Type bits; bit 23 marks a file-path leaf. */
    virtual std::uint32_t getTypeFlags() const { return 0; }
    virtual StateModelModifier* getCurrentModifier() const { return m_currentModifier; }
    /** The modifier that changes this model at once, embedded in the concrete class. */
    virtual StateModelModifier* getDirectModifier() = 0;
    /** A new recording modifier bound to this model; the caller owns it. */
    virtual StateModelModifier* createModificationModifier (const ModificationModifierSetup& setup);
    /** A new model holding a copy of this model's values, outside any tree and without listeners. */
    virtual StateModel* clone() const = 0;
    /** The process-wide descriptor of the concrete class. */
    virtual const TypeDescriptor& getTypeDescriptor() const = 0;
    virtual void accept (StateModelVisitor&) {}

    /** Broadcasts a change to the listeners. Returns false when the model was destroyed during the broadcast. */
    bool notifyListeners (StateUpdateContext context);

    std::int32_t getId() const noexcept { return m_id; }
    void setId (std::int32_t id) noexcept { m_id = id; }

    std::uint8_t getDefaultChangeKind() const noexcept { return m_defaultChangeKind; }
    void setDefaultChangeKind (std::uint8_t kind) noexcept { m_defaultChangeKind = kind; }

    const juce::String& getName() const noexcept { return m_name; }

    /** Installs an owned recording modifier (or, with null, restores the direct one); a previously installed
        recording modifier is deleted. */
    void installModifier (StateModelModifier* recordingModifier);

    /** Registers a listener that calls `function (context)` or `function()` on every change; the caller owns it. */
    template <typename F>
    std::unique_ptr<FunctionListener<F>> createFunctionListener (F function)
    {
        auto listener = std::make_unique<FunctionListener<F>> (std::move (function));
        attach (listener.get());
        return listener;
    }

protected:
    /** Concrete classes point the current modifier to their embedded direct modifier in their constructor. */
    void setDirectModifier (StateModelModifier* direct) noexcept
    {
        m_directModifier = direct;
        m_currentModifier = direct;
    }

private:
    StateModelModifier* m_directModifier = nullptr;
    std::int32_t m_id = -1;
    std::uint8_t m_defaultChangeKind = StateUpdateContext::noEnvironment;
    juce::String m_name;
    StateModelModifier* m_currentModifier = nullptr;
};

/** The source of an assignment as a `To`, `like` being one. A source of the same class as `like` (a document assigned
    to a tree of its own shape, as every load is) is cast without searching its class hierarchy: a whole-tree assignment
    casts every node, and on the audio thread the search, with its comparisons of class names, would take a third of
    a load's cost. Any other source takes the checked cast. */
template <class To>
const To* castLike (const StateModel& source, const StateModel& like) noexcept
{
    if (typeid (source) == typeid (like))
        return static_cast<const To*> (&source);
    return dynamic_cast<const To*> (&source);
}
