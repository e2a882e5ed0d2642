#include "modules/pitch/PitchFlexerModulation.h"

#include "engine/AudioMath.h"
#include "model/PitchFlexerState.h"
#include "modules/pitch/PitchFlexerSettings.h"

#include <algorithm>
#include <cmath>

PitchFlexerModulation::PitchFlexerModulation (const AudioNode* parent,
                                              const BandPorts& ports,
                                              PitchFlexerState& state,
                                              PitchFlexerBandState& band,
                                              const PitchTransientQueue& transients,
                                              double sampleRate,
                                              double maxLookAheadSeconds)
    : AudioClient (parent, Ports{ ports.band })
    , m_band (*ports.band)
    , m_pitchLane (*ports.pitchLane)
    , m_formantLane (*ports.formantLane)
    , m_state (state)
    , m_bandState (band)
{
    m_audioMath = getServiceProvider().findService<AudioMath> (ServiceDomain::shared);
    m_pitchRatios.setConstant (1.0f);
    m_formantRatios.setConstant (1.0f);

    PitchShifterWsola::Inputs wsola;
    wsola.band = ports.band;
    wsola.pitchRatios = &m_pitchRatios;
    wsola.grainSize = &band.grainSizeWsola;
    wsola.transitionMode = &PitchFlexerSettings::transitionMode();
    wsola.transients = &transients;
    m_wsola = std::make_unique<PitchShifterWsola> (this, wsola, sampleRate, maxLookAheadSeconds);

    PitchShifterPsola::Inputs psola;
    psola.band = ports.band;
    psola.pitchRatios = &m_pitchRatios;
    psola.formantRatios = &m_formantRatios;
    psola.linkFormant = &band.linkFormant;
    psola.fillGaps = &band.fillGaps;
    psola.transients = &transients;
    m_psola = std::make_unique<PitchShifterPsola> (this, psola, sampleRate);

    m_cyclic =
        std::make_unique<PitchShifterCyclic> (this, *ports.band, m_pitchRatios, *ports.grainSizeCyclic, sampleRate);

    m_rate = sampleRate >= 1000.0 ? sampleRate : 44100.0;
    m_highPassGain = PitchShifterMath::onePoleGain (10.0, m_rate);

    // The engines are reset before the processor's latency update runs (its listener is registered later).
    m_listeners.push_back (state.mode.createFunctionListener ([this] { modeChanged(); }));
    m_listeners.push_back (band.linkFormant.createFunctionListener (
        [this]
        {
            if (! highPassActive())
                clearHighPass();
        }));
}

PitchFlexerModulation::~PitchFlexerModulation()
{
    m_listeners.clear();
}

float PitchFlexerModulation::laneToRatio (float lane) noexcept
{
    return std::exp2 (4.0f * lane - 2.0f);
}

int PitchFlexerModulation::mode() const noexcept
{
    return m_state.mode.getValueIndex();
}

bool PitchFlexerModulation::highPassActive() const noexcept
{
    return mode() == 2 && m_bandState.linkFormant.getValueIndex() == 0;
}

void PitchFlexerModulation::modeChanged() noexcept
{
    switch (mode())
    {
        // The histories are zeroed over the next blocks: at high rates they are too large for one block.
        case 0:
            m_wsola->restartSpread();
            break;
        case 1:
        case 2:
            m_psola->restartSpread();
            break;
        case 3:
            m_cyclic->restartSpread();
            break;
        default:
            break;
    }
    if (! highPassActive())
        clearHighPass();
}

void PitchFlexerModulation::sampleRateChanged (double sampleRate)
{
    // A clock not yet prepared reports a rate of 1: the sizes of the last real rate stay.
    if (! (sampleRate >= 1000.0))
        return;
    m_rate = sampleRate;
    m_highPassGain = PitchShifterMath::onePoleGain (10.0, sampleRate);
    m_wsola->sampleRateChanged (sampleRate);
    m_psola->sampleRateChanged (sampleRate);
    m_cyclic->sampleRateChanged (sampleRate);
}

void PitchFlexerModulation::setLookAhead (int samples) noexcept
{
    m_wsola->setLookAhead (samples);
    m_psola->setLookAhead (samples);
}

