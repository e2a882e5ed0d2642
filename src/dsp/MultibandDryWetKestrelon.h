#pragma once

#include "dsp/Bandsplit.h"
#include "dsp/DryWet.h"
#include "dsp/Multiband.h"
#include "dsp/OscilloscopeClient.h"
#include "dsp/SamplerateListener.h"

#include <array>
#include <functional>
#include <memory>

/** A module's band chain: the crossover that splits the module signal into three bands, per band an oscilloscope tap
    and a dry/wet mixer around the module's band client, and the sum of the bands back into the module signal.

    The module owns its three band clients; each processes its band buffer (`Ports::bands` + band) in place. In the
    split-after-processing form every band chain runs on the unsplit signal and the crossover filters the processed
    bands before they are summed. Without run-when-dry a band's client is skipped while the band is fully dry (its
    mix, or the master mix, constant and not above 0) and the client adds no latency.

    Built on the message thread with the module processor; `process` runs on the audio thread once per chunk, without
    allocation or lock. */
class MultibandDryWetKestrelon : public AudioNode, public SamplerateListener
{
public:
    struct Ports
    {
        Bandsplit::SplitPort lowFrequency;
        const ValueAdapter* lowSlope = nullptr;
        Bandsplit::SplitPort highFrequency;
        const ValueAdapter* highSlope = nullptr;
        const ValueAdapter* selectedBand = nullptr;
        const ValueAdapter* soloSelectedBand = nullptr;
        /** The smoothed band mixes, low, mid, high (0 dry, 1 wet). */
        std::array<const MonoPort*, 3> mix{};
        /** The master mix that scales every band's mix. */
        const MonoPort* mixScale = nullptr;
        /** The module signal: the chain's input and output. */
        StereoPort* audio = nullptr;
        /** The sidechain shown by the oscilloscope taps. */
        const StereoPort* scopeSidePort = nullptr;
        /** Three consecutive band buffers, low, mid, high. */
        StereoPort* bands = nullptr;
        /** The module's envelope followers, run on each band's input before its client; none for most modules. */
        AbstractBandFollower* follower = nullptr;

        Bandsplit::Ports splitPorts() const noexcept
        {
            return { lowFrequency, lowSlope, highFrequency, highSlope, selectedBand, soloSelectedBand, audio, bands };
        }
    };

    /** The module's client of a band (0 low, 1 mid, 2 high). */
    using BandClients = std::function<AudioClient&(int band)>;

    /** The band clients a module keeps in an `EnumArray` by band; the array must outlive the chain. */
    template <typename T, typename E>
    static BandClients bandClientsOf (const EnumArray<std::unique_ptr<T>, E>& clients)
    {
        const auto perBand = asReferencePerBandProvider (clients);
        return [perBand] (int band) -> AudioClient& { return perBand (static_cast<E> (band)); };
    }

    MultibandDryWetKestrelon (const AudioNode* parent,
                              const TransportInputs& transport,
                              const Ports& ports,
                              const BandClients& bandClients,
                              DryWet::Mode dryWetMode,
                              bool runsWhenDry,
                              bool splitAfterProcessing);
    ~MultibandDryWetKestrelon() override;

    /** Runs the chain over numSamples (1..512) samples of `Ports::audio`. */
    void process (int numSamples) noexcept;
    /** Resets the band chains and the crossover filters. */
    void reset() noexcept;

    /** Whether the band clients run while their band is fully dry, or are skipped then (`DryWet::setRunsWhenDry`):
        the constructor's run-when-dry flag. */
    bool runsWhenDry() const noexcept;

    /** Whether the module holds the section the editor shows; set by the owner before each chunk, so that only that
        module feeds the oscilloscope. */
    void setShownInEditor (bool shown) noexcept { m_shownInEditor = shown; }

    /** The band whose signal the oscilloscope shows: the selected band, with a switched-off low or high band taken as
        the mid band. */
    int getEffectiveBand() const noexcept;

    /** The largest current latency of the three band clients, in samples. */
    int getLatency() const noexcept;
    int getMaxLatency() const noexcept;

    void sampleRateChanged (double sampleRate) override;

    OscilloscopeClient& getTap (int band) noexcept { return *m_taps[(size_t) band]; }
    DryWet& getDryWet (int band) noexcept { return *m_dryWets[(size_t) band]; }
    Multiband& getMultiband() noexcept { return *m_multiband; }
    bool splitsAfterProcessing() const noexcept { return m_splitAfterProcessing; }

private:
    void runUnsplitBand (int band, bool on, bool gated, int numSamples) noexcept;

    Ports m_ports;
    std::array<std::unique_ptr<OscilloscopeClient>, 3> m_taps;
    std::array<std::unique_ptr<DryWet>, 3> m_dryWets;
    std::unique_ptr<Multiband> m_multiband;
    std::unique_ptr<Bandsplit> m_filterAndSum;
    bool m_splitAfterProcessing;
    bool m_shownInEditor = false;
};
