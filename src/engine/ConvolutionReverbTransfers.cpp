#include "engine/ConvolutionReverbTransfers.h"

ConvolutionReverbTransfers::ConvolutionReverbTransfers (
    ConvolutionReverb& reverb,
    TransferState<const SegmentedImpulseResponseStereo>& impulseResponse,
    TransferState<RingBuffer>& delayBuffer)
    : m_reverb (reverb)
    , m_impulseResponse (impulseResponse)
    , m_delayBuffer (delayBuffer)
{
    m_responseListener = impulseResponse.createFunctionListener ([this] { impulseResponseTransferred(); });
    m_ringListener = delayBuffer.createFunctionListener ([this] { ringBufferTransferred(); });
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
    m_reverb.setImpulseResponse (m_impulseResponse.getValue().get());
}

void ConvolutionReverbTransfers::ringBufferTransferred() noexcept
{
    m_reverb.setRing (m_delayBuffer.getValue());
}
