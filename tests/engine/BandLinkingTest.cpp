#include <gtest/gtest.h>

#include "ParameterTestStates.h"
#include "engine/BandLinking.h"

namespace
{
/** Gives every model of a tree the default change kind of one side: 3 for the message side, 2 for the audio side. */
class SideKind final : public StateModelEnvironment
{
public:
    explicit SideKind (std::uint8_t kind)
        : m_kind (kind)
    {
    }

    void apply (StateModel& model, const juce::String&, Context&) override { model.setDefaultChangeKind (m_kind); }

private:
    std::uint8_t m_kind;
};

/** One side's module states with band linking over them. */
struct LinkedSide
{
    ParameterTestStates states;
    std::unique_ptr<ParameterTestHost> host;
    std::unique_ptr<BandLinking> linking;

    explicit LinkedSide (std::uint8_t kind, bool withParameters = false)
    {
        SideKind side (kind);
        for (auto* module : states.m_flexerStates)
            StateModelEnvironment::installOn (*module, side);

        if (withParameters)
        {
            host = std::make_unique<ParameterTestHost>();
            host->handler.createParameters (DawParameterTargets::of (states));
        }
        linking = std::make_unique<BandLinking> (host != nullptr ? &host->handler : nullptr);
        linking->createLinkingListeners (states.m_flexerStates);
    }

    FlexerLfoState& lfo (FlexerId id, Defs::Band band, int section = 0)
    {
        return states.m_flexerStates[(size_t) id]->getBandState (band)->getSection (section)->lfo;
    }

    BoolState& link (FlexerId id, int section = 0)
    {
        return *states.m_flexerStates[(size_t) id]->getLinkLfosInSection ({ id, section });
    }

    static void setSpeed (FlexerLfoState& lfo, float v, std::uint8_t kind)
    {
        lfo.speed.setValueNormalised (StateUpdateContext::make (kind), v);
    }
};

constexpr auto low = Defs::Band::low;
constexpr auto mid = Defs::Band::mid;
constexpr auto high = Defs::Band::high;
} // namespace

TEST (BandLinking, UserEditOfALinkedMemberIsCopiedIntoTheOtherBandsOnce)
{
    LinkedSide side (StateUpdateContext::userEdit);
    std::vector<StateUpdateContext> lowContexts;
    auto seen = side.lfo (VolumeFlexerId, low)
                    .speed.createFunctionListener ([&] (StateUpdateContext c) { lowContexts.push_back (c); });

    LinkedSide::setSpeed (side.lfo (VolumeFlexerId, high), 0.8f, StateUpdateContext::userEdit);
    EXPECT_FLOAT_EQ (side.lfo (VolumeFlexerId, low).speed.getValue(), 0.8f);
    EXPECT_FLOAT_EQ (side.lfo (VolumeFlexerId, mid).speed.getValue(), 0.8f);
    ASSERT_EQ (lowContexts.size(), 1u) << "a copy is not copied again";
    EXPECT_EQ (lowContexts[0].getKind(), StateUpdateContext::userEdit);
    EXPECT_NE (lowContexts[0].word & BandLinking::linkingMark, 0u);

    // Every linked member, in a module with two sections as well.
    side.lfo (FilterFlexerId, mid, 1).length.setValueIndex (5, StateUpdateContext::make (3));
    EXPECT_EQ (side.lfo (FilterFlexerId, low, 1).length.getValueIndex(), 5);
    EXPECT_EQ (side.lfo (FilterFlexerId, high, 1).length.getValueIndex(), 5);
    EXPECT_NE (side.lfo (FilterFlexerId, low, 0).length.getValueIndex(), 5) << "the other section stays";
    side.lfo (FilterFlexerId, low, 1).pitchOffset.setValueNormalised (StateUpdateContext::make (3), 7.0f);
    EXPECT_FLOAT_EQ (side.lfo (FilterFlexerId, high, 1).pitchOffset.getValue(), 7.0f);
}

