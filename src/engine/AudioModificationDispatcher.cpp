#include "engine/AudioModificationDispatcher.h"

#include "state/StateModelModification.h"
#include "state/StateModelTreeLoggingRoot.h"
#include "state/StateModelUpdateFactory.h"

namespace
{
constexpr std::uint8_t acknowledgementRequested = 4;
constexpr std::uint8_t acknowledgement = 5;

/** The disposer used when the dispatcher is given none: releases at once. */
class ImmediateDisposer final : public Disposer
{
public:
    void dispose (Deletable* object) override { delete object; }
    void disposeShared (std::shared_ptr<void> payload) override { payload.reset(); }
};

Disposer& orImmediate (Disposer* disposer)
{
    static ImmediateDisposer immediate;
    return disposer != nullptr ? *disposer : immediate;
}

AudioModificationDispatcher::Data* dataOf (StateModelModifier& modifier)
{
    return dynamic_cast<AudioModificationDispatcher::Data*> (modifier.getData());
}
} // namespace

//==============================================================================
AudioModificationDispatcher::Data::Data (StateModel& root)
    : m_rootModel (&root)
{
    root.attach (this);
}

AudioModificationDispatcher::Data::~Data() = default; // the listener base detaches from the root

void AudioModificationDispatcher::Data::stateChanged (StateUpdateContext context, StateModel&)
{
    if (context.getKind() == StateUpdateContext::forced)
        m_pendingEchoes = 0;
}

//==============================================================================
AudioModificationDispatcher::AudioModificationDispatcher (Disposer* disposer, StateModelUpdateFactory* originFactory)
    : m_zoneContext (std::make_unique<ActiveZoneContext> (StateUpdateContext::audioSide, orImmediate (disposer)))
    , m_originFactory (originFactory)
{
}

AudioModificationDispatcher::~AudioModificationDispatcher() = default;

bool AudioModificationDispatcher::isDropped (StateUpdateContext context, Data* data) const noexcept
{
    return data != nullptr && data->m_pendingEchoes > 0 && context.getKind() == StateUpdateContext::userEdit;
}

bool AudioModificationDispatcher::contextToSend (StateUpdateContext context,
                                                 Data* data,
                                                 StateUpdateContext& toSend) const noexcept
{
    if (m_targetFactory == nullptr || m_originFactory == nullptr)
        return false;

    switch (context.getKind())
    {
        case StateUpdateContext::hostParameter:
            toSend = context;
            return true;

        case StateUpdateContext::audioSide:
            if (data != nullptr)
            {
                ++data->m_pendingEchoes;
                toSend = context.withPhase (acknowledgementRequested);
            }
            else
            {
                toSend = context;
            }
            return true;

        default:
            return false;
    }
}

void AudioModificationDispatcher::receive (StateUpdateContext context,
                                           StateModelModifier& modifier,
                                           std::shared_ptr<StateModelModification> newRecord,
                                           std::shared_ptr<StateModelModification>)
{
    auto* data = dataOf (modifier);
    if (isDropped (context, data))
        return;

    StateUpdateContext toSend;
    if (contextToSend (context, data, toSend))
        m_targetFactory->obtainModificationUpdate (toSend, newRecord, *m_originFactory);

    if (newRecord != nullptr)
    {
        auto applyContext = context;
        newRecord->apply (*modifier.getModel().getDirectModifier(), applyContext);
    }
}

void AudioModificationDispatcher::receiveSimple (StateUpdateContext context,
                                                 StateModelModifier& modifier,
                                                 const SimpleModificationValue& value)
{
    auto* data = dataOf (modifier);
    if (isDropped (context, data))
        return;

    auto& model = modifier.getModel();
    StateUpdateContext toSend;
    if (contextToSend (context, data, toSend))
        m_targetFactory->obtainSimpleModificationUpdate (toSend, value, model.getId(), *m_originFactory);

    model.getDirectModifier()->setValue (value, context);
}

void AudioModificationDispatcher::receiveNotify (StateUpdateContext context, StateModelModifier& modifier)
{
    auto& model = modifier.getModel();
    const auto kind = context.getKind();

    if ((kind == StateUpdateContext::audioSide || kind == StateUpdateContext::hostParameter)
        && m_targetFactory != nullptr && m_originFactory != nullptr)
        m_targetFactory->obtainInform (context, model.getId(), *m_originFactory);

    if (auto* data = dataOf (modifier); data != nullptr && kind == StateUpdateContext::userEdit
                                        && context.getPhase() == acknowledgement && data->m_pendingEchoes > 0)
        --data->m_pendingEchoes;

    model.getDirectModifier()->notify (context);
}

//==============================================================================
AudioModificationDispatcherEnvironment::AudioModificationDispatcherEnvironment (
    std::shared_ptr<AudioModificationDispatcher> dispatcher)
    : StateModelModifierEnvironment (StateUpdateContext::audioSide)
    , m_dispatcher (std::move (dispatcher))
{
}

StateModelModifier*
AudioModificationDispatcherEnvironment::createModifier (StateModel& model, const juce::String&, Context& context)
{
    auto* parent = context.getCurrentModel();
    auto* parentModifier = parent != nullptr ? parent->getCurrentModifier() : nullptr;

    std::shared_ptr<StateModelModifier::Data> data;
    auto* loggingRoot = dynamic_cast<StateModelTreeLoggingRootBase*> (&model);
    const bool inIdSet = getIds().count (model.getId()) > 0;

    if (inIdSet || (loggingRoot != nullptr && loggingRoot->isLoggingRootFor (getKind())))
    {
        if (loggingRoot != nullptr && loggingRoot->wantsModifierData (getKind()))
            data = std::make_shared<AudioModificationDispatcher::Data> (model);
    }
    else if (parentModifier != nullptr)
    {
        data = parentModifier->getSharedData();
    }

    return model.createModificationModifier ({ m_dispatcher, data, false, true });
}
