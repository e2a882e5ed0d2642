#include "ui/displays/DriveTransferCurveDisplay.h"

#include "engine/SharedObjects.h"
#include "model/DriveFlexerState.h"
#include "ui/displays/DriveCurves.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/StyleWrapper.h"
#include "ui/texts/Texts.h"

DriveTransferCurveDisplay::DriveTransferCurveDisplay (const ServiceProvider& provider,
                                                      DriveFlexerBandState& band,
                                                      Defs::Band bandIndex,
                                                      std::array<AtomicPeakValue, 4>& meters)
    : ConfigurableElement (provider)
    , TimerSlave (provider)
    , Control (provider, this)
    , m_band (band)
    , m_meters (meters)
{
    setStyle (StyleWrapper (&ProductStyles::createDriveTransferCurveDisplay, { DriveFlexerId, bandIndex }));
    setTip (texts().kestrelonDriveTransferCurve.value);
}

DriveTransferCurveDisplay::~DriveTransferCurveDisplay() = default;

const ConfigurableClass& DriveTransferCurveDisplay::getConfigurableClass() const
{
    return DriveTransferCurveDisplayAttributes::getEffectiveClass();
}

void DriveTransferCurveDisplay::tick()
{
    repaint();
}

float DriveTransferCurveDisplay::inputGainFactor (float inputGain) noexcept
{
    const float x = 2.0f * (inputGain - 0.5f);
    const float db = 12.0f * std::min (0.0f, x) + 36.0f * std::max (0.0f, x);
    return std::exp2 (db * (1.0f / 6.0f));
}

void DriveTransferCurveDisplay::paint (juce::Graphics& g)
{
    const auto& attributes = DriveTransferCurveDisplayAttributes::get();
    const auto& style = getStyle();
    const int w = getWidth(), h = getHeight();
    m_lastCurveCalls = 0;

    g.fillAll (style.getOrFallback (attributes.BACK));
    g.setColour (style.getOrFallback (attributes.AXIS));
    if ((float) w - 5.0f > 5.0f)
        g.fillRect (5.0f, (float) (h / 2), (float) w - 10.0f, 1.0f);
    if ((float) h - 5.0f > 5.0f)
        g.fillRect ((float) (w / 2), 5.0f, 1.0f, (float) h - 10.0f);

    const int driveStyle = (int) m_band.style.getValue();
    if (driveStyle < 0 || driveStyle >= DriveCurves::numStyles)
        return;

    const float grip = m_band.grip.getValue();
    const float accent = m_band.accent.getValue();
    const float push = driveStyle >= 5 ? m_band.push.getValue() : 0.0f;
    const float gain = inputGainFactor (m_band.inputGain.getValue());

    const float driveMin = m_meters[0].read();
    const float driveMax = m_meters[1].read();
    const float inputMin = m_meters[2].read();
    const float inputMax = m_meters[3].read();
    m_driveLow = -driveMin < driveMin ? 0.0f : std::min (1.0f, -driveMin);
    m_driveHigh = driveMax < 0.0f ? 0.0f : std::min (1.0f, driveMax);
    m_inputLow = std::min (m_inputLow, -inputMin);
    m_inputHigh = std::max (m_inputHigh, inputMax);

    const DriveCurves::Span input{ m_inputLow * gain, std::max (m_inputHigh * gain, m_inputLow * gain) };
    const DriveCurves::Span full{ -1.0f, 1.0f };
    const auto bounds = getLocalBounds();
    const auto background = style.getOrFallback (attributes.CURVE_BACKGROUND);
    const auto current = style.getOrFallback (attributes.CURVE_CURRENT_LEVEL);
    auto translucent = [] (juce::Colour colour)
    { return colour.withAlpha ((juce::uint8) std::min (255, juce::roundToInt ((float) colour.getAlpha() * 0.4f))); };
    auto stroke = [&] (juce::Colour colour, DriveCurves::Span span, float width, float drive)
    {
        DriveCurves::strokeDriveCurve (g, bounds, colour, span, width, driveStyle, drive, grip, push, accent);
        ++m_lastCurveCalls;
    };
    auto fill = [&] (juce::Colour colour, DriveCurves::Span span)
    {
        DriveCurves::fillBetweenDriveCurves (g, bounds, translucent (colour), span, driveStyle, m_driveLow, m_driveHigh, grip, push, accent);
        ++m_lastCurveCalls;
    };

    if (m_driveActive && std::abs (m_driveHigh - m_driveLow) > 0.1f)
    {
        fill (background, full);
        stroke (background, full, 1.5f, m_driveLow);
        stroke (background, full, 1.5f, m_driveHigh);
        fill (current, input);
        stroke (current, input, 2.0f, m_driveLow);
        stroke (current, input, 2.0f, m_driveHigh);
    }
    else if (m_driveActive)
    {
        const float mid = (m_driveHigh + m_driveLow) * 0.5f;
        stroke (background, full, 1.5f, mid);
        stroke (current, input, 2.0f, mid);
    }
    else
    {
        DriveCurves::strokeGripCurve (g, bounds, background, full, 1.5f, grip);
        DriveCurves::strokeGripCurve (g, bounds, current, input, 2.0f, grip);
        m_lastCurveCalls += 2;
    }

    for (auto* peak : { &m_inputLow, &m_inputHigh })
        *peak -= std::clamp (*peak, -0.05f, 0.05f);
}
