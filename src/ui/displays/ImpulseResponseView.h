#pragma once

#include "model/TransferState.h"
#include "ui/kit/ConfigurableElement.h"
#include "ui/kit/TimerSlaves.h"

#include <vector>

struct AtomicPeakValue;
struct OscilloscopeTrace;
class SegmentedImpulseResponseStereo;
class StyleWrapper;

/** The Reverb module's read-out of one band: the impulse response as a mirrored envelope (signed square root of
    its extent per column) and, over it, the live tail: the recent input level per column, newest at the start of
    the response, weighted by the envelope there and scaled by the square root of the Volume lane's peak. Tail parts
    outside the envelope take "OSCILLOSCOPE_CLIPPED". The envelope is rebuilt only after a new response, a resize or
    a style change; the tail is redrawn on every editor tick.

    The tail columns are the trace the audio side writes. The view asks for one column per pixel of its inner width,
    at most the trace's 1,019 (a wider view spreads the columns): it stores the column count first and then raises
    the clear request, and draws no tail until the audio side has cleared it. Message thread. */
class ImpulseResponseView : public ConfigurableElement, public TimerSlave
{
public:
    using ResponseState = TransferState<const SegmentedImpulseResponseStereo>;

    ImpulseResponseView (const ServiceProvider& provider,
                         ResponseState& response,
                         OscilloscopeTrace& tail,
                         AtomicPeakValue& level,
                         const StyleWrapper& style);
    /** With the style sheet's impulse-response style. */
    ImpulseResponseView (const ServiceProvider& provider,
                         ResponseState& response,
                         OscilloscopeTrace& tail,
                         AtomicPeakValue& level);
    ~ImpulseResponseView() override;

    const ConfigurableClass& getConfigurableClass() const override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void styleChanged() override;
    void tick() override;

    /** The envelope's (minimum, maximum) per column of the last rebuild. */
    const std::vector<std::pair<float, float>>& getEnvelope() const noexcept { return m_envelope; }
    const juce::Rectangle<int>& getInnerArea() const noexcept { return m_inner; }
    /** The envelope's outline of the last rebuild, in the view's coordinates. */
    const juce::Path& getEnvelopePath() const noexcept { return m_envelopePath; }
    /** The tail path of the last paint (before the level scaling), empty when no tail was drawn. */
    const juce::Path& getTailPath() const noexcept { return m_tailPath; }
    /** The level scale of the last paint's tail (square root of the Volume peak). */
    float getLastLevelScale() const noexcept { return m_lastLevelScale; }
    bool isRedrawPending() const noexcept { return m_redraw; }

    /** A line drawn over the response's top left in `colour` (what plays in the place of the band's file); empty for
        none. Message thread. */
    void setNote (const juce::String& note, juce::Colour colour);
    const juce::String& getNote() const noexcept { return m_note; }

private:
    void rebuild();
    void paintResponse (juce::Graphics& g);

    ResponseState& m_response;
    OscilloscopeTrace& m_tail;
    AtomicPeakValue& m_level;
    bool m_redraw = true;
    juce::Path m_background;
    juce::Rectangle<int> m_inner;
    juce::Path m_envelopePath;
    juce::Path m_outsidePath;
    juce::Path m_tailPath;
    std::vector<std::pair<float, float>> m_envelope;
    /** The tail's (minimum, maximum) per column, oldest first: room for every column, made with the envelope. */
    std::vector<std::pair<float, float>> m_tailColumns;
    float m_lastLevelScale = 0.0f;
    juce::String m_note;
    juce::Colour m_noteColour;
    std::unique_ptr<StateModel::Broadcaster::Listener> m_listener;
};
