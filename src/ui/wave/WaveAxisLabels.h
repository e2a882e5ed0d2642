#pragma once

#include "state/StateModel.h"
#include "ui/kit/ConfigurableElement.h"
#include "ui/kit/TimerSlaves.h"
#include "ui/kit/TipClient.h"

#include <functional>
#include <vector>

class WaveControl;
class WaveStateModel;

/** The time labels under the wave, on equal steps from the left to the right border, the end labels kept inside
    the indents. Takes no clicks. Message thread. */
class WaveXLabels : public ConfigurableElement
{
public:
    explicit WaveXLabels (const ServiceProvider& serviceProvider);

    void setLabels (const juce::StringArray& labels);
    const juce::StringArray& getLabels() const noexcept { return m_labels; }
    /** A label's width as laid out in the style's font, plus 2. */
    int labelWidth (const juce::String& label) const;
    /** The box and justification of each label at the current size. */
    std::vector<std::pair<juce::Rectangle<int>, juce::Justification>> layOutLabels();

    void paint (juce::Graphics& g) override;
    void styleChanged() override;
    const ConfigurableClass& getConfigurableClass() const override;

private:
    juce::Font font() const;

    juce::StringArray m_labels;
    int m_firstHalf = -1, m_lastHalf = -1;
};

/** The value labels beside the wave, each at a position given by a position function; a label with line feeds hangs
    down, centres or rises by its index. Takes no clicks. Message thread. */
class WaveYLabels : public ConfigurableElement
{
public:
    explicit WaveYLabels (const ServiceProvider& serviceProvider);

    void setLabels (const juce::StringArray& labels);
    /** The boxes of each label's lines at the current size. */
    std::vector<std::pair<juce::Rectangle<int>, juce::String>> layOutLabels() const;

    void paint (juce::Graphics& g) override;
    void styleChanged() override { repaint(); }
    const ConfigurableClass& getConfigurableClass() const override;

    std::function<float (int)> position;
    juce::StringArray labels;
    int lineHeight = 11, boxExtra = 3;
};

/** A strip under the wave with a dot under every hard corner on the wave's bottom; the dot under the wave control's
    hovered point is highlighted. Follows the wave while visible. Takes no clicks. Message thread. */
class ZeroBreakpointMarkerLine : public ConfigurableElement
{
public:
    ZeroBreakpointMarkerLine (const ServiceProvider& serviceProvider, WaveControl& control, WaveStateModel& wave);
    ~ZeroBreakpointMarkerLine() override;

    void updatePositions();
    const std::vector<int>& getPositions() const noexcept { return m_positions; }
    /** The index of the highlighted dot, or -1. */
    int findHighlighted();

    void paint (juce::Graphics& g) override;
    void visibilityChanged() override;
    const ConfigurableClass& getConfigurableClass() const override;

private:
    WaveControl& m_control;
    WaveStateModel& m_wave;
    std::vector<int> m_positions;
    std::unique_ptr<StateModel::Broadcaster::Listener> m_listener;
};

/** The hatched triangle behind the Time editor's wave, under the line from the top-left corner with slope
    ratio * height / width. Takes no clicks. Message thread. */
class WaveTimeBackground : public ConfigurableElement
{
public:
    explicit WaveTimeBackground (const ServiceProvider& serviceProvider);

    void setRatio (float ratio);
    float getRatio() const noexcept { return m_ratio; }
    void paint (juce::Graphics& g) override;
    const ConfigurableClass& getConfigurableClass() const override;

private:
    float m_ratio = -1.0f;
};

/** The Time editor's read-out of the playing position: the audio trace, the current position and the pointers of
    the delayed read position (with a motion-blur trail at high pointer speeds). Repaints on the editor's tick while its
    trace is live, once more after. Takes the mouse only for its tip (the Time editor sets "kestrelonTimeOffsetView").
    Message thread. */
class WaveTimeOffset : public ConfigurableElement, public TimerSlave, public Control
{
public:
    /** The oscilloscope columns the trace is drawn from: two channels of per-column minima and maxima. */
    struct Trace
    {
        bool enabled = false;
        bool resetPending = false;
        const float* minima[2]{};
        const float* maxima[2]{};
        int count = 0;
    };

    explicit WaveTimeOffset (const ServiceProvider& serviceProvider);
    ~WaveTimeOffset() override;

    void tick() override;
    void paint (juce::Graphics& g) override;
    void drawPointers (juce::Graphics& g, float x, float y, float w, float h) const;
    const ConfigurableClass& getConfigurableClass() const override;

    /** The Time editor's sources. */
    std::function<const Trace*()> trace;
    std::function<bool()> isPlaying;
    const float* phase = nullptr;
    const float* offset = nullptr;
    const float* speed = nullptr;
    const bool* pointersHidden = nullptr;
    float ratio = -1.0f;
    bool isAnimating() const noexcept { return m_animating; }

private:
    void drawTrail (juce::Graphics& g, int iw, int ih);

    std::unique_ptr<juce::Image> m_trail, m_blurred;
    std::unique_ptr<juce::Graphics> m_trailGraphics;
    float m_cachedScale = 1.0f;
    bool m_animating = false;
};