TEST (BandLinking, UnlinkedSectionsAndPerBandMembersStayApart)
{
    LinkedSide side (StateUpdateContext::userEdit);
    const auto before = side.lfo (VolumeFlexerId, low).speed.getValue();

    side.link (VolumeFlexerId).setValueIndex (0, StateUpdateContext::make (3));
    LinkedSide::setSpeed (side.lfo (VolumeFlexerId, high), 0.8f, StateUpdateContext::userEdit);
    EXPECT_FLOAT_EQ (side.lfo (VolumeFlexerId, low).speed.getValue(), before);

    side.link (VolumeFlexerId).setValueIndex (1, StateUpdateContext::make (3));
    side.lfo (VolumeFlexerId, mid).smoothing.setValueNormalised (StateUpdateContext::make (3), 0.9f);
    side.lfo (VolumeFlexerId, mid).automatedWaveButton.setValueIndex (3, StateUpdateContext::make (3));
    EXPECT_NE (side.lfo (VolumeFlexerId, low).smoothing.getValue(), 0.9f);
    EXPECT_NE (side.lfo (VolumeFlexerId, high).automatedWaveButton.getValueIndex(), 3);
}

TEST (BandLinking, LinkingCopiesTheSelectedBandAndUnlinkingCopiesNothing)
{
    LinkedSide side (StateUpdateContext::userEdit);
    side.link (PanFlexerId).setValueIndex (0, StateUpdateContext::make (3));

    auto& high_ = side.lfo (PanFlexerId, high);
    high_.timingMode.setValueIndex (1, StateUpdateContext::make (3));
    high_.triggerMode.setValueIndex (1, StateUpdateContext::make (3));
    high_.triggerSource.setValueIndex (1, StateUpdateContext::make (3));
    high_.length.setValueIndex (3, StateUpdateContext::make (3));
    LinkedSide::setSpeed (high_, 0.1f, StateUpdateContext::userEdit);
    high_.pitchOffset.setValueNormalised (StateUpdateContext::make (3), -12.0f);
    high_.smoothing.setValueNormalised (StateUpdateContext::make (3), 0.7f);

    side.states.m_flexerStates[PanFlexerId]->split.selectedBand.setValueIndex (2, StateUpdateContext::make (3));
    side.link (PanFlexerId).setValueIndex (1, StateUpdateContext::make (3));

    for (auto band : { low, mid })
    {
        auto& l = side.lfo (PanFlexerId, band);
        EXPECT_EQ (l.timingMode.getValueIndex(), 1);
        EXPECT_EQ (l.triggerMode.getValueIndex(), 1);
        EXPECT_EQ (l.triggerSource.getValueIndex(), 1);
        EXPECT_EQ (l.length.getValueIndex(), 3);
        EXPECT_FLOAT_EQ (l.speed.getValue(), 0.1f);
        EXPECT_FLOAT_EQ (l.pitchOffset.getValue(), -12.0f);
        EXPECT_NE (l.smoothing.getValue(), 0.7f) << "smoothing is not linked";
    }

    LinkedSide::setSpeed (side.lfo (PanFlexerId, low), 0.4f, StateUpdateContext::userEdit);
    side.link (PanFlexerId).setValueIndex (0, StateUpdateContext::make (3));
    EXPECT_FLOAT_EQ (side.lfo (PanFlexerId, high).speed.getValue(), 0.4f) << "unlinking leaves every value";
}

