#pragma once

#include "dsp/AudioClient.h"
#include "dsp/Bandsplit.h"

#include <functional>
#include <memory>

class AbstractBandFollower;

/** Splits the module signal into its bands, runs the client of each band that is on and sums the bands back into the
    module signal, honouring solo of the selected band. A band whose split is off is neither split off nor processed,
    so its client's state stands still. Audio thread: no allocation, no lock. */
class Multiband : public AudioClient
{
public:
    /** The client of a band (0 low, 1 mid, 2 high). */
    using BandClients = std::function<AudioClient&(int band)>;

    Multiband (const AudioNode* parent,
               const TransportInputs& transport,
               const Bandsplit::Ports& ports,
               BandClients bandClients);
    ~Multiband() override;

    void process (int numSamples) noexcept override;
    /** Resets the band clients and makes every crossover filter start from a cleared state. */
    void reset() noexcept override;

    Bandsplit& getBandsplit() noexcept { return *m_bandsplit; }
    /** The band chain's follower slot, told the split bands before any band is processed (message thread). */
    void setFollower (AbstractBandFollower* follower) noexcept { m_follower = follower; }

private:
    bool isGated (int band) const noexcept;
    void highStep (int numSamples) noexcept;

    Bandsplit::Ports m_split;
    std::unique_ptr<Bandsplit> m_bandsplit;
    BandClients m_bandClients;
    AbstractBandFollower* m_follower = nullptr;
};
