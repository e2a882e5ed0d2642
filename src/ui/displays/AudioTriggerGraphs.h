#pragma once

#include "dsp/analysis/AudioTriggerGraphData.h"
#include "ui/kit/ConfigurableElement.h"
#include "ui/kit/TimerSlaves.h"

#include <array>

class AudioTriggerState;

/** A ring of the latest 1,024 trigger graph elements. Message thread. */
class AudioTriggerGraphRing
{
public:
    static constexpr int capacity = 1024;
    static constexpr int mask = capacity - 1;

    /** Appends as the newest, dropping the oldest when full. */
    void push (AudioTriggerGraphData::Element element) noexcept;
    void clear() noexcept { m_count = 0; }
    int size() const noexcept { return m_count; }
    /** Element i counted from the newest (0) backwards. */
    AudioTriggerGraphData::Element newest (int i) const noexcept;
    /** Element i counted from the oldest (0) forwards. */
    AudioTriggerGraphData::Element oldest (int i) const noexcept { return newest (m_count - 1 - i); }

private:
    std::array<AudioTriggerGraphData::Element, capacity> m_elements{};
    int m_head = 0;
    int m_count = 0;
};

/** The scrolling history of the audio trigger panel: one pixel column per stream element (7 ms), the newest at the
    right. Each column shows the input level ("PULSE") and the detected onset: a bar in "ABOVE_TRIGGER" with a
    diamond marker ("TRIGGER_MARK") where a trigger fired, a bar in "BELOW_TRIGGER" where an onset stayed at or
    below the threshold; the threshold is a one-pixel line ("THRESHOLD"). Drains its stream on every editor tick.
    Message thread. */
class AudioTriggerFloatingGraph : public ConfigurableElement, public TimerSlave
{
public:
    AudioTriggerFloatingGraph (const ServiceProvider& serviceProvider, const AudioTriggerGraphData& data);

    const ConfigurableClass& getConfigurableClass() const override;
    void paintOverChildren (juce::Graphics& g) override;
    void tick() override { readStream(); }

    /** Moves every waiting element into the history, then repaints. */
    void readStream();
    void paintElements (juce::Graphics& g);
    void paintThreshold (juce::Graphics& g);

    const AudioTriggerGraphRing& getHistory() const noexcept { return m_history; }
    /** The threshold line's level 0..1 (the panel copies "threshold" into it). */
    float threshold = 1.0f;
    float verticalScale = 1.0f;

private:
    const AudioTriggerGraphData& m_data;
    AudioTriggerGraphRing m_history;
};

/** The zoomed picture of the latest trigger: one column per stream element (0.4 ms), the 50 elements before the
    trigger and the rest after it until the plot is full; it stays frozen until the next trigger, and its frame
    flashes ("FLASH_FRAME") on each one, fading by half at every repaint. Drains its stream when it paints.
    Message thread. */
class AudioTriggerSnapshotGraph : public ConfigurableElement, public TimerSlave
{
public:
    static constexpr int preTriggerColumns = 50;

    AudioTriggerSnapshotGraph (const ServiceProvider& serviceProvider, const AudioTriggerGraphData& data);

    const ConfigurableClass& getConfigurableClass() const override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void tick() override { repaint(); }

    /** Moves every waiting element into the history and, after a trigger, into the snapshot. */
    void readStream();

    const AudioTriggerGraphRing& getSnapshot() const noexcept { return m_snapshot; }
    float getFlashLevel() const noexcept { return m_flash; }
    juce::Rectangle<float> plot{ 0.0f, 5.0f, 216.0f, 86.0f };
    float threshold = 1.0f;
    float verticalScale = 1.0f;

private:
    const AudioTriggerGraphData& m_data;
    AudioTriggerGraphRing m_history;
    AudioTriggerGraphRing m_snapshot;
    bool m_capturing = false;
    float m_flash = 0.0f;
    juce::Path m_frame;
};

/** Draws trigger graph columns: shared by both graphs. */
namespace AudioTriggerGraphPainter
{
/** Fills the level and onset bars of one column at x with bottom `bottom` and height `height`, and adds a diamond
    above a fired onset to `markers`. */
void paintColumn (juce::Graphics& g,
                  const AttributeList& style,
                  bool snapshot,
                  AudioTriggerGraphData::Element element,
                  float x,
                  float top,
                  float height,
                  float scale,
                  juce::Path& markers);
/** The threshold line's y inside an area of the given top and height. */
float thresholdY (float top, float height, float scale, float threshold) noexcept;
} // namespace AudioTriggerGraphPainter
