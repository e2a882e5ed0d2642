#include "modules/liquid/LiquidFlexerModulation.h"

LiquidFlexerModulation::LiquidFlexerModulation (const AudioNode* parent,
                                                StereoPort& audio,
                                                LiquidFlexerBandState& band,
                                                const MonoPort& centerLane,
                                                const MonoPort& stereoOffset,
                                                const MonoPort& feedbackLane)
    : AudioClient (parent, Ports{ &audio })
    , m_band (band)
{
    // The warm model's settings are unused by the phaser and flanger types; the engine is built the same way for
    // every module.
    m_drive.set (0.5f, StateUpdateContext::make (m_drive.getDefaultChangeKind()));
    m_clippingCurve.set (KorgClippingCurve::Soft, StateUpdateContext::make (m_clippingCurve.getDefaultChangeKind()));

    FilterWrapperParameters parameters;
    parameters.cutoff = &centerLane;
    parameters.stereoOffset = &stereoOffset;
    parameters.resonance = &feedbackLane;
    parameters.drive = &m_drive;
    parameters.clippingCurve = &m_clippingCurve;
    parameters.filterType = &m_filterType;
    parameters.audio = &audio;
    m_filter = std::make_unique<FilterWrapper> (this, parameters);
}

LiquidFlexerModulation::~LiquidFlexerModulation()
{
    m_filter.reset();
}

int LiquidFlexerModulation::engineTypeFor (int effect, int mode, int stages) noexcept
{
    const bool validMode = mode == 0 || mode == 1;
    switch (effect)
    {
        case 2:
            return validMode && stages >= 0 && stages <= 3 ? 25 + stages - 4 * mode : 0;
        case 1:
            return validMode ? 29 + mode : 0;
        default:
            return 0;
    }
}

void LiquidFlexerModulation::process (int numSamples) noexcept
{
    const auto type = engineTypeFor (static_cast<int> (m_band.typeWithBypass.getValue()),
                                     static_cast<int> (m_band.mode.getValue()),
                                     static_cast<int> (m_band.phaserStages.getValue()));
    m_filterType.set (static_cast<FilterWrapperType> (type),
                      StateUpdateContext::make (m_filterType.getDefaultChangeKind()));
    m_ports.audio->expand (numSamples);
    m_filter->process (numSamples);
}

void LiquidFlexerModulation::reset() noexcept
{
    m_filter->reset();
}
