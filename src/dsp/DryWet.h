#pragma once

#include "dsp/AudioClient.h"
#include "dsp/LatencyCompensationDelay.h"

#include <memory>

class AbstractBandFollower;
struct TransportInputs;

/** Runs a band client in place on its band buffer and mixes the result with the band's own dry signal by the band's
    mix (0 dry, 1 wet) times the master mix. When the client has latency at construction, the dry copy is delayed by
    the client's current latency so both line up. A follower slot, when given, runs on the band's input just before
    the client. Audio thread: no allocation, no lock (except sample-rate changes,
    which re-size the latency delay in the prepare call). */
class DryWet : public AudioClient
{
public:
    enum class Mode
    {
        /** wet x m + dry x (1 - m). */
        linear = 0,
        /** Dry at full level up to m = 0.5 while the wet rises, then the wet at full level while the dry falls. */
        plateau = 1,
        /** wet x m + dry. */
        additive = 2
    };

    DryWet (const AudioNode* parent,
            AudioClient& client,
            const MonoPort& mix,
            const MonoPort& mixScale,
            const TransportInputs& transport,
            Mode mode,
            AbstractBandFollower* follower = nullptr,
            int band = 1);
    ~DryWet() override;

    void process (int numSamples) noexcept override;
    /** Only the band into the latency delay, then the client's process, with no follower and no mix: for a client that
        keeps its history while its module is out of the chain (it leaves the band as it is). Audio thread. */
    void listen (int numSamples) noexcept;
    void reset() noexcept override;
    bool hasLatency() const noexcept override { return m_client.hasLatency(); }
    int getMaxLatency() const noexcept override { return m_client.getMaxLatency(); }
    int getLatency() const noexcept override { return m_client.getLatency(); }

    /** Mixes wet (in place) with dry over numSamples samples. */
    void mix (StereoPort& wet, const StereoPort& dry, int numSamples) noexcept;

    /** Re-sizes the latency delay for a new rate. Prepare call. */
    void sampleRateChanged (double sampleRate);

    /** With false, the client is skipped while the band is fully dry (its mix, or the master mix, constant and not
        above 0) and the client adds no latency: the band passes as it is and costs nothing. A client skipped so
        is reset before it runs again, so that it does not resume from the history it held before the pause.
        True (the default) runs the client whatever the mix. */
    void setRunsWhenDry (bool runs) noexcept { m_runsWhenDry = runs; }
    bool runsWhenDry() const noexcept { return m_runsWhenDry; }

    /** True when the next chunk, under the mix ports as they are now, skips the client (see `setRunsWhenDry`). */
    bool skipsClient() const noexcept;
    /** True when the last chunk skipped the client: the next chunk that runs it resets it first. */
    bool skippedLastChunk() const noexcept { return m_skipped; }

    AudioClient& getClient() const noexcept { return m_client; }
    bool hasLatencyDelay() const noexcept { return m_latencyDelay != nullptr; }

private:
    const MonoPort& m_mix;
    const MonoPort& m_mixScale;
    AudioClient& m_client;
    Mode m_mode;
    AbstractBandFollower* m_follower;
    int m_band;
    std::unique_ptr<LatencyCompensationDelay> m_latencyDelay;
    StereoPort m_dry;
    MonoPort m_effectiveMix;
    bool m_runsWhenDry = true;
    /** The client was skipped as fully dry since it last ran. */
    bool m_skipped = false;
};
