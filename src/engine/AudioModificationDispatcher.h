#pragma once

#include "core/Service.h"
#include "state/StateModel.h"
#include "state/StateModelEnvironment.h"
#include "state/StateModelModifier.h"
#include "state/ZoneContext.h"

#include <memory>

class Disposer;
class StateModelUpdateFactory;

/** Applies every change of the audio-side state tree (audio-domain service "AudioModificationDispatcher").

    Every model of the audio-side tree carries a recording modifier that hands its changes here. Changes made on the
    audio side (kind 2) and by host parameters (kind 4) are sent on to the message side before they are applied.
    While an audio-side change under a logging root waits for the message side's acknowledgement, user edits (kind 3)
    of models under that root are dropped, so a stale edit never overwrites the newer audio-side value.

    Runs on the thread that changes the audio-side tree (the audio thread while it drains its task queue); takes no
    lock but the target factory's pool lock. */
class AudioModificationDispatcher : public StateModelModificationReceiver, public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (AudioModificationDispatcher)

    /** The acknowledgement count of one logging root, shared by the recording modifiers of the root and the models
        below it. A forced change (kind 5) of the root clears the count. */
    class Data final : public StateModelModifier::Data, public StateModel::Broadcaster::Listener
    {
    public:
        explicit Data (StateModel& root);
        ~Data() override;

        void stateChanged (StateUpdateContext context, StateModel& model) override;

        int getPendingEchoes() const noexcept { return m_pendingEchoes; }

    private:
        friend class AudioModificationDispatcher;

        int m_pendingEchoes = 0;
        StateModel* m_rootModel;
    };

    /** `disposer`: the audio-side tree's disposer (null releases at once); `originFactory`: the audio domain's update
        factory, named as origin in every task sent to the message side. */
    AudioModificationDispatcher (Disposer* disposer, StateModelUpdateFactory* originFactory);
    ~AudioModificationDispatcher() override;

    /** The message domain's update factory; changes are sent only once it is set. Set-up. */
    void setTargetFactory (StateModelUpdateFactory* factory) noexcept { m_targetFactory = factory; }
    StateModelUpdateFactory* getTargetFactory() const noexcept { return m_targetFactory; }

    void receive (StateUpdateContext context,
                  StateModelModifier& modifier,
                  std::shared_ptr<StateModelModification> newRecord,
                  std::shared_ptr<StateModelModification> previousRecord) override;
    void receiveSimple (StateUpdateContext context,
                        StateModelModifier& modifier,
                        const SimpleModificationValue& value) override;
    void receiveNotify (StateUpdateContext context, StateModelModifier& modifier) override;
    ZoneContext* getZoneContext() override { return m_zoneContext.get(); }

private:
    /** Step 1 of every change: whether a user edit must be dropped. Step 2: the context to send with, if any. */
    bool isDropped (StateUpdateContext context, Data* data) const noexcept;
    bool contextToSend (StateUpdateContext context, Data* data, StateUpdateContext& toSend) const noexcept;

    std::unique_ptr<ZoneContext> m_zoneContext;
    StateModelUpdateFactory* m_targetFactory = nullptr;
    StateModelUpdateFactory* m_originFactory;
};

/** Installs the audio side's recording modifiers (kind 2) on every model of the audio-side tree: each logging root
    gets its own Data, every other model shares its parent's. */
class AudioModificationDispatcherEnvironment final : public StateModelModifierEnvironment
{
public:
    explicit AudioModificationDispatcherEnvironment (std::shared_ptr<AudioModificationDispatcher> dispatcher);

    StateModelModifier* createModifier (StateModel& model, const juce::String& memberName, Context& context) override;

    AudioModificationDispatcher& getDispatcher() const noexcept { return *m_dispatcher; }

private:
    std::shared_ptr<AudioModificationDispatcher> m_dispatcher;
};
