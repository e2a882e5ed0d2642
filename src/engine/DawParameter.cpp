#include "engine/DawParameter.h"

#include "core/MessageThreadHold.h"
#include "engine/DawParameterUpdateFactory.h"
#include "engine/ParameterQuantification.h"
#include "state/StateListener.h"
#include "state/StateModel.h"
#include "state/StateModelTreeTargetProvider.h"
#include "state/ValueAdapter.h"

#include <cmath>
#include <cstring>
#include <typeinfo>

DawParameter::DawParameter (int index, const juce::String& parameterName, DawParameterUpdateFactory* updateFactory)
    // A stable identifier per index, zero-padded so that hosts that sort parameters by identifier keep the order:
    // formats that name parameters (LV2 URIs, VST3 ids) need one that is unique.
    : juce::AudioProcessorParameterWithID (juce::ParameterID{ "p" + juce::String (index).paddedLeft ('0', 4), 1 },
                                           parameterName)
    , m_index (index)
    , m_name (parameterName)
    , m_updateFactory (updateFactory)
{
}

DawParameter::~DawParameter() = default;

std::uint64_t DawParameter::pack (float value, juce::uint32 epoch) noexcept
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    return ((std::uint64_t) epoch << 32) | bits;
}

float DawParameter::valueOf (std::uint64_t packed) noexcept
{
    const auto bits = (std::uint32_t) (packed & 0xffffffffu);
    float value = 0.0f;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

juce::uint32 DawParameter::currentEpoch() const noexcept
{
    return m_updateFactory != nullptr ? m_updateFactory->getEpoch() : 0;
}

bool DawParameter::wroteDuringRestore() const noexcept
{
    return m_updateFactory != nullptr && m_updateFactory->isRestoring()
           && epochOf (m_value.load()) == m_updateFactory->getEpoch();
}

void DawParameter::storeValue (float value) noexcept
{
    auto packed = m_value.load();
    while (! m_value.compare_exchange_weak (packed, pack (value, epochOf (packed))))
    {
    }
}

float DawParameter::getValue() const
{
    return valueOf (m_value.load());
}

void DawParameter::setValue (float newValue)
{
    // Host values enter here: a non-finite one has no meaning, and the state expects 0..1.
    if (! std::isfinite (newValue))
        return;
    newValue = juce::jlimit (0.0f, 1.0f, newValue);

    if (newValue == getValue())
        return;

    // The write belongs to the restore epoch that was current while it was stored: read again after the store, so
    // that a restore starting meanwhile sees either an older write (which it replaces) or one of its own epoch (which
    // wins over it).
    auto epoch = currentEpoch();
    for (;;)
    {
        m_value.store (pack (newValue, epoch));
        const auto after = currentEpoch();
        if (after == epoch)
            break;
        epoch = after;
    }

    // Concurrent writers each post their write; whichever task is applied last reads the value stored last.
    if (m_sending.load() && m_updateFactory != nullptr)
        m_updateFactory->postUpdate (*this, epoch);
}

float DawParameter::getDefaultValue() const
{
    return m_defaultValue;
}

juce::String DawParameter::getName (int maximumStringLength) const
{
    if (maximumStringLength <= 0)
        return {};
    return m_name.substring (0, maximumStringLength);
}

juce::String DawParameter::getLabel() const
{
    return {};
}

int DawParameter::getNumSteps() const
{
    return m_numSteps > 0 ? m_numSteps : juce::AudioProcessor::getDefaultNumParameterSteps();
}

bool DawParameter::isDiscrete() const
{
    return m_discrete;
}

juce::String DawParameter::getText (float normalisedValue, int) const
{
    return juce::String (normalisedValue, 2);
}

float DawParameter::getValueForText (const juce::String& text) const
{
    const auto trimmed = text.trim();
    const bool isNumber =
        trimmed.isNotEmpty() && trimmed.containsOnly ("0123456789.+-eE") && trimmed.containsAnyOf ("0123456789");
    if (! isNumber)
        return getValue();

    const auto value = trimmed.getFloatValue();
    if (! std::isfinite (value))
        return getValue();

    return juce::jlimit (0.0f, 1.0f, value);
}

bool DawParameter::isAutomatable() const
{
    return m_automatable;
}

void DawParameter::connectWith (const AbstractQuantification& quantification,
                                ValueAdapter& value,
                                StateModelTreeTargetProvider* targetProvider)
{
    m_model = &value.getStateModel();

    auto* watched = &value;
    if (targetProvider != nullptr)
    {
        // The user edits the other tree; a model there that is no adapter is a set-up error.
        auto* model = targetProvider->findModel (m_model->getId());
        if (model == nullptr)
            throw std::bad_cast();
        watched = &dynamic_cast<ValueAdapter&> (*model);
    }

    auto* q = &value;
    auto* s = watched;

    switch (value.getValueType())
    {
        case 1:
            m_receiver = [q] (float v) { q->setValueNormalised (StateUpdateContext::make (4), v); };
            m_getSendValue = [s] (float) { return s->getValueNormalised(); };
            m_sendValueOf = [] (const ValueAdapter& adapter) { return adapter.getValueNormalised(); };
            if (s != q)
                m_watchedReceiver = [s] (float v) { s->setValueNormalised (StateUpdateContext::make (4), v); };
            m_uiListener = s->createValueAdapterListener (false,
                                                          [this] (ValueAdapter& adapter, StateUpdateContext context)
                                                          { onUiChange (context, adapter.getValueNormalised()); });
            if (s != q)
                m_audioSideListener =
                    q->createValueAdapterListener (false,
                                                   [this] (ValueAdapter& adapter, StateUpdateContext context)
                                                   { onAudioSideChange (context, adapter.getValueNormalised()); });
            m_automatable = true;
            m_discrete = false;
            m_numSteps = -1;
            break;

        case 0:
        {
            const auto steps = value.getNumChoices();
            const auto* rule = &quantification;
            m_receiver = [q, rule, steps] (float v)
            { q->setValueIndex (rule->valueToStep (steps, v), StateUpdateContext::make (4)); };
            m_getSendValue = [s, rule, steps] (float v)
            {
                const auto index = s->getValueIndex();
                // A negative host value stands for none: the step's own value is sent.
                return v >= 0.0f && rule->valueToStep (steps, v) == index ? v : rule->stepToValue (index, steps);
            };
            m_sendValueOf = [rule, steps] (const ValueAdapter& adapter)
            { return rule->stepToValue (adapter.getValueIndex(), steps); };
            if (s != q)
                m_watchedReceiver = [s, rule, steps] (float v)
                { s->setValueIndex (rule->valueToStep (steps, v), StateUpdateContext::make (4)); };
            m_uiListener = s->createValueAdapterListener (
                false,
                [this, rule, steps] (ValueAdapter& adapter, StateUpdateContext context)
                { onUiChange (context, rule->stepToValue (adapter.getValueIndex(), steps)); });
            if (s != q)
                m_audioSideListener = q->createValueAdapterListener (
                    false,
                    [this, rule, steps] (ValueAdapter& adapter, StateUpdateContext context)
                    { onAudioSideChange (context, rule->stepToValue (adapter.getValueIndex(), steps)); });
            m_automatable = true;
            m_discrete = true;
            m_numSteps = steps;
            break;
        }

        default:
            break;
    }
}

float DawParameter::getSendValue (float hostValue) const
{
    return m_getSendValue ? m_getSendValue (hostValue) : 0.0f;
}

float DawParameter::getSendValueOf (const ValueAdapter& value) const
{
    return m_sendValueOf ? m_sendValueOf (value) : 0.0f;
}

void DawParameter::applyHostValue()
{
    if (m_receiver)
        m_receiver (getValue());
}

bool DawParameter::writeHostValueToWatched()
{
    if (! m_watchedReceiver || ! m_sending.load())
        return false;
    // A user edit holds host writes back; its value is the one that counts until the hold-off ends.
    if (m_holdOffUntil.load() > now())
        return false;

    const auto value = getValue();
    if (getSendValue (value) == value)
        return false;
    m_watchedReceiver (value);
    return true;
}

void DawParameter::takeValueFromWatched (juce::uint32 epoch, bool reportStored)
{
    if (! m_getSendValue)
        return;
    // A band that follows a linked one sends the host no edits, but a restore still shows it the restored value, as a
    // fresh start with the same document would.

    const bool unreported = m_restoredValueUnreported.exchange (false);
    auto packed = m_value.load();
    for (;;)
    {
        // A host write made during the restore is newer than the restored document: it stays, and its task brings
        // it to the state after the document.
        if (epochOf (packed) == epoch)
            return;
        // The restored value itself, not a host value that merely falls into its step: the host reads back exactly
        // what a fresh start with the document would show (a write into a linked band, which sends nothing, would
        // otherwise keep its own value inside the restored step).
        const auto current = valueOf (packed);
        const auto wanted = getSendValue (-1.0f);
        if (wanted == current)
        {
            // Stored already by a restore from a host thread: the host is told now, unless it reads it back itself.
            if (unreported && reportStored)
                reportValue (current);
            return;
        }
        if (m_value.compare_exchange_weak (packed, pack (wanted, epoch)))
        {
            reportValue (wanted);
            return;
        }
    }
}

void DawParameter::takeRestoredValue (const ValueAdapter& restored, juce::uint32 epoch)
{
    if (! m_sendValueOf)
        return;
    const auto wanted = getSendValueOf (restored);
    auto packed = m_value.load();
    for (;;)
    {
        if (epochOf (packed) == epoch || valueOf (packed) == wanted)
            return;
        // The epoch of the last host write stays: the value is the document's, not the host's. Not reported here:
        // JUCE's parameter holds its listener lock while the message thread reports an edit, which may stand in a
        // host callback waiting for a lock this thread holds.
        if (m_value.compare_exchange_weak (packed, pack (wanted, epochOf (packed))))
        {
            m_restoredValueUnreported.store (true);
            return;
        }
    }
}

// Each report runs the host's listeners on this thread; marked, so that a host thread that waits for the message
// thread meanwhile can tell a host that keeps it there from a message thread that is merely busy.
void DawParameter::reportGestureBegin()
{
    const MessageThreadHold::HostCall hostCall;
    beginChangeGesture();
}

void DawParameter::reportGestureEnd()
{
    const MessageThreadHold::HostCall hostCall;
    endChangeGesture();
}

void DawParameter::reportValue (float value)
{
    const MessageThreadHold::HostCall hostCall;
    sendValueChangedMessageToListeners (value);
}

juce::uint32 DawParameter::now() const
{
    return m_updateFactory != nullptr ? m_updateFactory->now() : juce::Time::getApproximateMillisecondCounter();
}

void DawParameter::storeAndSend (float value)
{
    storeValue (value);
    reportValue (value);
}

void DawParameter::onUiChange (StateUpdateContext context, float value)
{
    const auto kind = context.getKind();
    const auto phase = context.getPhase();

    if (kind == StateUpdateContext::hostParameter)
        return;

    if (kind == StateUpdateContext::forced)
        m_holdOffUntil.store (now());
    else if (phase == StateUpdateContext::gestureBegin)
        m_holdOffUntil.store (now() + holdOffMilliseconds);

    if (phase == StateUpdateContext::gestureBegin)
    {
        if (m_sending)
        {
            if (m_gestureCount == 0)
                reportGestureBegin();
            ++m_gestureCount;
        }
        return;
    }

    if (phase == StateUpdateContext::gestureEnd || phase == StateUpdateContext::sliderDragEnd)
    {
        if (m_sending && m_gestureCount > 0)
        {
            if (m_gestureCount == 1)
                reportGestureEnd();
            --m_gestureCount;
        }
        return;
    }

    if (value == getValue())
        return;

    if (kind == StateUpdateContext::forced)
    {
        // A restored document's broadcast does not replace what the host wrote during the restore: that write is
        // newer, and the audio side applies it after the document.
        if (m_sending && ! wroteDuringRestore())
            storeAndSend (value);
        return;
    }

    m_holdOffUntil.store (now() + holdOffMilliseconds);

    if (! m_sending)
        return;

    if (m_gestureCount > 0)
    {
        storeAndSend (value);
        return;
    }

    reportGestureBegin();
    m_gestureCount = 1;
    storeAndSend (value);
    reportGestureEnd();
    m_gestureCount = 0;
}

void DawParameter::onAudioSideChange (StateUpdateContext context, float value)
{
    if (context.getKind() != StateUpdateContext::audioSide || ! m_sending.load() || value == getValue())
        return;
    if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        messageManager == nullptr || messageManager->isThisTheMessageThread())
        return;

    // As the message side would: the change holds host writes back for a while, and the host hears the value.
    m_holdOffUntil.store (now() + holdOffMilliseconds);
    storeValue (value);
    sendValueChangedMessageToListeners (value);
}

void DawParameter::setSending (bool shouldSend)
{
    if (m_sending.load() == shouldSend)
        return;

    m_sending.store (shouldSend);
    if (! shouldSend)
        return;

    const auto current = getValue();
    const auto sendValue = getSendValue (current);
    if (sendValue == current)
        return;

    if (m_gestureCount == 0)
        reportGestureBegin();
    ++m_gestureCount;

    onUiChange (StateUpdateContext::make (StateUpdateContext::userEdit), sendValue);

    if (m_gestureCount == 1)
        reportGestureEnd();
    --m_gestureCount;
}
