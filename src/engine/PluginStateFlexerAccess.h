#pragma once

#include "engine/AbstractFlexerStateAccess.h"
#include "state/StateModel.h"

#include <memory>
#include <vector>

class PluginState;
class KestrelonContext;

/** What the module processors read and change of the audio-side plug-in state, over the real root. Registered in
    the audio domain as "AbstractFlexerStateAccess" by the product's audio services. Changes go through the current
    modifiers of the members. Audio thread: no allocation, no lock (the oscillator quality is mirrored into an int
    by a listener that runs where the tree changes). */
class PluginStateFlexerAccess final : public AbstractFlexerStateAccess
{
public:
    /** context may be null (no factory waves then). */
    PluginStateFlexerAccess (PluginState& state, const KestrelonContext* context);
    ~PluginStateFlexerAccess() override;

    bool isTriggerSmoothingOn() const noexcept override;
    int getAutoSuspendLevel() const noexcept override;
    SectionId getSelectedSection() const noexcept override;
    bool isLiveAnalysisOn() const noexcept override;
    void toggleTriggerIndicator() noexcept override;
    const int& getWaveOscQuality() const noexcept override { return m_waveOscQuality; }
    UserWaveTarget getUserWaveTarget (int index) const noexcept override;
    WaveStateModel* getUserWave (int index) noexcept override;
    void toggleUserWaveTriggerIndicator (int index) noexcept override;
    const FactoryWaveProvider* getFactoryWaves() const noexcept override;

private:
    PluginState& m_state;
    const KestrelonContext* m_context;
    int m_waveOscQuality = 1;
    std::unique_ptr<StateModel::Broadcaster::Listener> m_qualityListener;
};
