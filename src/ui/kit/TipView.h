#pragma once

#include "core/EventDispatcher.h"
#include "core/TaskQueue.h"
#include "ui/kit/CompositeControl.h"

/** Places the tip strip's parts and scrolls a text wider than the strip back and forth: a pause, the left fade
    coming in, a wait, the scroll at one pixel per `m_millisecondsPerPixel`, the right fade going out, a pause, and
    again from the start. Time comes from a monotonic millisecond clock. Message thread. */
class TipViewLayout : public ControlLayout, private juce::Timer
{
public:
    using Clock = std::function<juce::int64()>;

    /** One step of the cycle: [start, end) in milliseconds of the cycle. */
    struct Segment
    {
        int start;
        int end;
        std::function<std::array<int, 3> (int)> values; // offset, left edge, right inset for t since start
    };

    explicit TipViewLayout (Clock clock = {});
    ~TipViewLayout() override;

    std::optional<ElementSize> getPreferredSize() const override { return {}; }
    void layOut() override;
    /** Advances the scroll to the clock's time (the timer calls it). */
    void step();

    int getPosition() const noexcept { return m_position; }
    int getCycleLength() const noexcept { return m_cycleLength; }
    int getOffset() const noexcept { return m_offset; }
    int getLeftEdge() const noexcept { return m_leftEdge; }
    int getRightInset() const noexcept { return m_rightInset; }
    const std::vector<Segment>& getSegments() const noexcept { return m_segments; }

private:
    void timerCallback() override { step(); }
    void placeParts();

    Clock m_clock;
    int m_blendWidth = 15;
    int m_millisecondsPerPixel = 17;
    int m_overflow = 0;
    std::vector<Segment> m_segments;
    juce::Rectangle<int> m_textBounds;
    int m_offset = 0;
    int m_leftEdge = 0;
    int m_rightInset = 0;
    juce::int64 m_lastTime = 0;
    int m_position = -1;
    int m_cycleLength = 0;
    int m_segmentIndex = 0;
};

/** The main screen's tip strip: shows the latest tip event's text (id 1) on one line, hides itself for an empty
    text, and lets its layout scroll a text that does not fit. Events between two runs of its task collapse to the
    last one. Its text part is a `TextElement` under "TEXT_ELEMENT". Message thread. */
class TipView : public CompositeControl, public EventResponder, public TaskQueue::Task
{
public:
    static const JustificationAttribute& justificationAttribute();
    static const IntAttribute& millisecondsPerPixelAttribute();
    static const IntAttribute& scrollDelayAttribute();
    static const IntAttribute& blendWidthAttribute();

    TipView (const ServiceProvider& serviceProvider, TipViewLayout::Clock clock = {});
    ~TipView() override;

    const ConfigurableClass& getConfigurableClass() const override;
    void respond (const Event& event) override;
    void run() override;
    void styleChanged() override;

    const juce::String& getCurrentText() const noexcept { return m_currentText; }
    TipViewLayout& getTipLayout() const { return *static_cast<TipViewLayout*> (getLayout()); }

private:
    TaskQueue* m_taskQueue;
    juce::String m_currentText;
    int m_pendingCount = 0;
    juce::String m_pendingText;
};
