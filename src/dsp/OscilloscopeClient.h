#pragma once

#include "dsp/AudioClient.h"
#include "dsp/LatencyCompensationDelay.h"

#include <array>
#include <functional>
#include <memory>

class AbstractOscilloscopeProcessor;

/** The oscilloscope tap in front of a band's processing: while its band is the one the editor shows it writes the
    band input and the sidechain (layers 0 and 2) before the wrapped client runs and the band output (layer 1) after
    it. When the wrapped client has latency at construction, the input and sidechain are delayed by its current
    latency so all three traces line up. Otherwise it only forwards. Audio thread: no allocation, no lock. */
class OscilloscopeClient : public AudioClient
{
public:
    OscilloscopeClient (const AudioNode* parent,
                        StereoPort& band,
                        const StereoPort* sidePort,
                        AudioClient& client,
                        AbstractOscilloscopeProcessor* oscilloscope,
                        double sampleRate);
    ~OscilloscopeClient() override;

    void process (int numSamples) noexcept override;
    void reset() noexcept override;

    /** Re-sizes the latency delays for a new rate. Prepare call. */
    void sampleRateChanged (double sampleRate);

    bool hasLatencyDelays() const noexcept { return m_inputDelay != nullptr; }

    /** Set by the band chain before every chunk. */
    bool m_showInput = false;
    bool m_showOutput = false;

private:
    void writeLayer (int layer, const StereoPort& port, int numSamples) noexcept;

    const StereoPort* m_sidePort;
    AudioClient& m_client;
    AbstractOscilloscopeProcessor* m_oscilloscope;
    std::unique_ptr<LatencyCompensationDelay> m_inputDelay;
    std::unique_ptr<LatencyCompensationDelay> m_sideDelay;
    StereoPort m_scratch;
};

/** A fixed array indexed by an enumeration of N values (3 for `Defs::Band`). Elements are destroyed from the last to
    the first. */
template <typename T, typename E, std::size_t N = 3>
struct EnumArray
{
    std::array<T, N> items{};

    T& operator[] (E e) noexcept { return items[static_cast<std::size_t> (e)]; }
    const T& operator[] (E e) const noexcept { return items[static_cast<std::size_t> (e)]; }
};

/** Hands a module's per-band objects on as a callable from band to reference. The array is captured by reference and
    must outlive the callable. */
template <typename T, typename E>
std::function<T&(E)> asReferencePerBandProvider (const EnumArray<std::unique_ptr<T>, E>& array)
{
    return [&array] (E band) -> T& { return *array[band]; };
}
