#include "wave/ActiveZoneDisposer.h"

#include "core/Deletable.h"
#include "state/StateModelModification.h"
#include "state/ValueTreeCodec.h"

#include <gtest/gtest.h>

namespace
{
/** Tells when it is freed. */
struct Tracked final : Deletable
{
    explicit Tracked (bool& freedFlag)
        : freed (freedFlag)
    {
    }
    ~Tracked() override { freed = true; }
    bool& freed;
};

/** Keeps what a recording modifier hands over, as an update on its way to the other side would. */
class HoldingReceiver final : public StateModelModificationReceiver
{
public:
    void receive (StateUpdateContext,
                  StateModelModifier&,
                  std::shared_ptr<StateModelModification>,
                  std::shared_ptr<StateModelModification>) override
    {
    }

    void receiveSimple (StateUpdateContext context, StateModelModifier&, const SimpleModificationValue& value) override
    {
        contexts.push_back (context);
        values.push_back (value);
    }

    void receiveNotify (StateUpdateContext, StateModelModifier&) override {}
    ZoneContext* getZoneContext() override { return &LocalZoneContext::getInstance(); }

    std::vector<StateUpdateContext> contexts;
    std::vector<SimpleModificationValue> values;
};
} // namespace

TEST (ActiveZoneDisposer, InactiveOrWithItsDirectModifierItFreesAtOnce)
{
    for (bool active : { false, true })
    {
        ActiveZoneDisposer disposer;
        disposer.setActive (active);
        bool freed = false;
        disposer.dispose (new Tracked (freed));
        EXPECT_TRUE (freed) << active;
        disposer.dispose (nullptr); // ignored
    }
}

TEST (ActiveZoneDisposer, WithARecordingModifierTheObjectTravelsInTheChange)
{
    ActiveZoneDisposer disposer;
    disposer.setActive (true);
    disposer.setDefaultChangeKind (2);

    auto receiver = std::make_shared<HoldingReceiver>();
    ModificationModifierSetup setup;
    setup.receiver = receiver;
    disposer.installModifier (disposer.createModificationModifier (setup));

    bool freed = false;
    disposer.dispose (new Tracked (freed));
    EXPECT_FALSE (freed); // still alive when dispose returns

    ASSERT_EQ (receiver->values.size(), 1u);
    EXPECT_EQ (receiver->contexts[0].word, 0x60002u);

    // Applied on the other side through a disposer's direct modifier, it is freed there.
    ActiveZoneDisposer otherSide;
    otherSide.getDirectModifier()->setValue (receiver->values[0], receiver->contexts[0]);
    EXPECT_TRUE (freed);
}

TEST (ActiveZoneDisposer, TheActiveFlagIsClonedButNeverSavedOrLoaded)
{
    ActiveZoneDisposer disposer;
    disposer.setActive (true);

    std::unique_ptr<StateModel> clone (disposer.clone());
    EXPECT_TRUE (static_cast<ActiveZoneDisposer&> (*clone).isActive());

    std::unique_ptr<ActiveZoneDisposer> created (
        static_cast<ActiveZoneDisposer*> (ActiveZoneDisposer::getStaticDescriptor().create()));
    EXPECT_FALSE (created->isActive());

    ValueTreeTranscoderSettings settings;
    ValueTreeEncoder encoder (settings);
    const auto tree = encoder.encode (disposer);
    EXPECT_EQ (tree.getType().toString(), "ActiveZoneDisposerDescriptor");
    EXPECT_EQ (tree.getNumChildren(), 0);
    EXPECT_EQ (tree.getNumProperties(), 0);

    ValueTreeDecoder decoder (settings);
    decoder.decode (tree, disposer);
    EXPECT_TRUE (disposer.isActive());

    // Assigning another disposer takes nothing over.
    ActiveZoneDisposer inactive;
    StateUpdateContext context;
    disposer.getCurrentModifier()->assign (inactive, context);
    EXPECT_TRUE (disposer.isActive());
}

TEST (ActiveZoneDisposer, SharedPayloadsAreReleasedAtOnceOrTravelInTheChange)
{
    auto payload = std::make_shared<int> (42);
    const std::weak_ptr<int> watch = payload;

    ActiveZoneDisposer inactive;
    inactive.disposeShared (std::move (payload));
    EXPECT_TRUE (watch.expired());

    ActiveZoneDisposer active;
    active.setActive (true);
    auto receiver = std::make_shared<HoldingReceiver>();
    ModificationModifierSetup setup;
    setup.receiver = receiver;
    active.installModifier (active.createModificationModifier (setup));

    auto travelling = std::make_shared<int> (7);
    const std::weak_ptr<int> travellingWatch = travelling;
    active.disposeShared (std::move (travelling));
    EXPECT_FALSE (travellingWatch.expired()); // held by the recorded change

    receiver->values.clear();
    EXPECT_TRUE (travellingWatch.expired());
}
