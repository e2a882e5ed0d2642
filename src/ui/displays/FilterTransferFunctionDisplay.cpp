#include "ui/displays/FilterTransferFunctionDisplay.h"

#include "engine/SharedObjects.h"
#include "model/FilterFlexerState.h"
#include "ui/modules/SpectrumView.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/StyleWrapper.h"

#include <complex>

namespace FilterTransferFunctionDisplayDetail
{
using Complex = std::complex<float>;

constexpr float displayRate = 44100.0f;
constexpr float lowestCutoff = 20.60172230705437f;
constexpr float twoThirds = 0.6666667f;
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

float FilterTransferFunctionDisplay::levelAt (int k, float t, float r, float w) noexcept
{
    using namespace FilterTransferFunctionDisplayDetail;
    const bool notch = k >= 14 && k <= 17;
    const float q = notch ? 1.0f - std::sqrt (std::max (0.0f, 1.0f - r)) : std::cbrt (r);
    const float a = normalisedCutoff (t);
    const Complex s (0.0f, w);
    const float k1 = std::max (1.0f - q, 1e-6f);
    const float k2 = std::max (1.0f - q / 2.0f, 1e-6f);
    const Complex d1 = s * s + 2.0f * k1 * a * s + a * a;
    const Complex d2 = s * s + 2.0f * k2 * a * s + a * a;

    Complex g;
    switch (k)
    {
        case 0:
        {
            const Complex low = a / (s + a);
            const Complex peak = a * (s + a) / d1;
            g = low + twoThirds * (peak - low);
            break;
        }
        case 3:
        case 4:
            g = (a * a / d1) * (a * a / d2);
            break;
        case 5:
        {
            const Complex low = s / (s + a);
            const Complex peak = s * (s + a) / d1;
            g = low + twoThirds * (peak - low);
            break;
        }
        case 6:
        case 7:
            g = s * s / d1;
            break;
        case 8:
        case 9:
            g = (s * s / d1) * (s * s / d2);
            break;
        case 10:
        case 11:
            g = a * s / d1;
            break;
        case 12:
        case 13:
            g = (a * s / d1) * (a * s / d2);
            break;
        case 14:
        case 15:
        case 16:
        case 17:
        {
            const float kn = std::min (q, 0.999999f);
            const Complex single = (s * s + a * a) / (s * s + 2.0f * kn * a * s + a * a);
            g = k >= 16 ? single * single : single;
            break;
        }
        case 18:
            g = 1.0f + a * s / d1;
            break;
        case 19:
            g = 1.0f + 2.0f * (a * s / d1) * (a * s / d2);
            break;
        default:
            g = a * a / d1;
            break;
    }
    float magnitude = std::hypot (g.real(), g.imag());
    // A notch without width evaluated exactly at its centre divides zero by zero: draw it at the floor.
    if (! std::isfinite (magnitude))
        magnitude = 1e-12f;
    return 6.0f * SpectrumView::fastLog2 (std::max (magnitude, 1e-12f));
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
    auto y = [&] (float frequency)
    { return h / 2.0f - h * levelAt (type, m_lastCutoff, m_lastResonance, frequency) / 60.0f; };

    m_curve.clear();
    m_levels.resize ((size_t) std::max (0, width));
    m_curve.startNewSubPath (-2.0f, h + 2.0f);
    m_curve.lineTo (-2.0f, y (0.001f));
    for (int i = 0; i < width; ++i)
    {
        const float frequency = columnFrequency (i, width);
        m_levels[(size_t) i] = levelAt (type, m_lastCutoff, m_lastResonance, frequency);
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
