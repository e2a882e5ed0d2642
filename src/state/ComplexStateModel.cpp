#include "state/ComplexStateModel.h"

#include "state/ClassDescriptor.h"
#include "state/VersionedTypeDescriptor.h"

#include <limits>

void DirectComplexStateModifier::assign (const StateModel& source, StateUpdateContext& context)
{
    context = context.substituted (m_model->getDefaultChangeKind());
    // A quiet assignment (see StateUpdateContext::quietWhenUnchangedBit) learns from each member whether it kept its
    // value; a group below the assigned root whose members all did stays quiet as they do. The root always tells.
    const bool quiet = context.isQuietWhenUnchanged();
    const bool member = (context.word & StateUpdateContext::quietMemberBit) != 0;
    bool allKept = quiet;

    if (auto* complexSource = castLike<ComplexStateModel> (source, *m_model))
    {
        const auto& targets = m_model->getMemberModels();
        const auto& sources = complexSource->getMemberModels();
        const auto common = std::min (targets.size(), sources.size());

        for (size_t i = 0; i < common; ++i)
        {
            auto memberContext = context;
            if (quiet)
                memberContext.word = (memberContext.word | StateUpdateContext::quietMemberBit)
                                     & ~StateUpdateContext::keptUnchangedBit;
            targets[i]->getDirectModifier()->assign (*sources[i], memberContext);
            allKept = allKept && (memberContext.word & StateUpdateContext::keptUnchangedBit) != 0;
        }
    }
    else
    {
        allKept = false;
    }

    if (quiet && allKept && member)
    {
        context.word |= StateUpdateContext::keptUnchangedBit;
        return;
    }
    context.word &= ~StateUpdateContext::keptUnchangedBit;
    m_model->notifyListeners (context);
}

void DirectComplexStateModifier::notify (StateUpdateContext context)
{
    m_model->notifyListeners (context.substituted (m_model->getDefaultChangeKind()));
}

StateModel& DirectComplexStateModifier::getModel() const
{
    return *m_model;
}

ComplexStateModel::ComplexStateModel()
    : m_direct (*this)
{
    setDirectModifier (&m_direct);
}

ComplexStateModel::~ComplexStateModel()
{
    installModifier (nullptr);
}

std::pair<std::int32_t, std::int32_t> ComplexStateModel::getIdRange() const
{
    const auto id = getId();
    const auto& members = getMemberModels();

    if (members.empty())
        return { id, id == std::numeric_limits<std::int32_t>::max() ? id : id + 1 };

    return { id, std::max (id, members.back()->getIdRange().second) };
}

StateModel* ComplexStateModel::clone() const
{
    auto* copy = createEmpty();
    if (copy != nullptr)
    {
        StateUpdateContext context;
        copy->getCurrentModifier()->assign (*this, context);
    }
    return copy;
}

void ComplexStateModel::accept (StateModelVisitor& visitor)
{
    const auto& providers = getMemberTable().getMemberProviders();
    const auto& members = getMemberModels();

    for (size_t i = 0; i < members.size(); ++i)
    {
        const auto& member = providers[i]->getMember();
        if (visitor.enter (*members[i], member.getName(), &member))
            members[i]->accept (visitor);
        visitor.leave (*members[i], member.getName(), &member);
    }
}

const ComplexStateModelDescriptorBase& ComplexStateModel::getMemberTable() const
{
    if (m_memberTable == nullptr)
    {
        const TypeDescriptor* descriptor = &getTypeDescriptor();
        if (auto* versioned = dynamic_cast<const VersionedTypeDescriptor*> (descriptor))
            descriptor = &versioned->getInner();

        m_memberTable = dynamic_cast<const ComplexStateModelDescriptorBase*> (descriptor);
        jassert (m_memberTable != nullptr); // the class must be described by a ComplexStateModelDescriptor
    }
    return *m_memberTable;
}

const std::vector<StateModel*>& ComplexStateModel::getMemberModels() const
{
    if (!m_membersListed)
    {
        m_membersListed = true;
        const auto& providers = getMemberTable().getMemberProviders();
        m_members.reserve (providers.size());
        for (const auto& provider : providers)
            m_members.push_back (provider->getMemberModel (const_cast<ComplexStateModel&> (*this)));
    }
    return m_members;
}

void ComplexStateModel::listMembersBelow (StateModel& root)
{
    // A group lists its members as it is visited.
    struct Everything final : StateModelVisitor
    {
        bool enter (StateModel&, const juce::String&, const AbstractMember*) override { return true; }
        void leave (StateModel&, const juce::String&, const AbstractMember*) override {}
    } everything;
    root.accept (everything);
}
