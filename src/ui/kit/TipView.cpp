#include "ui/kit/TipView.h"

#include "tables/SharedConstants.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/TextElement.h"
#include "ui/styles/StyleAttributeCatalogue.h"

namespace TipViewDetail
{
constexpr int defaultScrollDelay = 1500;
} // namespace TipViewDetail

// clang-format off
const JustificationAttribute& TipView::justificationAttribute() { return TipViewAttributes::get().JUSTIFICATION; }
const IntAttribute& TipView::millisecondsPerPixelAttribute() { return TipViewAttributes::get().MILLISECONDS_PER_PIXEL; }
const IntAttribute& TipView::scrollDelayAttribute() { return TipViewAttributes::get().SCROLL_DELAY; }
const IntAttribute& TipView::blendWidthAttribute() { return TipViewAttributes::get().BLEND_WIDTH; }
const ConfigurableClass& TipView::getConfigurableClass() const { return TipViewAttributes::getEffectiveClass(); }
// clang-format on

//==============================================================================
TipViewLayout::TipViewLayout (Clock clock)
    : m_clock (clock ? std::move (clock) : [] { return (juce::int64) juce::Time::getMillisecondCounterHiRes(); })
{
    startTimer (m_millisecondsPerPixel);
}

TipViewLayout::~TipViewLayout()
{
    stopTimer();
}

void TipViewLayout::layOut()
{
    if (m_control == nullptr)
        return;

    const auto& style = m_control->getStyle();
    if (const auto* blend = style.get (TipView::blendWidthAttribute()))
        m_blendWidth = std::max (0, *blend);
    if (const auto* speed = style.get (TipView::millisecondsPerPixelAttribute());
        speed != nullptr && *speed != m_millisecondsPerPixel)
    {
        // A speed below one millisecond per pixel would stall the cycle.
        m_millisecondsPerPixel = std::max (1, *speed);
        startTimer (m_millisecondsPerPixel);
    }

    m_segments.clear();
    m_position = -1;
    const auto size = getPartPreferredSize (PartKeys::TEXT_ELEMENT);
    if (! size.has_value())
        return;

    const auto* justificationValue = style.get (TipView::justificationAttribute());
    const auto j = justificationValue != nullptr ? *justificationValue
                                                 : juce::Justification (SharedConstants::defaultJustification);
    const auto W = m_control->getWidth();
    const auto H = m_control->getHeight();
    const auto w = size->width;
    const auto h = size->height;
    const auto x = j.testFlags (juce::Justification::horizontallyCentred) ? (W - w) / 2
                   : j.testFlags (juce::Justification::right)             ? W - w
                                                                          : 0;
    const auto y = j.testFlags (juce::Justification::verticallyCentred) ? (H - h) / 2
                   : j.testFlags (juce::Justification::bottom)          ? H - h
                                                                        : 0;

    if (W >= w)
    {
        m_textBounds = { x, y, w, h };
        m_offset = m_leftEdge = m_rightInset = 0;
        placeParts();
        return;
    }

    m_textBounds = { 0, y, w, h };
    m_overflow = w - W;
    m_offset = 0;
    m_leftEdge = 0;
    m_rightInset = m_blendWidth;
    placeParts();

    const auto* delayValue = style.get (TipView::scrollDelayAttribute());
    const auto d = delayValue != nullptr ? *delayValue : TipViewDetail::defaultScrollDelay;
    const auto m = m_millisecondsPerPixel;
    const auto bw = m_blendWidth;
    const auto overflow = m_overflow;

    int start = 0;
    auto add = [&] (juce::int64 duration, std::function<std::array<int, 3> (int)> values)
    {
        // A negative duration, or one past the int range, leaves its segment empty.
        if (duration < 0 || (juce::int64) start + duration > std::numeric_limits<int>::max())
            duration = 0;
        m_segments.push_back ({ start, start + (int) duration, std::move (values) });
        start += (int) duration;
    };
    add (d, [bw] (int) { return std::array<int, 3>{ 0, 0, bw }; });
    add ((juce::int64) m * bw, [bw, m] (int t) { return std::array<int, 3>{ 0, t / m + 1, bw }; });
    add ((juce::int64) m * bw, [bw] (int) { return std::array<int, 3>{ 0, bw, bw }; });
    add ((juce::int64) m * overflow, [bw, m] (int t) { return std::array<int, 3>{ -(t / m) - 1, bw, bw }; });
    add ((juce::int64) m * bw, [bw, m, overflow] (int t) { return std::array<int, 3>{ -overflow, bw, bw - t / m }; });
    add (d, [bw, overflow] (int) { return std::array<int, 3>{ -overflow, bw, 0 }; });

    m_cycleLength = start;
    m_segmentIndex = 0;
    m_lastTime = m_clock();
    // A cycle without length cannot run: the text then stands at its start.
    m_position = m_cycleLength > 0 ? 0 : -1;
}

