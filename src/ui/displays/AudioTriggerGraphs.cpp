#include "ui/displays/AudioTriggerGraphs.h"

#include "ui/styles/StyleAttributeCatalogue.h"

void AudioTriggerGraphRing::push (AudioTriggerGraphData::Element element) noexcept
{
    m_head = (m_head + 1) & mask;
    m_elements[(size_t) m_head] = element;
    m_count = std::min (m_count + 1, capacity);
}

AudioTriggerGraphData::Element AudioTriggerGraphRing::newest (int i) const noexcept
{
    if (i < 0 || i >= m_count)
        return {};
    return m_elements[(size_t) ((m_head - i) & mask)];
}

namespace AudioTriggerGraphPainter
{
void paintColumn (juce::Graphics& g,
                  const AttributeList& style,
                  bool snapshot,
                  AudioTriggerGraphData::Element element,
                  float x,
                  float top,
                  float height,
                  float scale,
                  juce::Path& markers)
{
    const auto& floating = AudioTriggerFloatingGraphAttributes::get();
    const auto& zoomed = AudioTriggerSnapshotGraphAttributes::get();
    const auto bottom = top + height;
    const auto barTop = [&] (float v, bool rounded)
    {
        const auto offset = height - std::abs (v) * scale * height;
        return top + (rounded ? (float) juce::roundToInt (offset) : offset);
    };

    const auto levelTop = barTop (element.level, snapshot);
    if (levelTop < bottom)
    {
        g.setColour (style.getOrFallback (snapshot ? zoomed.PULSE : floating.PULSE));
        g.fillRect (x, levelTop, 1.0f, bottom - levelTop);
    }
    if (element.value == 0.0f)
        return;
    const auto valueTop = barTop (element.value, true);
    const auto fired = element.value > 0.0f;
    if (valueTop < bottom)
    {
        if (fired)
            g.setColour (style.getOrFallback (snapshot ? zoomed.ABOVE_TRIGGER : floating.ABOVE_TRIGGER));
        else
            g.setColour (style.getOrFallback (snapshot ? zoomed.BELOW_TRIGGER : floating.BELOW_TRIGGER));
        g.fillRect (x, valueTop, 1.0f, bottom - valueTop);
    }
    if (fired)
    {
        markers.startNewSubPath (x + 0.5f, valueTop);
        markers.lineTo (x - 2.5f, valueTop - 3.0f);
        markers.lineTo (x + 0.5f, valueTop - 6.0f);
        markers.lineTo (x + 3.5f, valueTop - 3.0f);
        markers.closeSubPath();
    }
}

float thresholdY (float top, float height, float scale, float threshold) noexcept
{
    return top + std::max (0.5f, (float) juce::roundToInt (height - scale * threshold * height) - 0.5f);
}
} // namespace AudioTriggerGraphPainter

AudioTriggerFloatingGraph::AudioTriggerFloatingGraph (const ServiceProvider& serviceProvider,
                                                      const AudioTriggerGraphData& data)
    : ConfigurableElement (serviceProvider)
    , TimerSlave (serviceProvider)
    , m_data (data)
{
    setInterceptsMouseClicks (false, false);
}

const ConfigurableClass& AudioTriggerFloatingGraph::getConfigurableClass() const
{
    return AudioTriggerFloatingGraphAttributes::getEffectiveClass();
}

void AudioTriggerFloatingGraph::readStream()
{
    AudioTriggerGraphData::Element element;
    while (m_data.read (&element, 1) == 1)
        m_history.push (element);
    repaint();
}

void AudioTriggerFloatingGraph::paintOverChildren (juce::Graphics& g)
{
    paintElements (g);
    paintThreshold (g);
}

void AudioTriggerFloatingGraph::paintElements (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    juce::Path markers;
    const auto columns = std::min (m_history.size(), getWidth() + 1);
    for (int i = 0; i < columns; ++i)
        AudioTriggerGraphPainter::paintColumn (g,
                                               getStyle(),
                                               false,
                                               m_history.newest (i),
                                               w - (float) i,
                                               0.0f,
                                               h,
                                               verticalScale,
                                               markers);
    if (! markers.isEmpty())
    {
        g.setColour (getStyle().getOrFallback (AudioTriggerFloatingGraphAttributes::get().TRIGGER_MARK));
        g.fillPath (markers);
    }
}

void AudioTriggerFloatingGraph::paintThreshold (juce::Graphics& g)
{
    const auto y = AudioTriggerGraphPainter::thresholdY (0.0f, (float) getHeight(), verticalScale, threshold);
    g.setColour (getStyle().getOrFallback (AudioTriggerFloatingGraphAttributes::get().THRESHOLD));
    g.drawLine (0.0f, y, (float) getWidth(), y, 1.0f);
}

AudioTriggerSnapshotGraph::AudioTriggerSnapshotGraph (const ServiceProvider& serviceProvider,
                                                      const AudioTriggerGraphData& data)
    : ConfigurableElement (serviceProvider)
    , TimerSlave (serviceProvider)
    , m_data (data)
{
    setInterceptsMouseClicks (false, false);
}

const ConfigurableClass& AudioTriggerSnapshotGraph::getConfigurableClass() const
{
    return AudioTriggerSnapshotGraphAttributes::getEffectiveClass();
}

void AudioTriggerSnapshotGraph::resized()
{
    m_frame.clear();
    m_frame.addRoundedRectangle (getLocalBounds().toFloat(), 3.0f);
}

void AudioTriggerSnapshotGraph::readStream()
{
    AudioTriggerGraphData::Element element;
    while (m_data.read (&element, 1) == 1)
    {
        if (element.value > 0.0f)
        {
            m_snapshot.clear();
            for (int i = preTriggerColumns - 1; i >= 0; --i)
                m_snapshot.push (m_history.newest (i));
            m_capturing = true;
            m_flash = 1.0f;
        }
        m_history.push (element);
        if (m_capturing && (float) m_snapshot.size() < plot.getWidth())
            m_snapshot.push (element);
    }
}

void AudioTriggerSnapshotGraph::paintOverChildren (juce::Graphics& g)
{
    readStream();
    const auto& attributes = AudioTriggerSnapshotGraphAttributes::get();
    juce::Path markers;
    for (int i = 0; i < m_snapshot.size(); ++i)
        AudioTriggerGraphPainter::paintColumn (g,
                                               getStyle(),
                                               true,
                                               m_snapshot.oldest (i),
                                               plot.getX() + (float) i,
                                               plot.getY(),
                                               plot.getHeight(),
                                               verticalScale,
                                               markers);
    if (! markers.isEmpty())
    {
        g.setColour (getStyle().getOrFallback (attributes.TRIGGER_MARK));
        g.fillPath (markers);
    }

    const auto y = AudioTriggerGraphPainter::thresholdY (plot.getY(), plot.getHeight(), verticalScale, threshold);
    g.setColour (getStyle().getOrFallback (attributes.THRESHOLD));
    g.drawLine (plot.getX(), y, plot.getRight(), y, 1.0f);

    if (m_flash > 0.0f)
    {
        const auto colour = getStyle().getOrFallback (attributes.FLASH_FRAME);
        const auto alpha = std::min (255, juce::roundToInt ((float) colour.getAlpha() * m_flash));
        g.setColour (colour.withAlpha ((juce::uint8) alpha));
        g.strokePath (m_frame, juce::PathStrokeType (1.0f));
        g.fillPath (m_frame);
        m_flash *= 0.5f;
        if (m_flash < 1.0f / 512.0f)
            m_flash = 0.0f;
    }
}
