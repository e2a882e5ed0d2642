#include <gtest/gtest.h>

#include "engine/AudioModificationDispatcher.h"
#include "state/ClassDescriptorBuilder.h"
#include "state/FloatState.h"
#include "state/IntBasedState.h"
#include "state/StateModelTreeLoggingRoot.h"
#include "support/state/LinkedStateTrees.h"

namespace
{
/** A sub-tree with its own logging root, as a drawn wave has. */
class LoggedPart : public StateModelTreeLoggingRoot<ComplexStateModel>
{
public:
    FloatState level{ 0.0f };

    int getUndoDepth (int) const override { return 10; }

    static const TypeDescriptor& getStaticDescriptor()
    {
        static const auto descriptor = TypeDescriptorBuilder::build (
            ClassDescriptorBuilder<LoggedPart, ComplexStateModelDescriptor<LoggedPart>> ("LoggedPart")
                .withMember ("level", &LoggedPart::level));
        return *descriptor;
    }

    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }
    ComplexStateModel* createEmpty() const override { return new LoggedPart(); }
};

/** A document with a logged part (`wave`), a plain value outside any logging root and a dirty flag. */
class Document : public ComplexStateModel
{
public:
    BoolState dirty{ false };
    LoggedPart wave;
    FloatState gain{ 0.5f };

    static const TypeDescriptor& getStaticDescriptor()
    {
        static const auto descriptor = TypeDescriptorBuilder::build (
            ClassDescriptorBuilder<Document, ComplexStateModelDescriptor<Document>> ("Document")
                .withMember ("dirty", &Document::dirty)
                .withMember ("wave", &Document::wave)
                .withMember ("gain", &Document::gain));
        return *descriptor;
    }

    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }
    ComplexStateModel* createEmpty() const override { return new Document(); }
};

/** Both trees of a plug-in instance with the audio side's recording modifiers installed. */
struct AudioSide : LinkedStateTrees<Document, 64>
{
    std::shared_ptr<AudioModificationDispatcher> audioDispatcher =
        std::make_shared<AudioModificationDispatcher> (nullptr, &audioFactory);
    AudioModificationDispatcherEnvironment audioEnvironment{ audioDispatcher };

    explicit AudioSide (bool connected = true)
    {
        StateModelEnvironment::installOn (audioTree, audioEnvironment);
        if (connected)
            audioDispatcher->setTargetFactory (&messageFactory);
    }

    ~AudioSide() { StateModelEnvironment::removeFrom (audioTree, audioEnvironment); }

    int pendingEchoesOfWave()
    {
        auto* data = dynamic_cast<AudioModificationDispatcher::Data*> (audioTree.wave.getCurrentModifier()->getData());
        return data != nullptr ? data->getPendingEchoes() : -1;
    }

    void userEdit (FloatState& messageValue, float v)
    {
        messageValue.setValueNormalised (StateUpdateContext::make (StateUpdateContext::unspecified), v);
    }

    void audioEdit (FloatState& audioValue, float v, std::uint8_t kind = StateUpdateContext::unspecified)
    {
        audioValue.setValueNormalised (StateUpdateContext::make (kind), v);
    }
};
} // namespace

TEST (AudioModificationDispatcher, UserEditIsDroppedWhileAnAudioSideChangeAwaitsItsAcknowledgement)
{
    AudioSide s;
    std::vector<StateUpdateContext> messageContexts;
    auto seen =
        s.messageTree.wave.level.createFunctionListener ([&] (StateUpdateContext c) { messageContexts.push_back (c); });

    s.audioEdit (s.audioTree.wave.level, 0.3f);
    EXPECT_FLOAT_EQ (s.audioTree.wave.level.getValue(), 0.3f) << "applied on the audio side at once";
    EXPECT_EQ (s.pendingEchoesOfWave(), 1);

    // The user edits the same part before the audio side's change arrived: the stale edit is dropped.
    s.userEdit (s.messageTree.wave.level, 0.9f);
    s.audioQueue.processTasks();
    EXPECT_FLOAT_EQ (s.audioTree.wave.level.getValue(), 0.3f);

    // The message side takes the audio value, asked to acknowledge it.
    s.uiQueue.processTasks();
    EXPECT_FLOAT_EQ (s.messageTree.wave.level.getValue(), 0.3f);
    ASSERT_FALSE (messageContexts.empty());
    EXPECT_EQ (messageContexts.back().getKind(), StateUpdateContext::audioSide);
    EXPECT_EQ (messageContexts.back().getPhase(), 4);

    // The acknowledgement arrives; the next user edit applies.
    s.audioQueue.processTasks();
    EXPECT_EQ (s.pendingEchoesOfWave(), 0);
    s.userEdit (s.messageTree.wave.level, 0.8f);
    s.audioQueue.processTasks();
    EXPECT_FLOAT_EQ (s.audioTree.wave.level.getValue(), 0.8f);
}

