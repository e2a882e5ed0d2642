#include "engine/PluginStateFlexerAccess.h"

#include "engine/KestrelonContext.h"
#include "model/PluginState.h"

PluginStateFlexerAccess::PluginStateFlexerAccess (PluginState& state, const KestrelonContext* context)
    : m_state (state)
    , m_context (context)
{
    const auto mirror = [this] { m_waveOscQuality = static_cast<int> (m_state.m_waveOscQuality.getValue()); };
    m_qualityListener = m_state.m_waveOscQuality.createFunctionListener (mirror);
    mirror();
}

PluginStateFlexerAccess::~PluginStateFlexerAccess() = default;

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

bool PluginStateFlexerAccess::isLiveAnalysisOn() const noexcept
{
    return m_state.getMetaData().editorOpen.getValue();
}

void PluginStateFlexerAccess::toggleTriggerIndicator() noexcept
{
    m_state.triggerIndicator.set (! m_state.triggerIndicator.getValue());
}

AbstractFlexerStateAccess::UserWaveTarget PluginStateFlexerAccess::getUserWaveTarget (int index) const noexcept
{
    UserWaveTarget target;
    if (index < 0 || index >= numUserWaves)
        return target;
    const auto& status = m_state.userWaves.get (index).targetedWaveStatus.getValue();
    if (! status.isAssigned())
        return target;
    target.flexerId = status.flexerId;
    target.localSectionIndex = status.localSectionIndex;
    target.band = static_cast<std::int32_t> (status.band);
    return target;
}

WaveStateModel* PluginStateFlexerAccess::getUserWave (int index) noexcept
{
    if (index < 0 || index >= numUserWaves)
        return nullptr;
    return &m_state.userWaves.get (index).waveStateModel;
}

void PluginStateFlexerAccess::toggleUserWaveTriggerIndicator (int index) noexcept
{
    if (index < 0 || index >= numUserWaves)
        return;
    auto& indicator = m_state.userWaves.get (index).triggerIndicator;
    indicator.set (! indicator.getValue());
}

const FactoryWaveProvider* PluginStateFlexerAccess::getFactoryWaves() const noexcept
{
    return m_context != nullptr ? &m_context->getFactoryWaveProvider() : nullptr;
}