void TipViewLayout::step()
{
    if (m_control == nullptr || m_position < 0 || m_cycleLength <= 0)
        return;

    const auto now = m_clock();
    if (now <= m_lastTime)
        return;
    m_position = (int) (((juce::int64) m_position + now - m_lastTime) % m_cycleLength);
    m_lastTime = now;

    // Every position lies in exactly one non-empty segment: one round over the segments finds it.
    const auto count = (int) m_segments.size();
    for (int tried = 0; tried < count; ++tried)
    {
        const auto& segment = m_segments[(size_t) m_segmentIndex];
        if (segment.start <= m_position && m_position < segment.end)
        {
            const auto values = segment.values (m_position - segment.start);
            if (values[0] != m_offset || values[1] != m_leftEdge || values[2] != m_rightInset)
            {
                m_offset = values[0];
                m_leftEdge = values[1];
                m_rightInset = values[2];
                placeParts();
            }
            return;
        }
        m_segmentIndex = (m_segmentIndex + 1) % count;
    }
}

void TipViewLayout::placeParts()
{
    const auto bw = std::max (0, m_blendWidth);
    const auto W = m_control->getWidth();
    const auto text = m_textBounds.withX (m_position >= 0 ? m_offset : m_textBounds.getX());
    setPartBounds (PartKeys::BACK_ELEMENT, text);
    setPartBounds (PartKeys::TEXT_ELEMENT, text);
    setPartBounds (PartKeys::LEFT_GRADIENT_ELEMENT, { m_leftEdge - bw, text.getY(), bw, text.getHeight() });
    setPartBounds (PartKeys::RIGHT_GRADIENT_ELEMENT, { W - m_rightInset, text.getY(), bw, text.getHeight() });
}

//==============================================================================
TipView::TipView (const ServiceProvider& serviceProvider, TipViewLayout::Clock clock)
    : CompositeControl (serviceProvider, {})
    , EventResponder (serviceProvider, ServiceDomain::editor)
    , m_taskQueue (serviceProvider.getService<TaskQueue> (ServiceDomain::editor))
{
    setLayout (std::make_unique<TipViewLayout> (std::move (clock)));
    if (auto* dispatcher = getDispatcher())
        dispatcher->addResponder (this, EventIds::statusText);
    m_taskQueue->addPreTask (std::unique_ptr<TaskQueue::Task> (this));
    setInterceptsMouseClicks (false, false);
}

TipView::~TipView()
{
    m_taskQueue->removePreTask (this, false);
    detachFromDispatcher();
}

void TipView::respond (const Event& event)
{
    m_pendingText = event.getStringValue();
    ++m_pendingCount;
}

void TipView::run()
{
    if (m_pendingCount <= 0)
        return;
    m_pendingCount = 0;
    if (m_pendingText == m_currentText)
        return;

    m_currentText = m_pendingText;
    const auto shown = m_currentText.replaceCharacters ("\n\r", "  ");
    if (auto* text = dynamic_cast<TextElement*> (findPart (PartKeys::TEXT_ELEMENT)))
    {
        text->setText (shown);
        setVisible (shown.isNotEmpty());
        layOutParts();
    }
}

void TipView::styleChanged()
{
    layOutParts();
}
