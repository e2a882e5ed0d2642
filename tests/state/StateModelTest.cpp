#include "StateTestTypes.h"

#include "state/ZoneContext.h"

#include <gtest/gtest.h>

namespace
{
/** A receiver that records what recording modifiers hand it. */
struct RecordingReceiver : StateModelModificationReceiver
{
    struct Received
    {
        StateUpdateContext context;
        std::shared_ptr<StateModelModification> newRecord, previousRecord;
        SimpleModificationValue value;
        bool notify = false;
    };

    std::vector<Received> received;

    struct Zone : ZoneContext
    {
        std::uint8_t getZoneKind() const override { return 3; }
        Disposer& getDisposer() const override { return LocalZoneContext::getInstance().getDisposer(); }
    } zone;

    void receive (StateUpdateContext c,
                  StateModelModifier&,
                  std::shared_ptr<StateModelModification> n,
                  std::shared_ptr<StateModelModification> p) override
    {
        received.push_back ({ c, std::move (n), std::move (p), {}, false });
    }
    void receiveSimple (StateUpdateContext c, StateModelModifier&, const SimpleModificationValue& v) override
    {
        received.push_back ({ c, {}, {}, v, false });
    }
    void receiveNotify (StateUpdateContext c, StateModelModifier&) override
    {
        received.push_back ({ c, {}, {}, {}, true });
    }
    ZoneContext* getZoneContext() override { return &zone; }
};

std::shared_ptr<RecordingReceiver> attachRecorder (StateModel& model, bool capturePrevious, std::uint8_t kind = 3)
{
    auto receiver = std::make_shared<RecordingReceiver>();
    ModificationModifierSetup setup{ receiver, {}, capturePrevious, true };
    model.installModifier (model.createModificationModifier (setup));
    model.setDefaultChangeKind (kind);
    return receiver;
}
} // namespace

TEST (StateModel, ConstructionDefaults)
{
    FloatState leaf (0.5f);
    EXPECT_EQ (leaf.getId(), -1);
    EXPECT_EQ (leaf.getIdRange(), std::make_pair (-1, 0));
    EXPECT_EQ (leaf.getDefaultChangeKind(), 1);
    EXPECT_TRUE (leaf.getName().isEmpty());
    EXPECT_EQ (leaf.getCurrentModifier(), leaf.getDirectModifier());
}

TEST (StateModel, DirectLeafModifierBroadcastsOnlyChangesUnlessForced)
{
    FloatState leaf (0.5f);
    BroadcastLog log (leaf);

    leaf.set (0.5f, StateUpdateContext::make (1));
    EXPECT_EQ (log.size(), 0u);

    leaf.set (0.5f, StateUpdateContext::make (5));
    ASSERT_EQ (log.size(), 1u);
    EXPECT_EQ (log.contexts[0].getKind(), 5);

    // NaN never equals anything: it is always stored and broadcast.
    leaf.set (std::numeric_limits<float>::quiet_NaN(), StateUpdateContext::make (1));
    leaf.set (std::numeric_limits<float>::quiet_NaN(), StateUpdateContext::make (1));
    EXPECT_EQ (log.size(), 3u);
}

TEST (StateModel, KindZeroTakesTheDefaultKindAndKeepsTheOtherBits)
{
    IntState<10> leaf (0);
    leaf.setDefaultChangeKind (3);
    BroadcastLog log (leaf);

    leaf.set (4, StateUpdateContext::make (0, 2).withFlags (StateUpdateContext::noDirtyBit));
    ASSERT_EQ (log.size(), 1u);
    EXPECT_EQ (log.contexts[0].getKind(), 3);
    EXPECT_EQ (log.contexts[0].getPhase(), 2);
    EXPECT_TRUE (log.contexts[0].isNoDirty());
}

TEST (StateModel, LeafAssignBroadcastsEqualValuesOnlyWhenForced)
{
    BoolState target (true);
    BoolState source (true);
    BroadcastLog log (target);

    StateUpdateContext one = StateUpdateContext::make (1);
    target.getDirectModifier()->assign (source, one);
    EXPECT_EQ (log.size(), 0u);

    StateUpdateContext five = StateUpdateContext::make (5);
    target.getDirectModifier()->assign (source, five);
    ASSERT_EQ (log.size(), 1u);
    EXPECT_EQ (log.contexts[0].getKind(), 5);
}