TEST (AudioModificationDispatcher, AcknowledgementReachesTheListenersAsANotification)
{
    AudioSide s;
    std::vector<StateUpdateContext> audioContexts;
    auto seen =
        s.audioTree.wave.level.createFunctionListener ([&] (StateUpdateContext c) { audioContexts.push_back (c); });
    s.audioEdit (s.audioTree.wave.level, 0.3f);
    s.uiQueue.processTasks();
    audioContexts.clear();
    s.audioQueue.processTasks();

    ASSERT_EQ (audioContexts.size(), 1u);
    EXPECT_EQ (audioContexts[0].getKind(), StateUpdateContext::userEdit);
    EXPECT_EQ (audioContexts[0].getPhase(), 5);
}

TEST (AudioModificationDispatcher, HostParameterChangeIsSentWithoutCountAndNeverDropped)
{
    AudioSide s;
    s.audioEdit (s.audioTree.wave.level, 0.6f, StateUpdateContext::hostParameter);
    EXPECT_EQ (s.pendingEchoesOfWave(), 0);

    std::vector<StateUpdateContext> messageContexts;
    auto seen =
        s.messageTree.wave.level.createFunctionListener ([&] (StateUpdateContext c) { messageContexts.push_back (c); });
    s.uiQueue.processTasks();
    EXPECT_FLOAT_EQ (s.messageTree.wave.level.getValue(), 0.6f);
    ASSERT_EQ (messageContexts.size(), 1u);
    EXPECT_EQ (messageContexts[0].getKind(), StateUpdateContext::hostParameter);
    EXPECT_EQ (messageContexts[0].getPhase(), 0);

    s.userEdit (s.messageTree.wave.level, 0.1f);
    s.audioQueue.processTasks();
    EXPECT_FLOAT_EQ (s.audioTree.wave.level.getValue(), 0.1f);
}

TEST (AudioModificationDispatcher, ChangeOfAModelWithoutRootNeitherAsksNorBlocks)
{
    AudioSide s;
    std::vector<StateUpdateContext> messageContexts;
    auto seen =
        s.messageTree.gain.createFunctionListener ([&] (StateUpdateContext c) { messageContexts.push_back (c); });

    s.audioEdit (s.audioTree.gain, 0.2f);
    s.userEdit (s.messageTree.gain, 0.7f);
    s.audioQueue.processTasks();
    EXPECT_FLOAT_EQ (s.audioTree.gain.getValue(), 0.7f) << "nothing blocks user edits outside a logging root";

    messageContexts.clear();
    s.uiQueue.processTasks();
    ASSERT_EQ (messageContexts.size(), 1u);
    EXPECT_EQ (messageContexts[0].getKind(), StateUpdateContext::audioSide);
    EXPECT_EQ (messageContexts[0].getPhase(), 0) << "no acknowledgement asked";
}

TEST (AudioModificationDispatcher, ForcedBroadcastOfTheRootClearsItsCount)
{
    AudioSide s;
    s.audioEdit (s.audioTree.wave.level, 0.3f);
    s.audioEdit (s.audioTree.wave.level, 0.4f);
    EXPECT_EQ (s.pendingEchoesOfWave(), 2);

    s.audioTree.wave.getCurrentModifier()->notify (StateUpdateContext::make (StateUpdateContext::forced));
    EXPECT_EQ (s.pendingEchoesOfWave(), 0);

    s.userEdit (s.messageTree.wave.level, 0.9f);
    s.audioQueue.processTasks();
    EXPECT_FLOAT_EQ (s.audioTree.wave.level.getValue(), 0.9f);
}

TEST (AudioModificationDispatcher, BeforeTheMessageSideIsConnectedChangesApplyLocallyOnly)
{
    AudioSide s (false);
    s.audioEdit (s.audioTree.wave.level, 0.3f);
    EXPECT_FLOAT_EQ (s.audioTree.wave.level.getValue(), 0.3f);
    EXPECT_EQ (s.pendingEchoesOfWave(), 0);
    EXPECT_EQ (s.uiQueue.getPendingCount(), 0);

    // An unchanged value never reaches the dispatcher.
    s.audioDispatcher->setTargetFactory (&s.messageFactory);
    s.audioEdit (s.audioTree.wave.level, 0.3f);
    EXPECT_EQ (s.pendingEchoesOfWave(), 0);
    EXPECT_EQ (s.uiQueue.getPendingCount(), 0);
}

TEST (AudioModificationDispatcher, AudioSideModelsGetKindTwoAndTheAudioZone)
{
    AudioSide s;
    EXPECT_EQ (s.audioTree.gain.getDefaultChangeKind(), StateUpdateContext::audioSide);
    auto* zone = s.audioTree.gain.getCurrentModifier()->getZoneContext();
    ASSERT_NE (zone, nullptr);
    EXPECT_EQ (zone->getZoneKind(), StateUpdateContext::audioSide);
    EXPECT_EQ (s.audioTree.gain.getCurrentModifier()->getData(), nullptr);
    EXPECT_EQ (s.audioTree.wave.level.getCurrentModifier()->getData(), s.audioTree.wave.getCurrentModifier()->getData())
        << "models below a root share its data";
}
