#pragma once

#include "engine/AbstractFlexerStateAccess.h"

class PluginState;

/** The module processors' view of the audio-side `PluginState`: its trigger settings, auto-suspend stage, selected
    section, wave oscillator quality and user waves, and the product context's factory waves.

    Registered by the product's audio services under "AbstractFlexerStateAccess" (audio domain). Audio thread: no
    allocation, no lock; changes go through the members' current modifiers. */
class PluginStateFlexerAccess final : public AbstractFlexerStateAccess
{
public:
    /** factoryWaves may be null (no product context); both must outlive this object. */
    PluginStateFlexerAccess (PluginState& state, const FactoryWaveProvider* factoryWaves) noexcept;

    bool isTriggerSmoothingOn() const noexcept override;
    int getAutoSuspendLevel() const noexcept override;
    SectionId getSelectedSection() const noexcept override;
    void toggleTriggerIndicator() noexcept override;
    const int& getWaveOscQuality() const noexcept override;
    UserWaveTarget getUserWaveTarget (int index) const noexcept override;
    WaveStateModel* getUserWave (int index) noexcept override;
    void toggleUserWaveTriggerIndicator (int index) noexcept override;
    const FactoryWaveProvider* getFactoryWaves() const noexcept override { return m_factoryWaves; }

private:
    PluginState& m_state;
    const FactoryWaveProvider* m_factoryWaves;
};