TEST (StateModel, ComplexIdRangeCoversItsSubtree)
{
    Band band;
    const auto count = numberTree (band);

    // band, mix, colour, steps, section, amount, on, label, links, 3 link flags
    EXPECT_EQ (count, 12);
    EXPECT_EQ (band.getIdRange(), std::make_pair (0, 12));
    EXPECT_EQ (band.section.getIdRange(), std::make_pair (4, 7));
    EXPECT_EQ (band.links.getIdRange(), std::make_pair (8, 12));
    EXPECT_EQ (band.links.get (0).getId(), 9);
    EXPECT_EQ (band.label.getIdRange(), std::make_pair (7, 8));
}

TEST (StateModel, MembersAreListedOnceFromTheClassTable)
{
    Band band;
    const auto& first = band.getMemberModels();
    const auto& second = band.getMemberModels();
    EXPECT_EQ (&first, &second);
    ASSERT_EQ (first.size(), 6u);
    EXPECT_EQ (first[0], &band.mix);
    EXPECT_EQ (first[3], &band.section);
    EXPECT_EQ (first[5], &band.links);
}

TEST (StateModel, VisitorThatRefusesAMemberStillLeavesIt)
{
    struct Refuser : StateModelVisitor
    {
        std::vector<std::string> events;
        bool enter (StateModel&, const juce::String& name, const AbstractMember*) override
        {
            events.push_back ("enter " + name.toStdString());
            return name != "section" && name != "1";
        }
        void leave (StateModel&, const juce::String& name, const AbstractMember*) override
        {
            events.push_back ("leave " + name.toStdString());
        }
    } refuser;

    Band band;
    band.accept (refuser);

    const std::vector<std::string> expected{ "enter mix",   "leave mix",   "enter colour",  "leave colour",
                                             "enter steps", "leave steps", "enter section", "leave section",
                                             "enter label", "leave label", "enter links",   "enter 0",
                                             "leave 0",     "enter 1",     "leave 1",       "enter 2",
                                             "leave 2",     "leave links" };
    EXPECT_EQ (refuser.events, expected);
}

TEST (StateModel, ComplexAssignCopiesMembersThenBroadcastsOnce)
{
    Band source;
    source.mix.set (0.25f);
    source.section.on.set (false);
    source.links.get (2).set (true);

    Band target;
    BroadcastLog bandLog (target);
    BroadcastLog mixLog (target.mix);
    BroadcastLog stepsLog (target.steps);

    StateUpdateContext context = StateUpdateContext::make (0);
    target.getDirectModifier()->assign (source, context);

    EXPECT_EQ (context.getKind(), 1); // substituted and written back
    EXPECT_EQ (target.mix.getValue(), 0.25f);
    EXPECT_FALSE (target.section.on.getValue());
    EXPECT_TRUE (target.links.get (2).getValue());
    EXPECT_EQ (bandLog.size(), 1u);
    EXPECT_EQ (mixLog.size(), 1u);
    EXPECT_EQ (stepsLog.size(), 0u); // unchanged member: no broadcast
}

TEST (StateModel, ComplexAssignFromShorterSourceCopiesCommonLeadingMembers)
{
    WideBand target;
    Band source;
    source.mix.set (0.125f);
    target.width.set (0.75f);
    BroadcastLog log (target);

    StateUpdateContext context = StateUpdateContext::make (1);
    target.getDirectModifier()->assign (source, context);

    EXPECT_EQ (target.mix.getValue(), 0.125f);
    EXPECT_EQ (target.width.getValue(), 0.75f);
    EXPECT_EQ (log.size(), 1u);
}

