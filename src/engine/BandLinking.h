#pragma once

#include "core/Service.h"
#include "model/FlexerStateBase.h"

#include <array>
#include <vector>

class DawParameterHandler;
class ValueAdapter;

/** Keeps the LFO settings of a module section equal in its three bands while the section's link flag is set.

    Six LFO members are linked per section: "timingMode", "triggerMode", "triggerSource", "length", "speed" and
    "pitchOffset"; the wave, "smoothing" and "oneShotEndPhase" stay per band. A change of a linked member in one band
    is copied into the other two; every copy carries the linking mark (bit 16 of the change context) and is never
    copied again. In the message-side tree user edits (the tree's kind 3) are copied; in the audio-side tree the
    tree's own changes (kind 2) and host automation (kind 4). Switching a link on copies the selected band's values
    into the other bands; while a section is linked, the host parameters of its low and high bands report nothing to
    the host.

    Shared-domain service "BandLinking"; owns every listener it creates. Each tree's listeners run on the thread that
    changes that tree. */
class BandLinking : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (BandLinking)

    /** The change-context bit that marks the copies made by linking. */
    static constexpr std::uint32_t linkingMark = 1u << 16;

    /** `handler`: the host parameters (may be null: no parameter is switched). */
    explicit BandLinking (DawParameterHandler* handler = nullptr);
    ~BandLinking() override;

    /** Builds the linking listeners of one tree, given its module states in id order (the plug-in state's
        `m_flexerStates`): for each module of the standard order, for each section not excluded from linking. */
    void createLinkingListeners (const FlexerStateBase::OwnerList& flexerStates);

    /** As above, for a plug-in state with public member `m_flexerStates`. */
    template <class PluginStateType>
    void createLinkingListenersFor (PluginStateType& state)
    {
        createLinkingListeners (state.m_flexerStates);
    }

    /** Builds the listeners of the audio-side tree, then of the message-side tree when it is another object. */
    template <class PluginStateType>
    void start (PluginStateType& audioState, PluginStateType& messageState)
    {
        createLinkingListenersFor (audioState);
        if (&messageState != &audioState)
            createLinkingListenersFor (messageState);
    }

    /** The linked members of one section in one band, in group order. */
    static std::array<ValueAdapter*, 6> getLinkedMembers (FlexerStateBase& module, int sectionIndex, Defs::Band band);

private:
    class MemberListener;
    class LinkListener;

    DawParameterHandler* m_dawParameterHandler;
    juce::OwnedArray<StateModel::Broadcaster::Listener> m_listeners;
};
