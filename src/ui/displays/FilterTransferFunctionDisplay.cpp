#include "ui/displays/FilterTransferFunctionDisplay.h"

#include "engine/AudioMath.h"
#include "engine/SharedObjects.h"
#include "model/FilterFlexerState.h"
#include "ui/modules/SpectrumView.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/StyleWrapper.h"

namespace FilterTransferFunctionDisplayDetail
{
constexpr float displayRate = 44100.0f;
constexpr float lowestCutoff = 20.60172230705437f;
} // namespace FilterTransferFunctionDisplayDetail

FilterTransferFunctionDisplay::FilterTransferFunctionDisplay (const ServiceProvider& provider,
                                                              FilterFlexerBandState& band,
                                                              FlexerId flexerId,
                                                              Defs::Band bandIndex,
                                                              std::array<AtomicPeakValue, 4>& records)
    : ConfigurableElement (provider)
    , TimerSlave (provider)
    , Control (provider, this)
    , m_band (band)
    , m_records (records)
{
    setStyle (StyleWrapper (&ProductStyles::createFilterTransferFunctionDisplay, { flexerId, bandIndex }));
}

FilterTransferFunctionDisplay::~FilterTransferFunctionDisplay() = default;

const ConfigurableClass& FilterTransferFunctionDisplay::getConfigurableClass() const
{
    return FilterTransferFunctionDisplayAttributes::getEffectiveClass();
}

void FilterTransferFunctionDisplay::tick()
{
    repaint();
}

float FilterTransferFunctionDisplay::columnFrequency (int i, int width) noexcept
{
    return std::exp ((float) i / (float) width * 7.003065f + 2.9957323f) / FilterTransferFunctionDisplayDetail::displayRate;
}

float FilterTransferFunctionDisplay::normalisedCutoff (float t) noexcept
{
    using namespace FilterTransferFunctionDisplayDetail;
    return std::exp2 (10.0f * t) * lowestCutoff / displayRate;
}

float FilterTransferFunctionDisplay::levelAt (
    int k, float t, float r, float w, const FilterEngineResponse::Settings& settings) noexcept
{
    // Above the host's Nyquist frequency the engine has no response of its own: the last column below it stands.
    const double hertz =
        std::min ((double) w * FilterTransferFunctionDisplayDetail::displayRate, 0.4999 * settings.sampleRate);
    const auto magnitude = (float) std::abs (FilterEngineResponse::of (k < 0 || k > 19 ? 1 : k, t, r, hertz, settings));
    return 6.0f * SpectrumView::fastLog2 (std::isfinite (magnitude) ? std::max (magnitude, 1e-12f) : 1e-12f);
}

FilterEngineResponse::Settings FilterTransferFunctionDisplay::engineSettings() const
{
    FilterEngineResponse::Settings settings;
    auto* audioMath = getServiceProvider().findService<AudioMath> (ServiceDomain::shared);
    if (audioMath != nullptr && audioMath->getSampleRate() > 0.0)
        settings.sampleRate = audioMath->getSampleRate();
    // The engine limits the resonance while the host transport stands, whatever the switch says.
    settings.safe = m_band.safeResonance.getValue() || (audioMath != nullptr && ! audioMath->isPlaying());
    settings.curve0 = static_cast<int> (m_band.clippingCurve.getValue()) == 0;
    return settings;
}

void FilterTransferFunctionDisplay::paint (juce::Graphics& g)
{
    const auto& attributes = FilterTransferFunctionDisplayAttributes::get();
    const auto& style = getStyle();
    const int width = getWidth(), height = getHeight();
    const float w = (float) width, h = (float) height;

    auto corners = m_corners;
    if (corners.radius == Corners::halfOfShorterSide)
        corners.radius = std::min (w, h) / 2.0f;
    const auto background = corners.makeOutline ({ 0.0f, 0.0f, w, h });
    if (! background.isEmpty())
    {
        g.setColour (style.getOrFallback (attributes.BACK));
        g.fillPath (background);
    }

    const float cutoffLow = m_records[SharedObjects::cutoffLower].read();
    const float cutoffHigh = m_records[SharedObjects::cutoffUpper].read();
    const float resonanceLow = m_records[SharedObjects::resonanceLower].read();
    const float resonanceHigh = m_records[SharedObjects::resonanceUpper].read();
    m_lastCutoff = (cutoffHigh - cutoffLow) / 2.0f;
    m_lastResonance = (resonanceHigh - resonanceLow) / 2.0f;

    int type = (int) m_band.typeWithoutBypass.getValue();
    if (type < 0 || type > 19)
        type = 1;
    const auto settings = engineSettings();
    auto y = [&] (float frequency)
    { return h / 2.0f - h * levelAt (type, m_lastCutoff, m_lastResonance, frequency, settings) / 60.0f; };

    m_curve.clear();
    m_levels.resize ((size_t) std::max (0, width));
    m_curve.startNewSubPath (-2.0f, h + 2.0f);
    m_curve.lineTo (-2.0f, y (0.001f));
    for (int i = 0; i < width; ++i)
    {
        const float frequency = columnFrequency (i, width);
        m_levels[(size_t) i] = levelAt (type, m_lastCutoff, m_lastResonance, frequency, settings);
        m_curve.lineTo ((float) i, h / 2.0f - h * m_levels[(size_t) i] / 60.0f);
    }
    m_curve.lineTo (w + 2.0f, y (0.4988662f));
    m_curve.lineTo (w + 2.0f, h + 2.0f);
    m_curve.closeSubPath();

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (background);
    g.setColour (style.getOrFallback (attributes.AREA));
    g.fillPath (m_curve);
    g.setColour (style.getOrFallback (attributes.OUTLINE));
    g.strokePath (m_curve, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
