#include "wave/ActiveZoneDisposer.h"

#include "core/Deletable.h"
#include "state/ClassDescriptor.h"
#include "state/StateModelModification.h"

#include <variant>

namespace
{
/** No members: the disposer is written as an empty element and reads nothing back. */
class ActiveZoneDisposerDescriptor final : public ClassDescriptor<ActiveZoneDisposer>
{
public:
    ActiveZoneDisposerDescriptor()
        : ClassDescriptor<ActiveZoneDisposer> ("ActiveZoneDisposerDescriptor")
    {
    }
};

/** The disposer's recording modifier: what it records (a disposal included) goes to the receiver. */
using ActiveZoneDisposerModificationModifier = StateModelModificationModifier<StateModelModifier, ActiveZoneDisposer>;
} // namespace

void ActiveZoneDisposerDirectModifier::assign (const StateModel&, StateUpdateContext& context)
{
    context = context.substituted (m_disposer->getDefaultChangeKind());
    m_disposer->notifyListeners (context);
}

void ActiveZoneDisposerDirectModifier::notify (StateUpdateContext context)
{
    m_disposer->notifyListeners (context.substituted (m_disposer->getDefaultChangeKind()));
}

void ActiveZoneDisposerDirectModifier::setValue (const SimpleModificationValue& value, StateUpdateContext)
{
    if (auto* owned = std::get_if<Deletable*> (&value))
        delete *owned;
}

StateModel& ActiveZoneDisposerDirectModifier::getModel() const
{
    return *m_disposer;
}

ActiveZoneDisposer::ActiveZoneDisposer()
{
    setDirectModifier (&m_directModifier);
}

ActiveZoneDisposer::~ActiveZoneDisposer() = default;

void ActiveZoneDisposer::dispose (Deletable* object)
{
    if (object == nullptr)
        return;

    if (!m_active)
    {
        delete object;
        return;
    }

    const auto context = StateUpdateContext (disposalContext).withKind (getDefaultChangeKind());
    getCurrentModifier()->setValue (SimpleModificationValue (object), context);
}

void ActiveZoneDisposer::disposeShared (std::shared_ptr<void> payload)
{
    if (payload == nullptr || !m_active)
        return; // an inactive disposer lets the reference go here

    const auto context = StateUpdateContext (disposalContext).withKind (getDefaultChangeKind());
    getCurrentModifier()->setValue (SimpleModificationValue (std::move (payload)), context);
}

StateModelModifier* ActiveZoneDisposer::createModificationModifier (const ModificationModifierSetup& setup)
{
    return new ActiveZoneDisposerModificationModifier (*this, setup);
}

StateModel* ActiveZoneDisposer::clone() const
{
    auto* copy = new ActiveZoneDisposer();
    copy->setActive (m_active);
    return copy;
}

const TypeDescriptor& ActiveZoneDisposer::getStaticDescriptor()
{
    static const ActiveZoneDisposerDescriptor descriptor;
    return descriptor;
}