bool PitchFlexerModulation::ignoresOnsets() const noexcept
{
    return mode() == 0 && ! m_pitchLane.isVarying() && m_wsola->playsCleanDelayAt (laneToRatio (m_pitchLane[0]));
}

int PitchFlexerModulation::getMaxLatency() const noexcept
{
    // From the clock's rate, not the engines': the band chain's delays size themselves on a rate change, possibly
    // before the engines hear of it.
    const double rate = m_audioMath != nullptr ? m_audioMath->getSampleRate() : m_rate;
    if (! (rate >= 1000.0))
        return std::max (m_wsola->getMaxLatency(), m_psola->getMaxLatency());
    return std::max (PitchShifterWsola::maxLatencyFor (rate), PitchShifterPsola::maxLatencyFor (rate));
}

int PitchFlexerModulation::getLatency() const noexcept
{
    switch (mode())
    {
        case 0:
            return m_wsola->getLatency();
        case 1:
        case 2:
            return m_psola->getLatency();
        default:
            return 0;
    }
}

int PitchFlexerModulation::getLatencyFor (int mode, int lookAhead) const noexcept
{
    switch (mode)
    {
        case 0:
            return m_wsola->getLatencyFor (lookAhead);
        case 1:
        case 2:
            return m_psola->getLatencyFor (lookAhead);
        default:
            return 0;
    }
}

void PitchFlexerModulation::reset() noexcept
{
    // A reset runs on the audio thread: the engines' histories are zeroed over their next blocks.
    m_wsola->restartSpread();
    m_psola->restartSpread();
    m_cyclic->restartSpread();
    clearHighPass();
}

void PitchFlexerModulation::startWarm() noexcept
{
    const int current = mode();
    if (current == 0)
        m_wsola->startWarm();
    else
        m_wsola->restartSpread();
    if (current == 3)
        m_cyclic->startWarm();
    else
        m_cyclic->restartSpread();
    m_psola->restartSpread();
    clearHighPass();
}

void PitchFlexerModulation::finishRestart() noexcept
{
    m_wsola->finishRestart();
    m_psola->finishRestart();
    m_cyclic->finishRestart();
}

void PitchFlexerModulation::takeRatiosInFlightFromNextBlock() noexcept
{
    if (mode() == 0)
        m_wsola->takeRatiosFromNextBlock();
}

void PitchFlexerModulation::process (int numSamples) noexcept
{
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    if (n == 0)
        return;

    if (m_listening)
    {
        m_pitchRatios.setConstant (1.0f);
        m_formantRatios.setConstant (1.0f);
        if (mode() == 0)
            m_wsola->listen (n);
        else if (mode() == 3)
            m_cyclic->listen (n);
        return;
    }

    for (auto [lane, ratios] :
         { std::pair{ &m_pitchLane, &m_pitchRatios }, std::pair{ &m_formantLane, &m_formantRatios } })
    {
        if (lane->isVarying())
        {
            for (int i = 0; i < n; ++i)
                (*ratios)[i] = laneToRatio ((*lane)[i]);
            ratios->setVarying (true);
        }
        else
            ratios->setConstant (laneToRatio ((*lane)[0]));
    }

    const int current = mode();
    switch (current)
    {
        case 0:
            m_wsola->process (n);
            break;
        case 1:
        case 2:
        {
            const bool drums = current == 2;
            auto& settings = m_psola->getDetector().settings;
            settings.minimumStrength = drums ? 0.0f : 0.5f;
            settings.peakThreshold = drums ? 0.01f : 0.0f;
            settings.cepstralWeight = 1.0f;
            settings.harmonicWeight = 1.0f;
            m_psola->setTransientHandling (drums);
            m_psola->setFormantBoundGrainRate (! drums);
            m_psola->process (n);
            break;
        }
        case 3:
            m_cyclic->process (n);
            break;
        default:
            return;
    }

    if (highPassActive())
    {
        m_band.expand (n);
        for (int c = 0; c < 2; ++c)
        {
            float* x = m_band.getChannel (c);
            float s = m_highPass[(size_t) c];
            for (int i = 0; i < n; ++i)
            {
                const float v = (x[i] - s) * m_highPassGain;
                const float low = s + v;
                s = low + v;
                x[i] -= low;
            }
            m_highPass[(size_t) c] = s;
        }
    }
}