TEST (StateModel, CloneCopiesValuesIntoFreshObjects)
{
    Band band;
    band.mix.set (0.75f);
    band.links.get (1).set (true);
    numberTree (band);

    std::unique_ptr<StateModel> copy (band.clone());
    auto* clone = dynamic_cast<Band*> (copy.get());
    ASSERT_NE (clone, nullptr);
    EXPECT_EQ (clone->mix.getValue(), 0.75f);
    EXPECT_TRUE (clone->links.get (1).getValue());
    EXPECT_NE (&clone->links.get (1), &band.links.get (1));
    EXPECT_EQ (clone->getId(), -1);

    // A leaf clones into a plain leaf of its value type.
    IntState<129> leaf (77);
    std::unique_ptr<StateModel> leafCopy (leaf.clone());
    auto* plain = dynamic_cast<SimpleStateModel<int>*> (leafCopy.get());
    ASSERT_NE (plain, nullptr);
    EXPECT_EQ (dynamic_cast<IntState<129>*> (leafCopy.get()), nullptr);
    EXPECT_EQ (plain->getValue(), 77);
    EXPECT_EQ (plain->getId(), -1);
}

TEST (StateModel, RecordingLeafModifierHandsChangesToTheReceiver)
{
    FloatState leaf (0.5f);
    leaf.setId (7);
    auto receiver = attachRecorder (leaf, false);
    BroadcastLog log (leaf);

    leaf.set (0.5f, StateUpdateContext::make (5)); // unchanged: nothing, whatever the kind
    EXPECT_TRUE (receiver->received.empty());

    leaf.setValueNormalised (StateUpdateContext(), 0.75f);
    ASSERT_EQ (receiver->received.size(), 1u);
    EXPECT_EQ (receiver->received[0].context.getKind(), 3);
    EXPECT_EQ (std::get<float> (receiver->received[0].value), 0.75f);
    EXPECT_EQ (leaf.getValue(), 0.5f); // the recording modifier changes nothing itself
    EXPECT_EQ (log.size(), 0u);

    EXPECT_EQ (leaf.getCurrentModifier()->getZoneContext()->getZoneKind(), 3);
    EXPECT_EQ (leaf.getDirectModifier()->getZoneContext()->getZoneKind(), 3);
}

TEST (StateModel, RecordingAssignCapturesPreviousOnlyWhenAsked)
{
    for (bool capture : { false, true })
    {
        Section section;
        section.setId (3);
        auto receiver = attachRecorder (section, capture);

        Section source;
        source.amount.set (0.9f);
        StateUpdateContext context;
        section.getCurrentModifier()->assign (source, context);

        ASSERT_EQ (receiver->received.size(), 1u);
        const auto& r = receiver->received[0];
        EXPECT_EQ (r.context.getKind(), 3);
        ASSERT_NE (r.newRecord, nullptr);
        EXPECT_EQ (r.newRecord->modelId, 3);
        EXPECT_EQ (r.previousRecord != nullptr, capture);

        // Applying the new record through the direct modifier makes the change.
        StateUpdateContext apply = StateUpdateContext::make (3);
        r.newRecord->apply (*section.getDirectModifier(), apply);
        EXPECT_FLOAT_EQ (section.amount.getValue(), 0.9f);
    }
}

TEST (StateModel, DirectModifierOfALocalModelAnswersTheLocalZone)
{
    BoolState leaf;
    EXPECT_EQ (leaf.getDirectModifier()->getZoneContext(), &LocalZoneContext::getInstance());
    EXPECT_EQ (leaf.getDirectModifier()->getZoneContext()->getZoneKind(), 1);
}

TEST (StateModel, DestroyingAModelDeletesItsRecordingModifier)
{
    struct Counted : RecordingReceiver
    {
        ~Counted() override { *destroyed = true; }
        bool* destroyed = nullptr;
    };

    bool destroyed = false;
    {
        auto receiver = std::make_shared<Counted>();
        receiver->destroyed = &destroyed;
        auto band = std::make_unique<Band>();
        band->installModifier (band->createModificationModifier ({ receiver, {}, false, true }));
        receiver.reset();
        EXPECT_FALSE (destroyed); // the recording modifier holds the receiver
        band.reset();
    }
    EXPECT_TRUE (destroyed);
}
