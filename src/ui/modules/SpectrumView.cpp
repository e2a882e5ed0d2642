#include "ui/modules/SpectrumView.h"

#include "engine/AudioMath.h"
#include "ui/styles/StyleAttributeCatalogue.h"

#include <cstring>

const ConfigurableClass& SpectrumView::getConfigurableClass() const
{
    return SpectrumViewAttributes::getEffectiveClass();
}

float SpectrumView::fastLog2 (float v) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof (bits));
    const std::uint32_t mantissaBits = (bits & 0x7FFFFFu) | 0x3F000000u;
    float m;
    std::memcpy (&m, &mantissaBits, sizeof (m));
    return (float) bits * 1.1920928955078125e-7f - 124.22552f - 1.4980303f * m - 1.72588f / (0.35208872f + m);
}

float SpectrumView::fastPow2 (float p) noexcept
{
    const auto c = std::max (p, -126.0f);
    const auto z = c - std::trunc (c) + (p < 0.0f ? 1.0f : 0.0f);
    const auto bits = (std::uint32_t) ((c + 121.274055f + 27.728024f / (4.8425255f - z) - 1.4901291f * z) * 8388608.0f);
    float result;
    std::memcpy (&result, &bits, sizeof (result));
    return result;
}

SpectrumView::SpectrumView (const ServiceProvider& serviceProvider, Source source, SampleRateSource* rates)
    : ConfigurableElement (serviceProvider)
    , TimerSlave (serviceProvider)
    , m_source (source)
    , m_rates (rates != nullptr ? rates : serviceProvider.findService<AudioMath> (ServiceDomain::shared))
{
    setInterceptsMouseClicks (false, false);
    if (m_rates != nullptr)
        m_rates->followSampleRate (*this);
    updateBins();
}

SpectrumView::~SpectrumView()
{
    if (m_rates != nullptr)
        m_rates->stopFollowing (*this);
}

void SpectrumView::sampleRateChanged (double sampleRate)
{
    m_sampleRate.store (sampleRate);
}

void SpectrumView::resized()
{
    updateBins();
}

void SpectrumView::tick()
{
    repaint();
}

void SpectrumView::updateBins()
{
    const auto width = getWidth();
    const auto rate = m_sampleRate.load();
    m_builtRate = rate;
    m_builtWidth = width;
    m_groups.clear();

    const auto n = m_source.magnitudes != nullptr ? m_source.size : 0;
    const auto half = n / 2;
    m_binLimit = std::clamp (half, 0, n);
    if (n < 4 || rate <= 0.0 || width <= 0)
    {
        m_scale = 0.0;
        return;
    }

    const auto binWidth = rate / n;
    const auto nyquist = rate / 2.0;
    m_scale = (half - 1) / (nyquist - binWidth);

    auto e = (int) std::trunc (m_scale * lowestFrequency);
    auto previousColumn = 0;
    const auto f0Scaled = (float) (lowestFrequency * m_scale);
    for (int i = 0; i < width; ++i)
    {
        const auto f = fastPow2 ((float) octaves * (float) i / (float) width) * f0Scaled;
        const auto l = (int) std::trunc (f);
        if (l > e)
        {
            // Bins at or above Nyquist, and past the array, are never read: such groups stay empty.
            const auto first = std::clamp (e, 0, m_binLimit);
            const auto end = std::clamp (l, 0, m_binLimit);
            m_groups.push_back ({ first, end, i - previousColumn, 0.0f });
            previousColumn = i;
            e = l;
        }
    }
}

void SpectrumView::updateLevels()
{
    for (auto& group : m_groups)
    {
        auto peak = 0.0f;
        for (int bin = group.firstBin; bin < group.endBin; ++bin)
            peak = std::max (peak, m_source.magnitudes[bin]);
        group.level = 6.0f * fastLog2 (std::max (2.0f * peak, 1.0e-12f));
    }
}

float SpectrumView::levelToY (float level, float height) const noexcept
{
    return height - (level + levelRange) / levelRange * height;
}

void SpectrumView::paint (juce::Graphics& g)
{
    if (m_builtRate != m_sampleRate.load() || m_builtWidth != getWidth())
        updateBins();
    updateLevels();

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    m_outline.clear();
    m_columnLevels.clear();
    m_outline.startNewSubPath (-2.0f, h + 2.0f);

    const auto count = (int) m_groups.size();
    const auto levelOf = [this, count] (int index) { return m_groups[(size_t) std::clamp (index, 0, count - 1)].level; };
    const auto f0Scaled = (float) (lowestFrequency * m_scale);
    auto x = 0;
    auto lastY = 0.0f;
    const auto addPoint = [&] (float level)
    {
        const auto y = levelToY (level, h);
        if (m_columnLevels.empty())
            m_outline.lineTo (-2.0f, y);
        m_outline.lineTo ((float) x, y);
        m_columnLevels.push_back (level);
        lastY = y;
        ++x;
    };

    for (int k = 0; k < count; ++k)
    {
        const auto& group = m_groups[(size_t) k];
        if (group.columns < 2)
        {
            addPoint (group.level);
            continue;
        }
        for (int c = 0; c < group.columns; ++c)
        {
            // Bin b's level belongs to its centre frequency b * bin width: the column's fractional bin position
            // interpolates between the group's bin and the next one.
            const auto q = fastPow2 ((float) octaves * (float) x / w) * f0Scaled;
            const auto t = q - std::trunc (q);
            const auto base = k;
            const auto a = levelOf (base - 1);
            const auto b = levelOf (base);
            const auto cc = levelOf (base + 1);
            const auto d = levelOf (base + 2);
            const auto level = ((((d - a) * 0.5f + (b - cc) * 1.5f) * t + (a - 2.5f * b + 2.0f * cc - 0.5f * d)) * t + (cc - a) * 0.5f) * t + b;
            addPoint (level);
        }
    }

    m_outline.lineTo (w + 2.0f, count > 0 ? lastY : 0.0f);
    m_outline.lineTo (w + 2.0f, h + 2.0f);
    m_outline.lineTo (-2.0f, h + 2.0f);
    m_outline.closeSubPath();

    const auto& attributes = SpectrumViewAttributes::get();
    g.setColour (getStyle().getOrFallback (attributes.COLOUR));
    g.fillPath (m_outline);
    g.setColour (getStyle().getOrFallback (attributes.STROKE));
    g.strokePath (m_outline, juce::PathStrokeType (1.0f, juce::PathStrokeType::beveled, juce::PathStrokeType::butt));
}
