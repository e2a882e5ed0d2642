#pragma once

#include "dsp/ConvolutionReverb.h"
#include "model/TransferState.h"

#include <memory>

/** Keeps a Reverb band's `ConvolutionReverb` bound to the band's audio-side transfer states: the prepared impulse
    response ("impulseResponse") and the pre-delay ring ("delayBuffer"). Each listener applies the state's current
    value at construction and every later hand-over, on the thread that changes the audio-side tree (the audio
    thread, between blocks). The transfer states keep the shared objects alive while they are bound and release
    replaced ones through their zone's disposer. */
class ConvolutionReverbTransfers
{
public:
    ConvolutionReverbTransfers (ConvolutionReverb& reverb,
                                TransferState<const SegmentedImpulseResponseStereo>& impulseResponse,
                                TransferState<RingBuffer>& delayBuffer);
    ~ConvolutionReverbTransfers();

    /** Binds the reverb to the transferred response (as each transfer does). Audio thread. */
    void impulseResponseTransferred() noexcept;

private:
    void ringBufferTransferred() noexcept;

    ConvolutionReverb& m_reverb;
    TransferState<const SegmentedImpulseResponseStereo>& m_impulseResponse;
    TransferState<RingBuffer>& m_delayBuffer;
    std::unique_ptr<StateModel::Broadcaster::Listener> m_responseListener;
    std::unique_ptr<StateModel::Broadcaster::Listener> m_ringListener;
};
