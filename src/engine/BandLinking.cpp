#include "engine/BandLinking.h"

#include "engine/DawParameter.h"
#include "engine/DawParameterHandler.h"
#include "model/FlexerBandStateBase.h"
#include "model/FlexerCatalogue.h"
#include "model/FlexerSectionState.h"

namespace
{
using Group = std::array<ValueAdapter*, 3>;

/** Copies one linked member's value into another through the target's current modifier; an equal value changes
    nothing. */
void copyValue (ValueAdapter& from, ValueAdapter& to, StateUpdateContext context)
{
    if (from.getValueType() == 1)
        to.setValueNormalised (context, from.getValueNormalised());
    else
        to.setValueIndex (from.getValueIndex(), context);
}
} // namespace

//==============================================================================
/** Copies a change of one band's member (or the gesture around it) into the other two bands. */
class BandLinking::MemberListener final : public StateModel::Broadcaster::Listener
{
public:
    MemberListener (Group group, int bandIndex, BoolState& linkFlag)
        : m_group (group)
        , m_bandIndex (bandIndex)
        , m_linkFlag (&linkFlag)
        , m_kind (group[(size_t) bandIndex]->getStateModel().getDefaultChangeKind())
        , m_alsoKind (m_kind == StateUpdateContext::audioSide ? std::uint8_t (StateUpdateContext::hostParameter)
                                                              : m_kind)
    {
    }

    std::uint8_t getKind() const noexcept { return m_kind; }

    void stateChanged (StateUpdateContext context, StateModel&) override
    {
        if (! m_linkFlag->getValue())
            return;

        const auto kind = context.getKind();
        if ((kind != m_kind && kind != m_alsoKind) || (context.word & linkingMark) != 0)
            return;

        const auto marked = context.withFlags (linkingMark);
        auto& member = *m_group[(size_t) m_bandIndex];
        const auto phase = context.getPhase();

        for (int other = 0; other < 3; ++other)
        {
            if (other == m_bandIndex)
                continue;

            auto& target = *m_group[(size_t) other];
            if (phase == StateUpdateContext::gestureBegin || phase == StateUpdateContext::gestureEnd
                || phase == StateUpdateContext::sliderDragEnd)
                target.getStateModel().getCurrentModifier()->notify (marked);
            else
                copyValue (member, target, marked);
        }
    }

private:
    Group m_group;
    int m_bandIndex;
    BoolState* m_linkFlag;
    std::uint8_t m_kind;
    std::uint8_t m_alsoKind;
};

//==============================================================================
/** Follows a section's link flag: switches the reporting of the low and high bands' host parameters and copies the
    selected band into the others when the section becomes linked. */
class BandLinking::LinkListener final : public StateModel::Broadcaster::Listener
{
public:
    LinkListener (BoolState& linkFlag,
                  std::vector<int> parameterIndices,
                  std::vector<Group> groups,
                  EnumState<Defs::Band>& selectedBand,
                  DawParameterHandler* handler)
        : m_linkFlag (&linkFlag)
        , m_parameterIndices (std::move (parameterIndices))
        , m_groups (std::move (groups))
        , m_selectedBand (&selectedBand)
        , m_handler (handler)
    {
    }

    void stateChanged (StateUpdateContext context, StateModel&) override
    {
        const bool linked = m_linkFlag->getValue();
        const auto flagKind = m_linkFlag->getDefaultChangeKind();

        // Host parameters belong to the message side, where the user links and unlinks.
        if (flagKind == StateUpdateContext::userEdit && m_handler != nullptr)
            for (auto index : m_parameterIndices)
                if (auto* parameter = m_handler->getParameter (index))
                    parameter->setSending (! linked);

        if (! m_wasLinked && linked && context.getKind() == flagKind)
        {
            const auto selected = m_selectedBand->getValueIndex();
            // A selected band outside 0..2 (a damaged document) copies nothing.
            if (juce::isPositiveAndBelow (selected, 3))
            {
                const auto marked = context.withFlags (linkingMark);
                for (const auto& group : m_groups)
                    for (int other = 0; other < 3; ++other)
                        if (other != selected)
                            copyValue (*group[(size_t) selected], *group[(size_t) other], marked);
            }
        }

        m_wasLinked = linked;
    }

private:
    BoolState* m_linkFlag;
    std::vector<int> m_parameterIndices;
    std::vector<Group> m_groups;
    EnumState<Defs::Band>* m_selectedBand;
    DawParameterHandler* m_handler;
    bool m_wasLinked = false;
};

//==============================================================================
BandLinking::BandLinking (DawParameterHandler* handler)
    : m_dawParameterHandler (handler)
{
}

BandLinking::~BandLinking()
{
    // The last created first; each detaches itself from its model.
    while (! m_listeners.isEmpty())
        m_listeners.removeLast();
}

std::array<ValueAdapter*, 6> BandLinking::getLinkedMembers (FlexerStateBase& module, int sectionIndex, Defs::Band band)
{
    auto* section = module.getBandState (band)->getSection (sectionIndex);
    jassert (section != nullptr);
    auto& lfo = section->lfo;
    return { &lfo.timingMode, &lfo.triggerMode, &lfo.triggerSource, &lfo.length, &lfo.speed, &lfo.pitchOffset };
}

void BandLinking::createLinkingListeners (const FlexerStateBase::OwnerList& flexerStates)
{
    for (auto id : getStandardFlexerIds())
    {
        if (! juce::isPositiveAndBelow ((int) id, (int) flexerStates.size()) || flexerStates[(size_t) id] == nullptr)
            continue;

        auto& module = *flexerStates[(size_t) id];
        const auto& config = getFlexerConfig (id);

        for (int sectionIndex = 0; sectionIndex < (int) config.sections.size(); ++sectionIndex)
        {
            if (config.sections[(size_t) sectionIndex].excludedFromLinking)
                continue;

            auto* linkFlag = module.getLinkLfosInSection ({ id, sectionIndex });
            if (linkFlag == nullptr)
                continue;

            const std::array<std::array<ValueAdapter*, 6>, 3> bands{
                getLinkedMembers (module, sectionIndex, Defs::Band::low),
                getLinkedMembers (module, sectionIndex, Defs::Band::mid),
                getLinkedMembers (module, sectionIndex, Defs::Band::high)
            };

            std::vector<Group> groups;
            std::vector<int> parameterIndices;
            for (size_t member = 0; member < 6; ++member)
            {
                groups.push_back ({ bands[0][member], bands[1][member], bands[2][member] });
                if (m_dawParameterHandler != nullptr)
                    for (auto* outer : { bands[0][member], bands[2][member] })
                        if (auto index = m_dawParameterHandler->findParameterForModel (*outer))
                            parameterIndices.push_back (*index);
            }

            for (const auto& group : groups)
            {
                for (int band = 0; band < 3; ++band)
                {
                    auto* listener = new MemberListener (group, band, *linkFlag);
                    auto& model = group[(size_t) band]->getStateModel();
                    model.attach (listener);
                    m_listeners.add (listener);
                    listener->stateChanged (StateUpdateContext::make (listener->getKind()), model);
                }
            }

            auto* link = new LinkListener (*linkFlag,
                                           std::move (parameterIndices),
                                           groups,
                                           module.split.selectedBand,
                                           m_dawParameterHandler);
            linkFlag->attach (link);
            link->stateChanged (StateUpdateContext::make (linkFlag->getDefaultChangeKind()), *linkFlag);
            m_listeners.add (link);
        }
    }
}
