#include "engine/PluginStateFlexerAccess.h"

#include "model/PluginState.h"

namespace
{
void toggle (BoolState& state) noexcept
{
    state.set (! state.getValue());
}
} // namespace

PluginStateFlexerAccess::PluginStateFlexerAccess (PluginState& state, const FactoryWaveProvider* factoryWaves) noexcept
    : m_state (state)
    , m_factoryWaves (factoryWaves)
{
}

bool PluginStateFlexerAccess::isTriggerSmoothingOn() const noexcept
{
    return m_state.triggerSmoothing.getValue();
}

int PluginStateFlexerAccess::getAutoSuspendLevel() const noexcept
{
    return static_cast<int> (m_state.autoSuspendLevel.getValue());
}

SectionId PluginStateFlexerAccess::getSelectedSection() const noexcept
{
    return m_state.selectedSection.getValue();
}

void PluginStateFlexerAccess::toggleTriggerIndicator() noexcept
{
    toggle (m_state.triggerIndicator);
}

const int& PluginStateFlexerAccess::getWaveOscQuality() const noexcept
{
    static_assert (sizeof (WaveOscQuality) == sizeof (int));
    return reinterpret_cast<const int&> (m_state.m_waveOscQuality.getValue());
}

AbstractFlexerStateAccess::UserWaveTarget PluginStateFlexerAccess::getUserWaveTarget (int index) const noexcept
{
    auto* wave = m_state.getUserWave (index);
    if (wave == nullptr)
        return {};
    const auto& target = wave->targetedWaveStatus.getValue();
    return { target.flexerId, target.localSectionIndex, static_cast<std::int32_t> (target.band) };
}

WaveStateModel* PluginStateFlexerAccess::getUserWave (int index) noexcept
{
    auto* wave = m_state.getUserWave (index);
    return wave != nullptr ? &wave->waveStateModel : nullptr;
}

void PluginStateFlexerAccess::toggleUserWaveTriggerIndicator (int index) noexcept
{
    if (auto* wave = m_state.getUserWave (index))
        toggle (wave->triggerIndicator);
}
