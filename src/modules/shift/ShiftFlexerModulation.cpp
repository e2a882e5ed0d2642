#include "modules/shift/ShiftFlexerModulation.h"

#include "model/ShiftFlexerState.h"
#include "modules/shift/ShiftEngineSettings.h"

#include <algorithm>

ShiftFlexerModulation::ShiftFlexerModulation (const AudioNode* parent,
                                              const Ports& ports,
                                              ShiftFlexerBandState& state,
                                              const ShiftEngineSettings& settings,
                                              const TransportInputs& transport,
                                              SampleRateSource* rates)
    : AudioClient (parent, AudioClient::Ports{ ports.band })
    , m_state (state)
{
    FrequencyShifterInputs inputs;
    inputs.shiftRange = &state.shiftRange;
    inputs.shiftLane = ports.shiftLane;
    inputs.spreadMode = &settings.spreadMode;
    inputs.spread = ports.spread;
    inputs.modulationWave = &settings.modulationWave;
    inputs.switch1 = &settings.switch1;
    inputs.delayTime = &state.delayTime;
    inputs.delayTimeSetting = &settings.delayTime;
    inputs.delaySpread = &state.delaySpread;
    inputs.constantHalf = &settings.constantHalf;
    inputs.feedbackLane = ports.feedbackLane;
    inputs.switch2 = &settings.switch2;
    inputs.constantZero = &settings.constantZero;
    inputs.constantOne = &settings.constantOne;
    inputs.antiAlias = &state.antiAlias;
    inputs.transitionBandwidth = &settings.transitionBandwidth;
    inputs.constantOneSecond = &settings.constantOneSecond;

    auto* band = ports.band;
    m_engines[0] = std::make_unique<FrequencyShifterStereo<4>> (this, band, inputs, transport, rates);
    m_engines[1] = std::make_unique<FrequencyShifterStereo<8>> (this, band, inputs, transport, rates);
    m_engines[2] = std::make_unique<FrequencyShifterStereo<16>> (this, band, inputs, transport, rates);
    m_engines[3] = std::make_unique<FrequencyShifterStereo<32>> (this, band, inputs, transport, rates);
    m_engines[4] = std::make_unique<FrequencyShifterStereo<64>> (this, band, inputs, transport, rates);
    m_engines[5] = std::make_unique<FrequencyShifterStereo<128>> (this, band, inputs, transport, rates);
    m_engines[6] = std::make_unique<FrequencyShifterStereo<256>> (this, band, inputs, transport, rates);
}

ShiftFlexerModulation::~ShiftFlexerModulation()
{
    for (int k = numEngines - 1; k >= 0; --k)
        m_engines[(std::size_t) k].reset();
}

void ShiftFlexerModulation::process (int numSamples) noexcept
{
    const auto* band = m_ports.audio;
    if (band == nullptr || ! band->isVarying())
        return;
    const auto k = (unsigned) m_state.numStages.getValueIndex();
    if (k >= (unsigned) numEngines)
        return;
    m_engines[k]->process (numSamples);
}

void ShiftFlexerModulation::reset() noexcept
{
    for (auto& engine : m_engines)
        engine->reset();
}

void ShiftFlexerModulation::resetPhases() noexcept
{
    for (auto& engine : m_engines)
        engine->resetPhases();
}
