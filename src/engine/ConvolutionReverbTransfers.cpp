#include "engine/ConvolutionReverbTransfers.h"

#include <utility>

ConvolutionReverbTransfers::ConvolutionReverbTransfers (
    ConvolutionReverb& reverb,
    TransferState<const SegmentedImpulseResponseStereo>& impulseResponse,
    TransferState<RingBuffer>& delayBuffer)
    : m_reverb (reverb)
    , m_impulseResponse (impulseResponse)
    , m_delayBuffer (delayBuffer)
{
    m_responseListener = impulseResponse.createFunctionListener ([this] { responseChanged(); });
    m_ringListener = delayBuffer.createFunctionListener ([this] { ringChanged(); });
    impulseResponseTransferred();
    ringBufferTransferred();
}

ConvolutionReverbTransfers::~ConvolutionReverbTransfers()
{
    m_ringListener.reset();
    m_responseListener.reset();
}

void ConvolutionReverbTransfers::impulseResponseTransferred() noexcept
{
    // The state holds what it replaces until the hand-over's listeners are done: only a response held past that, by
    // a deferred withdrawal, can leave here with its last reference.
    auto previous = std::exchange (m_boundResponse, m_impulseResponse.getValue());
    m_reverb.setImpulseResponse (m_boundResponse.get());
    if (std::exchange (m_responseWithdrawn, false) && previous != nullptr)
        m_withdrawalDisposer->disposeShared (
            std::shared_ptr<void> (std::const_pointer_cast<SegmentedImpulseResponseStereo> (std::move (previous))));
}

void ConvolutionReverbTransfers::ringBufferTransferred() noexcept
{
    auto previous = std::exchange (m_boundRing, m_delayBuffer.getValue());
    m_reverb.setRing (m_boundRing);
    if (std::exchange (m_ringWithdrawn, false) && previous != nullptr)
        m_withdrawalDisposer->disposeShared (std::move (previous));
}

void ConvolutionReverbTransfers::responseChanged() noexcept
{
    if (m_withdrawalDisposer != nullptr && m_impulseResponse.getValue() == nullptr && m_boundResponse != nullptr)
        m_responseWithdrawn = true;
    else
        impulseResponseTransferred();
}

void ConvolutionReverbTransfers::ringChanged() noexcept
{
    if (m_withdrawalDisposer != nullptr && m_delayBuffer.getValue() == nullptr && m_boundRing != nullptr)
        m_ringWithdrawn = true;
    else
        ringBufferTransferred();
}

void ConvolutionReverbTransfers::applyWithdrawals() noexcept
{
    if (m_responseWithdrawn)
        impulseResponseTransferred();
    if (m_ringWithdrawn)
        ringBufferTransferred();
}
