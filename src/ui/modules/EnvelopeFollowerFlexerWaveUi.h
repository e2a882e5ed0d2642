#pragma once

#include "ui/modules/FlexerWaveUi.h"

class EnvelopeFollowerKestrelonControls;
class EnvelopeFollowerKestrelonState;
class EnvelopeFollowerOscilloscopeAdapter;

/** The wave panel of a lane with an envelope follower: the follower's controls at the panel's right edge (collapsed
    54 or expanded 212 wide, not in big-wave mode), the wave area narrowed to make room for them, the oscilloscope
    coupled to the controls' hovering, and the follower's threshold drawn as the level of the modulation layer,
    which shows while the follower is on (or, for a smoothed lane, while the smoothing filter is audible).
    Message thread. */
class EnvelopeFollowerFlexerWaveUi : public FlexerWaveUi
{
public:
    static constexpr int controlsHeight = 343;

    EnvelopeFollowerFlexerWaveUi (const FlexerUiContext& context,
                                  Defs::Band band,
                                  const FlexerSectionConfig& row,
                                  bool bigWave,
                                  const std::function<void()>& onToggleBigWave);
    ~EnvelopeFollowerFlexerWaveUi() override;

    void createUi() override;
    void registerStateListeners() override;

    /** Builds the controls when missing (again after "active" changed) and lays the panel out for "expanded". */
    virtual void updateEnvelopeFollowerUi();
    /** Shows or hides the oscilloscope's modulation layer; a layer that comes on starts from a cleared trace. */
    virtual void updateEnvelopeLayer();
    virtual void layoutEnvelopeFollowerControls (bool expanded);

    /** The modulation layer shows for a smoothed lane whose smoothing filter is audible: f / t > 0.005, with t the
        filter's corner 8192^(1 - s) x 20.6 / 8 Hz for the smoothing s and f the lane's LFO frequency. */
    static bool smoothingAudible (float smoothing, float lfoFrequency) noexcept;

    EnvelopeFollowerKestrelonControls* getControls() const noexcept { return m_controls; }
    EnvelopeFollowerOscilloscopeAdapter* getAdapter() const noexcept { return m_adapter.get(); }
    EnvelopeFollowerKestrelonState* getFollowerState() const noexcept { return m_follower; }

private:
    float laneFrequency() const;

    EnvelopeFollowerKestrelonState* m_follower = nullptr;
    bool m_lastActive = false;
    EnvelopeFollowerKestrelonControls* m_controls = nullptr;
    std::unique_ptr<EnvelopeFollowerOscilloscopeAdapter> m_adapter;
};
