#pragma once

#include "state/StateModel.h"
#include "state/StateModelModifier.h"
#include "state/StateModelTreeLoggingRoot.h"
#include "state/ZoneContext.h"

class ActiveZoneDisposer;

/** The embedded modifier of an ActiveZoneDisposer: deletes an owned object handed to it as a value,
    and otherwise only broadcasts (assigning takes over nothing, not even the active flag).
*/
class ActiveZoneDisposerDirectModifier final : public StateModelModifier
{
public:
    explicit ActiveZoneDisposerDirectModifier (ActiveZoneDisposer& disposer) noexcept
        : m_disposer (&disposer)
    {
    }

    void assign (const StateModel& source, StateUpdateContext& context) override;
    void notify (StateUpdateContext context) override;

    /** Deletes the owned object the value carries; a shared object is released with the value. */
    void setValue (const SimpleModificationValue& value, StateUpdateContext context) override;
    StateModel& getModel() const override;

private:
    ActiveZoneDisposer* m_disposer;
};

/** The disposer of the zones that the two modification dispatchers work in, one per plug-in state
    tree (its document metadata member "disposer").

    Inactive, it deletes what it is given at once. Active (the audio-side tree's, from start-up on),
    it frees nothing itself: it hands the object to its current modifier as a change of this model, so
    the object travels wherever that modifier sends its changes (with a recording modifier, inside the
    recorded modification) and is freed where the change is applied, never inside the disposing call.
    Saved as an empty element; loading a document never changes the active flag. Keeps no undo steps.
    Thread of its tree's side.
*/
class ActiveZoneDisposer final : public Disposer, public StateModelTreeLoggingRoot<StateModel, 0>
{
public:
    /** The context of a disposal: no dirty mark, applied even for an older document. */
    static constexpr std::uint32_t disposalContext = 0x60000;

    ActiveZoneDisposer();
    ~ActiveZoneDisposer() override;

    /** Frees the object (null is ignored): at once when inactive, through a change of this model when active. */
    void dispose (Deletable* object) override;

    /** Releases one reference of a shared payload: at once when inactive, through a change of this model when
        active (the reference then travels in the change).
    */
    void disposeShared (std::shared_ptr<void> payload) override;

    bool isActive() const noexcept { return m_active; }
    void setActive (bool shouldBeActive) noexcept { m_active = shouldBeActive; }

    StateModelModifier* getDirectModifier() override { return &m_directModifier; }
    StateModelModifier* createModificationModifier (const ModificationModifierSetup& setup) override;

    /** A new disposer with the same active flag and nothing else. */
    StateModel* clone() const override;
    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }

    /** "ActiveZoneDisposerDescriptor": an element without content; decoding reads nothing. */
    static const TypeDescriptor& getStaticDescriptor();

    int getLogLimit() const noexcept { return 0; }

    /** A logging root of its own (it keeps no undo steps), for which the audio side makes no modifier data. */
    bool wantsModifierData (int) const override { return false; }

private:
    ActiveZoneDisposerDirectModifier m_directModifier{ *this };
    bool m_active = false;
};
