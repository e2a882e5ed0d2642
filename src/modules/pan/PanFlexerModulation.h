#pragma once

#include "dsp/AudioClient.h"
#include "dsp/HaasDelay.h"
#include "model/PanFlexerState.h"

#include <memory>
#include <utility>

struct TransportInputs;

/** The Pan module's band client: places its band by the pan lane (1 full left, 0.5 centre, 0 full right) with the
    band's pan law, then crossfades by the Haas Mix towards a Haas treatment whose far channel is delayed by up to
    the band's Haas Time (40 ms at most). Haas Mix up to 0.5 pans fully by the law; from 0.5 on the Haas copy is
    fully wet; at 1 the band reaches the Haas stage unpanned.
    Audio thread: no allocation, no lock (the delay rings are sized on the prepare call). */
class PanFlexerModulation final : public AudioClient
{
public:
    PanFlexerModulation (const AudioNode* parent,
                         StereoPort& band,
                         const EnumState<PanFlexerModulationMode>& panMode,
                         const NormalisedFloatState& haasTime,
                         const MonoPort& haasMix,
                         const MonoPort& lane,
                         const TransportInputs& transport);
    ~PanFlexerModulation() override;

    void process (int numSamples) noexcept override;
    /** Clears the Haas delay rings. */
    void reset() noexcept override;

    /** The channel gains (left, right) of a level law (modes 0..3) at a lane value p; mode 4 and others give
        (1, 1) since they are not a pair of gains. */
    static std::pair<float, float> lawGains (int mode, float p) noexcept;

    HaasEffect& getHaasEffect() noexcept { return *m_haas; }

private:
    void applyLaw (int mode, int numSamples) noexcept;

    const EnumState<PanFlexerModulationMode>& m_panMode;
    const NormalisedFloatState& m_haasTime;
    const MonoPort& m_haasMix;
    const MonoPort& m_lane;
    MonoPort m_position;
    MonoPort m_wet;
    StereoPort m_panned;
    std::unique_ptr<HaasEffect> m_haas;
    /** The Haas stage skipped a block since it last ran. */
    bool m_haasPaused = false;
};