TEST (BandLinking, OnlyTheSidesOwnKindsAreCopied)
{
    LinkedSide message (StateUpdateContext::userEdit);
    LinkedSide::setSpeed (message.lfo (WidthFlexerId, low), 0.3f, StateUpdateContext::forced);
    EXPECT_NE (message.lfo (WidthFlexerId, mid).speed.getValue(), 0.3f) << "a forced change is not copied";
    LinkedSide::setSpeed (message.lfo (WidthFlexerId, low), 0.35f, StateUpdateContext::hostParameter);
    EXPECT_NE (message.lfo (WidthFlexerId, mid).speed.getValue(), 0.35f) << "host automation is the audio side's";

    LinkedSide audio (StateUpdateContext::audioSide);
    audio.lfo (TimeFlexerId, mid).triggerMode.setValueIndex (1, StateUpdateContext::make (4));
    EXPECT_EQ (audio.lfo (TimeFlexerId, low).triggerMode.getValueIndex(), 1);
    EXPECT_EQ (audio.lfo (TimeFlexerId, high).triggerMode.getValueIndex(), 1);
    LinkedSide::setSpeed (audio.lfo (TimeFlexerId, mid), 0.6f, StateUpdateContext::audioSide);
    EXPECT_FLOAT_EQ (audio.lfo (TimeFlexerId, high).speed.getValue(), 0.6f);
    LinkedSide::setSpeed (audio.lfo (TimeFlexerId, mid), 0.65f, StateUpdateContext::userEdit);
    EXPECT_FLOAT_EQ (audio.lfo (TimeFlexerId, high).speed.getValue(), 0.6f)
        << "user edits arrive on the audio side already copied";
}

TEST (BandLinking, DynamicsBandsStayIndependent)
{
    LinkedSide side (StateUpdateContext::userEdit);
    ASSERT_TRUE (side.link (DynamicsFlexerId).getValue());
    LinkedSide::setSpeed (side.lfo (DynamicsFlexerId, low), 0.9f, StateUpdateContext::userEdit);
    EXPECT_NE (side.lfo (DynamicsFlexerId, mid).speed.getValue(), 0.9f);
}

TEST (BandLinking, GestureOnOneLinkedMemberIsRepeatedOnTheOthers)
{
    LinkedSide side (StateUpdateContext::userEdit);
    std::vector<StateUpdateContext> highContexts;
    auto seen = side.lfo (CrushFlexerId, high)
                    .speed.createFunctionListener ([&] (StateUpdateContext c) { highContexts.push_back (c); });
    const auto before = side.lfo (CrushFlexerId, high).speed.getValue();

    side.lfo (CrushFlexerId, low).speed.getCurrentModifier()->notify (StateUpdateContext::make (3, 1));
    ASSERT_EQ (highContexts.size(), 1u);
    EXPECT_EQ (highContexts[0].getPhase(), 1);
    EXPECT_FLOAT_EQ (side.lfo (CrushFlexerId, high).speed.getValue(), before);
}

TEST (BandLinking, HostParametersOfTheOuterBandsAreSilentWhileLinked)
{
    LinkedSide side (StateUpdateContext::userEdit, true);
    auto& handler = side.host->handler;
    auto indexOf = [&] (Defs::Band band)
    { return *handler.findParameterForModel (side.lfo (VolumeFlexerId, band).speed); };

    EXPECT_FALSE (handler.getParameter (indexOf (low))->isSending());
    EXPECT_TRUE (handler.getParameter (indexOf (mid))->isSending());
    EXPECT_FALSE (handler.getParameter (indexOf (high))->isSending());
    EXPECT_TRUE (
        handler.getParameter (*handler.findParameterForModel (side.lfo (VolumeFlexerId, low).smoothing))->isSending())
        << "members that are not linked keep reporting";

    // Unlinking lets the outer bands report again, with the state's value where the host shows another.
    HostEventRecorder recorder;
    auto* lowSpeed = handler.getParameter (indexOf (low));
    lowSpeed->addListener (&recorder);
    LinkedSide::setSpeed (side.lfo (VolumeFlexerId, mid), 0.9f, StateUpdateContext::userEdit);
    EXPECT_TRUE (recorder.events.isEmpty());

    side.link (VolumeFlexerId).setValueIndex (0, StateUpdateContext::make (3));
    EXPECT_TRUE (lowSpeed->isSending());
    EXPECT_EQ (recorder.events, juce::StringArray ({ "begin", "value 0.90", "end" }));
    lowSpeed->removeListener (&recorder);
}
