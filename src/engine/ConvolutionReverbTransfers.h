#pragma once

#include "dsp/ConvolutionReverb.h"
#include "model/TransferState.h"
#include "state/ZoneContext.h"

#include <memory>

/** Keeps a Reverb band's `ConvolutionReverb` bound to the band's audio-side transfer states: the prepared impulse
    response ("impulseResponse") and the pre-delay ring ("delayBuffer"). Each listener applies the state's current
    value at construction and every later hand-over, on the thread that changes the audio-side tree (the audio
    thread, between blocks). The transfer states keep the shared objects alive while they are bound and release
    replaced ones through their zone's disposer; what a deferred withdrawal keeps bound is held here until it is
    applied. */
class ConvolutionReverbTransfers
{
public:
    ConvolutionReverbTransfers (ConvolutionReverb& reverb,
                                TransferState<const SegmentedImpulseResponseStereo>& impulseResponse,
                                TransferState<RingBuffer>& delayBuffer);
    ~ConvolutionReverbTransfers();

    /** Binds the reverb to the transferred response (as each transfer does). Audio thread. */
    void impulseResponseTransferred() noexcept;

    /** From now on a transfer that takes the response or the ring away leaves the bound one playing (held here) until
        `applyWithdrawals`; the held objects go to `disposer` then. Message thread, before the audio thread runs. */
    void deferWithdrawals (Disposer* disposer) noexcept { m_withdrawalDisposer = disposer; }
    /** Binds the reverb to what the states hold now, if a transfer took the response or the ring away since. Audio
        thread. */
    void applyWithdrawals() noexcept;

private:
    void responseChanged() noexcept;
    void ringBufferTransferred() noexcept;
    void ringChanged() noexcept;

    ConvolutionReverb& m_reverb;
    TransferState<const SegmentedImpulseResponseStereo>& m_impulseResponse;
    TransferState<RingBuffer>& m_delayBuffer;
    Disposer* m_withdrawalDisposer = nullptr;
    /** What the reverb is bound to: after a deferred withdrawal, what the state no longer holds. */
    std::shared_ptr<const SegmentedImpulseResponseStereo> m_boundResponse;
    std::shared_ptr<RingBuffer> m_boundRing;
    bool m_responseWithdrawn = false, m_ringWithdrawn = false;
    std::unique_ptr<StateModel::Broadcaster::Listener> m_responseListener;
    std::unique_ptr<StateModel::Broadcaster::Listener> m_ringListener;
};
