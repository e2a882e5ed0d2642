#pragma once

#include "dsp/AudioClient.h"
#include "dsp/FrequencyShifterStereo.h"

#include <array>
#include <memory>

class SampleRateSource;
class ShiftFlexerBandState;
struct ShiftEngineSettings;
struct TransportInputs;

/** One band of the Shift module: it owns the seven frequency-shifter engines (N = 4, 8, ... 256) and runs the one
    that the band's "numStages" selects (value k runs N = 4 x 2^k) on the band's block; a constant block and a
    value above 6 run none.

    Built on the message thread; process and reset run on the audio thread without allocation or lock. */
class ShiftFlexerModulation final : public AudioClient
{
public:
    static constexpr int numEngines = 7;

    struct Ports
    {
        StereoPort* band = nullptr;
        const MonoPort* shiftLane = nullptr;
        const MonoPort* spread = nullptr;
        const MonoPort* feedbackLane = nullptr;
    };

    ShiftFlexerModulation (const AudioNode* parent,
                           const Ports& ports,
                           ShiftFlexerBandState& state,
                           const ShiftEngineSettings& settings,
                           const TransportInputs& transport,
                           SampleRateSource* rates);
    /** Destroys the engines from N = 256 down to N = 4. */
    ~ShiftFlexerModulation() override;

    void process (int numSamples) noexcept override;
    /** Resets the engines from N = 4 up to N = 256. */
    void reset() noexcept override;

    /** Engine k (N = 4 x 2^k), k 0..6. */
    FrequencyShifterEngine& getEngine (int k) noexcept { return *m_engines[(std::size_t) k]; }
    /** Sets both modulator phases of every engine to 0 (trigger synchronisation). Audio thread. */
    void resetPhases() noexcept;

    ShiftFlexerBandState& getState() noexcept { return m_state; }

private:
    ShiftFlexerBandState& m_state;
    std::array<std::unique_ptr<FrequencyShifterEngine>, numEngines> m_engines;
};
