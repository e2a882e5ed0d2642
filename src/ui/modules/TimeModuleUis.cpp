#include "ui/modules/ModuleFlexerUis.h"

#include "dsp/LfoLength.h"
#include "engine/AudioMath.h"
#include "engine/SharedObjects.h"
#include "model/PluginState.h"
#include "state/ValueTexts.h"
#include "tables/SharedConstants.h"
#include "ui/displays/OscilloscopeView.h"
#include "ui/kit/Box.h"
#include "ui/kit/EditorServices.h"
#include "ui/kit/MoveControl.h"
#include "ui/kit/Padding.h"
#include "ui/kit/RangeSliderControl.h"
#include "ui/kit/TimerSlaves.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/BarElement.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/menus/FlipControl.h"
#include "ui/kit/menus/MenuBuilder.h"
#include "ui/kit/menus/SelectControl.h"
#include "ui/lookandfeel/UiResources.h"
#include "ui/modules/FlexerTriggerLfoUi.h"
#include "ui/modules/FlexerWaveUi.h"
#include "ui/modules/ModuleControlRow.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/StyleWrapper.h"
#include "ui/styles/WaveGridPainters.h"
#include "ui/texts/Texts.h"
#include "ui/wave/WaveAxisLabels.h"
#include "ui/wave/WaveControl.h"
#include "ui/wave/WaveCurve.h"

namespace TimeModuleUisDetail
{
using S = ProductStyles;

/** The half-span t in seconds of the millisecond ranges ("5ms", "20ms", "40ms": the bottom of the wave delays by 2t);
    0 for the others. */
float millisecondHalfSpan (int delayTimeMax) noexcept
{
    switch (delayTimeMax)
    {
        case 5: return 0.0025f;
        case 6: return 0.01f;
        case 7: return 0.02f;
        default: return 0.0f;
    }
}

/** A millisecond figure as the axis shows it: up to two decimals, trailing zeros dropped. */
juce::String axisMilliseconds (double ms)
{
    auto text = juce::String (ms, 2);
    while (text.containsChar ('.') && (text.endsWithChar ('0') || text.endsWithChar ('.')))
        text = text.dropLastCharacters (1);
    return text;
}

/** The half-span t of a bar range in beats (2, 4, 8, 16 for "1 Bar" to "8 Bars"); 0 for the others. */
double barHalfSpanBeats (int delayTimeMax) noexcept
{
    return delayTimeMax >= 1 && delayTimeMax <= 4 ? 2.0 * (double) (1 << (delayTimeMax - 1)) : 0.0;
}

/** The LFO cycle in seconds at the hertz timing. */
double hertzCycleSeconds (float speed) noexcept
{
    return 1.0 / (0.02 * std::pow (2.0, 18.0 * (double) speed));
}

} // namespace TimeModuleUisDetail

/** The live values of the time-offset read-out, kept current on the editor's tick: the playing phase and the pointer
    speed (the LFO rate in hertz) of the shown section, the Time lane's value and its one-shot-finished flag that the
    processor publishes, and the band output's scope columns. Owned by the Time editor, so that the read-out and the
    wave panel, which are rebuilt apart, always find it. */
struct TimeFlexerUi::OffsetFeed final : private TimerSlave
{
    OffsetFeed (const FlexerUiContext& context, PluginState* pluginState)
        : TimerSlave (*context.serviceProvider)
        , m_context (context)
        , m_pluginState (pluginState)
        , m_audioMath (context.serviceProvider->findService<AudioMath> (ServiceDomain::shared))
    {
        tick();
    }

    void tick() override
    {
        if (m_context.playbackPosition != nullptr)
            phase = *m_context.playbackPosition;
        if (m_context.playbackRate != nullptr)
            speed = std::abs (*m_context.playbackRate);
        if (auto* shared = m_context.sharedObjects)
        {
            offset = shared->timeLaneValue.load (std::memory_order_relaxed);
            hidden = shared->timeOneShotFinished.load (std::memory_order_relaxed);
        }
    }

    /** The band output's columns, copied for the read-out: live while the module is on. */
    const WaveTimeOffset::Trace* readTrace()
    {
        auto* shared = m_context.sharedObjects;
        if (shared == nullptr)
            return nullptr;
        auto& source = shared->traces[1];
        const auto on = m_pluginState == nullptr || m_pluginState->time.on.getValue();
        m_trace.enabled = on && source.m_left != nullptr;
        m_trace.resetPending = source.m_clear.load (std::memory_order_relaxed);
        m_trace.count = 0;
        if (! m_trace.enabled)
            return &m_trace;
        const auto n = source.getNumColumns();
        for (auto& column : m_columns)
            column.resize ((size_t) n);
        const auto* right = source.m_right != nullptr ? source.m_right.get() : source.m_left.get();
        for (size_t k = 0; k < (size_t) n; ++k)
        {
            m_columns[0][k] = source.m_left[k].min.load (std::memory_order_relaxed);
            m_columns[1][k] = source.m_left[k].max.load (std::memory_order_relaxed);
            m_columns[2][k] = right[k].min.load (std::memory_order_relaxed);
            m_columns[3][k] = right[k].max.load (std::memory_order_relaxed);
        }
        m_trace.minima[0] = m_columns[0].data();
        m_trace.maxima[0] = m_columns[1].data();
        m_trace.minima[1] = m_columns[2].data();
        m_trace.maxima[1] = m_columns[3].data();
        m_trace.count = n;
        return &m_trace;
    }

    void connect (WaveTimeOffset& display)
    {
        display.phase = &phase;
        display.offset = &offset;
        display.speed = &speed;
        display.pointersHidden = &hidden;
        display.ratio = ratio;
        display.isPlaying = [audioMath = m_audioMath] { return audioMath != nullptr && audioMath->isPlaying(); };
        display.trace = [this] { return readTrace(); };
    }

    float phase = 0.0f, offset = 1.0f, speed = 0.0f, ratio = -1.0f;
    bool hidden = false;

private:
    FlexerUiContext m_context;
    PluginState* m_pluginState;
    AudioMath* m_audioMath;
    WaveTimeOffset::Trace m_trace;
    std::array<std::vector<float>, 4> m_columns;
};

namespace TimeModuleUisDetail
{
/** The Time wave panel: its value axis, value read-out and hatched time background follow the range, the LFO timing
    and the tempo, and a notice says that the module is bypassed while the host transport is stopped. */
class TimeFlexerWaveUi final : public FlexerWaveUi, private TimerSlave
{
public:
    TimeFlexerWaveUi (TimeFlexerUi& editor, const FlexerUiContext& context, Defs::Band band, const FlexerSectionConfig& row, bool bigWave,
                      const std::function<void()>& toggle)
        : FlexerWaveUi (context, band, row, bigWave, toggle)
        , TimerSlave (*context.serviceProvider)
        , m_editor (editor)
    {
    }

    ~TimeFlexerWaveUi() override { delete m_notice; }

    WaveTimeBackground* getTimeBackground() const noexcept { return m_background; }

    void createUi() override
    {
        FlexerWaveUi::createUi();
        if (m_waveControl != nullptr)
        {
            // Behind the grid and the curve, over the scope.
            m_background = new WaveTimeBackground (getServiceProvider());
            m_background->setStyle (StyleWrapper (&S::createWaveTimeBackground));
            m_background->setInterceptsMouseClicks (false, false);
            m_background->setBounds (juce::BorderSize<int> (insetTop, insetLeft, insetBottom, insetRight).subtractedFrom (m_waveControl->getLocalBounds()));
            m_waveControl->addAndMakeVisible (m_background);
            new Padding (*m_background, insetLeft, insetTop, insetRight, insetBottom);
            m_background->toBack();
            if (m_oscilloscope != nullptr)
                m_oscilloscope->toBack();
            if (auto* buffered = getServiceProvider().findService<BufferedImageHandler> (ServiceDomain::editor))
                buffered->add (*m_background);
        }
        m_notice = new LabelElement (getServiceProvider(), LabelText (texts().kestrelonTimeBypassedWhilePlaybackStopped.value),
                                     StyleWrapper (&S::createTimeWaveLabel, { m_flexerId, m_band }));
        const auto width = 360;
        m_notice->setBounds (getWidth() - 13 - width, getHeight() - 88, width, 27);
        addAndMakeVisible (m_notice);
        tick();
    }

    void registerStateListeners() override
    {
        FlexerWaveUi::registerStateListeners();
        auto* band = m_pluginState->time.getBand (m_band);
        if (band == nullptr || m_lfo == nullptr)
            return;
        m_listeners.push_back (ModuleStateListener::callNow ([this, band] { updateLabels (*band); },
                                                             { &m_lfo->timingMode, &m_lfo->length, &m_lfo->speed, &m_lfo->smoothing, &band->delayTimeMax }));
    }

    void tick() override
    {
        const auto stopped = m_audioMath != nullptr && ! m_audioMath->isPlaying();
        if (m_notice != nullptr && m_notice->isVisible() != stopped)
            m_notice->setVisible (stopped);
    }

    LabelElement* getNotice() const noexcept { return m_notice; }

private:
    void updateLabels (TimeFlexerBandState& band)
    {
        const auto mode = m_lfo->timingMode.getValue();
        const auto length = (int) m_lfo->length.getValue();
        const auto speed = m_lfo->speed.getValue();
        const auto range = band.delayTimeMax.getValueIndex();
        if (m_yLabels != nullptr)
        {
            // Half and the whole LFO length, as the time axis writes them in four divisions.
            const auto times = createTimeLabels (m_flexerId, mode, length, speed, 4);
            m_yLabels->setLabels (TimeFlexerUi::valueAxisTexts (range, times[2], times[4]));
            m_yLabels->repaint();
        }
        // The read-out reads the tempo each time it converts; the ratio keeps the tempo of this computation.
        auto* audioMath = m_audioMath;
        const auto tempo = [audioMath] { return audioMath != nullptr ? audioMath->getTempo() : 120.0; };
        if (m_waveControl != nullptr)
            m_waveControl->setYFormatter ("Time Offset",
                                          [range, mode, length, speed, tempo] (float v)
                                          { return TimeFlexerUi::offsetReadout (range, mode, length, speed, tempo(), v); });
        const auto ratio = TimeFlexerUi::timeRatio (range, mode, length, speed, tempo());
        if (m_background != nullptr)
            m_background->setRatio (ratio);
        m_editor.setTimeRatio (ratio);
    }

    TimeFlexerUi& m_editor;
    LabelElement* m_notice = nullptr;
    WaveTimeBackground* m_background = nullptr;
};

/** The Oscilloscope wave panel: the scope's controls row beside the LFO panel (display gain, channel view, "Show
    SC", "Freeze"), dB value labels that follow the gain and view, and the unfreezing listeners. */
class OscilloscopeFlexerWaveUi final : public FlexerWaveUi
{
public:
    OscilloscopeFlexerWaveUi (const FlexerUiContext& context, Defs::Band band, const FlexerSectionConfig& row, const std::function<void()>& toggle)
        : FlexerWaveUi (context, band, row, true, toggle)
        , m_factory (*context.serviceProvider, context.flexerId, Defs::Band::mid, this)
    {
        const auto setup = m_pluginState->audioTriggering.setupIsVisible.getValue();
        m_minimumDistance = setup ? 0.1f : 0.08f;
        m_topOffset = setup ? 122 : 0;
    }

    void createOneShotSlider() override {}
    void createWaveButtons() override {}
    void createZoomButton() override {}

    void createLfoPanel() override
    {
        // The compact LFO panel at the bottom-left corner, the scope's controls row to its right.
        m_lfoPanel = new FlexerTriggerLfoUi (getServiceProvider(), m_row, m_band, false);
        m_lfoPanel->place (*this, TopLeft (24, getHeight() - 38));
        auto& scope = m_pluginState->oscilloscope;
        const auto all = rowCorners (true, true, true, true);
        const auto top = m_lfoPanel->getY();
        auto x = m_lfoPanel->getRight() + 104;
        auto* gain = m_factory.addIconSlider ({ x, top, 90, 31 }, all, scope.gain, UiResources::find ("icon_magnify_glass.1a.svg"),
                                              texts().kestrelonOscilloscopeGain.value);
        m_factory.attachParameter (*gain, &scope.gain, TopLeft (2, 2));
        x += 90 + 20;
        const char* names[] = { "Left", "Both", "Split", "Right" };
        constexpr Corners::Target corners[] = {
            Corners::Target::left, Corners::Target::none, Corners::Target::none, Corners::Target::right
        };
        for (int value = 0; value < 4; ++value)
        {
            auto* button = m_factory.createIconSelector (*this, BoundsPlacement ({ x, top, 54, 31 }), ValueAdapterCarrier (scope.viewMode), value, names[value],
                                                         texts().kestrelonOscilloscopeShowViewMode.value, true);
            button->setSize (54, 31);
            // The four buttons form one group: only its outer corners are rounded.
            if (auto* back = button->findPart (PartKeys::BACK))
                back->setStyle (StyleWrapper (&S::createScopeSelectorBack, { corners[value] }));
            if (auto* front = button->findPart (PartKeys::FRONT))
                front->setStyle (StyleWrapper (&S::createScopeSelectorLabel, { m_flexerId, m_band }));
            x += 54;
        }
        x += 20;
        m_factory.createFlipButton ({ x, top, 88, 31 }, all, 0, scope.showSidechain, false, "Show SC", texts().kestrelonVolumeShowSidechain.value);
        x += 88 + 20;
        m_factory.createFlipButton ({ x, top, 74, 31 }, all, 0, scope.frozen, false, "Freeze", texts().kestrelonOscilloscopeFreeze.value);
    }

    void createUi() override
    {
        FlexerWaveUi::createUi();
        // The scope takes the panel down to the controls row (below the trigger set-up when that is open).
        if (m_waveArea != nullptr)
        {
            const auto area = m_waveArea->getBounds();
            m_waveArea->setBounds (area.getX() - 30, area.getY() + m_topOffset, area.getWidth() + 18, std::max (0, area.getHeight() - m_topOffset + 52));
            if (m_waveControl != nullptr)
                m_waveControl->setBounds (m_waveArea->getLocalBounds());
            if (m_xLabels != nullptr)
                m_xLabels->setBounds (0, 4, m_waveArea->getWidth(), 10);
        }
        if (m_waveStack != nullptr)
            m_waveStack->setVisible (false);
        if (m_xLabels != nullptr)
            m_xLabels->setStyle (StyleWrapper (&S::createDisplayWaveXLabels));
        if (m_yLabels != nullptr)
        {
            m_yLabels->setStyle (StyleWrapper (&S::createDisplayWaveYLabels));
            const auto width = m_waveArea != nullptr ? FlexerWaveUi::insetLeft + m_waveArea->getX() - 7 : m_yLabels->getWidth();
            m_yLabels->setBounds (0, m_topOffset, std::max (0, width - 27 + 30), std::max (0, getHeight() - m_topOffset - 39));
        }
        // The scope replaces the drawn wave: band output (with clipping) and sidechain; no band input, no detector.
        if (m_waveControl != nullptr)
        {
            m_waveControl->getCurve().setVisible (false);
            // The clicks go through to the panel; the control stays enabled.
            m_waveControl->setInterceptsMouseClicks (false, false);
        }
        if (m_oscilloscope != nullptr && m_oscilloscope->getNumLayers() >= 4)
        {
            const auto& layer = LayerAttributes::get();
            m_oscilloscope->getLayer (0).m_visible = false;
            m_oscilloscope->getLayer (3).m_visible = false;
            m_oscilloscope->getLayer (1).getSelectedList().set (layer.DRAW_CLIPPING, true);
            m_oscilloscope->getLayer (1).getSelectedList().set (layer.DRAW_LINE_WHEN_CLEAR, true);
            m_oscilloscope->getLayer (2).getSelectedList().set (layer.DRAW_LINE_WHEN_CLEAR, true);
            colourLayers (*m_oscilloscope);
        }
        if (m_waveControl != nullptr)
            m_waveControl->getGridComponent().setPaintFunction ([this] (WaveGrid* grid, juce::Graphics& g) { paintGrid (*grid, g); });
    }

    void registerStateListeners() override
    {
        FlexerWaveUi::registerStateListeners();
        auto& scope = m_pluginState->oscilloscope;
        m_listeners.push_back (ModuleStateListener::callNow ([this, &scope] { updateLabels (scope); }, { &scope.viewMode, &scope.gain }));
        if (auto* view = m_oscilloscope)
        {
            m_listeners.push_back (ModuleStateListener::callNow (
                [view, &scope]
                {
                    const auto m = scope.viewMode.getValueIndex();
                    view->setDrawLeftChannel (m != 3);
                    view->setDrawRightChannel (m != 0);
                    view->setViewMode (m == 1 ? 1 : 0);
                    const auto h = (float) view->getHeight();
                    const auto b = 0.25f * h - 2.0f;
                    view->m_leftCentre = b;
                    view->m_rightCentre = h - b - 1.0f;
                    view->m_laneScale = b;
                    view->m_gain = std::pow (2.0f, (48.0f * scope.gain.getValue() - 12.0f) / 6.0f);
                    view->m_frozen = scope.frozen.getValue();
                    if (view->getNumLayers() > 3)
                    {
                        view->getLayer (2).m_visible = scope.showSidechain.getValue();
                        view->getLayer (3).m_visible = false;
                    }
                    view->repaint();
                },
                // "showFilteredSidechain" too: the generic panel's listener on it shows the detector's input
                // (layer 3), which the scope never shows.
                { &scope.viewMode,
                  &scope.gain,
                  &scope.frozen,
                  &scope.showSidechain,
                  &m_pluginState->showFilteredSidechain }));
        }

        // Any change of the sweep's timing or of the band split unfreezes the display, and so does opening it.
        auto unfreeze = [&scope]
        {
            if (scope.frozen.getValue())
                scope.frozen.set (false, StateUpdateContext::make (scope.frozen.getDefaultChangeKind()));
        };
        auto& split = scope.split;
        std::vector<StateModel*> models{ &split.selectedBand, &split.soloSelectedBand, &split.lowFrequencyParameter, &split.lowSlope,
                                         &split.highFrequencyParameter, &split.highSlope };
        for (int b = 0; b < 3; ++b)
            if (auto* band = scope.getBand (static_cast<Defs::Band> (b)))
            {
                auto& lfo = band->oscilloscope.lfo;
                for (StateModel* model : std::initializer_list<StateModel*>{ &lfo.length, &lfo.speed, &lfo.pitchOffset, &lfo.timingMode,
                                                                             &lfo.triggerMode, &lfo.triggerSource })
                    models.push_back (model);
            }
        for (auto* model : models)
            m_listeners.push_back (ModuleStateListener::callNow (unfreeze, { model }));
    }

private:
    /** The scope's own colours from the product palette, in place of the module colours the generic panel gave its
        layers: the band output in the palette's main trace colours (frozen and clipping included), the sidechain in
        its second trace colours. */
    void colourLayers (OscilloscopeView& view) const
    {
        const auto* styles =
            dynamic_cast<const ProductStyles*> (getServiceProvider().findService<StylesBase> (ServiceDomain::editor));
        if (styles == nullptr)
            return;
        const auto& palette = styles->getColours();
        const auto& layer = LayerAttributes::get();
        auto& output = view.getLayer (1).getSelectedList();
        setLayerColourAttribute (output, layer.COLOUR, palette.layerColour);
        setLayerColourAttribute (output, layer.FROZEN_COLOUR, palette.layerFrozenColour);
        setColourAttribute (output, layer.CLIPPING_COLOUR, palette.clippingColour);
        auto& sidechain = view.getLayer (2).getSelectedList();
        setLayerColourAttribute (sidechain, layer.COLOUR, palette.secondLayerColour);
        setLayerColourAttribute (sidechain, layer.FROZEN_COLOUR, palette.secondLayerFrozenColour);
        view.layerAttributesChanged (1);
        view.layerAttributesChanged (2);
    }

    float scopeHeight() const
    {
        if (m_oscilloscope != nullptr)
            return (float) std::max (1, m_oscilloscope->getHeight());
        return (float) std::max (1, m_yLabels != nullptr ? m_yLabels->getHeight() : 1);
    }

    void updateLabels (OscilloscopeFlexerState& scope)
    {
        const auto gainDb = 48.0f * scope.gain.getValue() - 12.0f;
        m_split = scope.viewMode.getValueIndex() == 2;
        auto labels = OscilloscopeFlexerUi::makeLabels (gainDb, m_split, m_minimumDistance);
        // Positions -1 .. 1 within a display area, mapped onto the scope's height: one area over the whole height,
        // or an upper and a lower one.
        m_areas = OscilloscopeFlexerUi::Areas (scopeHeight());
        m_labelPositions = std::move (labels.positions);
        m_linePositions = std::move (labels.lines);
        m_frameLines = m_areas.frameLines (m_linePositions, m_split);
        if (m_yLabels != nullptr)
        {
            m_yLabels->position = [this] (int i) { return m_areas.map (m_labelPositions, i, m_split); };
            m_yLabels->setLabels (labels.texts);
            m_yLabels->repaint();
        }
        if (m_waveControl != nullptr)
            m_waveControl->getGridComponent().repaint();
    }

    /** The scope's own grid: in each display area a vertical line at every quarter and a fainter one at every
        sixteenth of the width, a horizontal line under each value label and the display areas' frame lines. */
    void paintGrid (WaveGrid& grid, juce::Graphics& g) const
    {
        const auto& a = WaveGridAttributes::get();
        const auto& style = grid.getStyle();
        const auto colour = [&style] (const ColourAttribute& attribute)
        { return WaveGridPainters::lineColour (style, attribute); };
        const auto& margins = grid.margins;
        const auto h = scopeHeight();
        const auto left = margins.getLeft();
        const auto inner = grid.getWidth() - margins.getLeft() - margins.getRight();
        std::vector<std::pair<float, float>> areas;
        if (m_split)
        {
            areas.push_back ({ m_areas.upperCentre - m_areas.halfScale, m_areas.upperCentre + m_areas.halfScale });
            areas.push_back ({ m_areas.lowerCentre - m_areas.halfScale, m_areas.lowerCentre + m_areas.halfScale });
        }
        else
        {
            areas.push_back ({ m_areas.centre - m_areas.scale, m_areas.centre + m_areas.scale });
        }
        const auto verticals = [&] (int count, int top, int bottom)
        {
            for (int i = 0; i <= count; ++i)
                g.fillRect (left + (int) ((float) inner * (float) i / (float) count), top, 1, bottom - top);
        };
        for (const auto& [from, to] : areas)
        {
            const auto top = (int) (from * h);
            const auto bottom = (int) (to * h);
            if (bottom <= top || inner <= 0)
                continue;
            g.setColour (colour (a.MEDIUM));
            verticals (16, top, bottom);
            g.setColour (colour (a.WIDE_VERTICAL));
            verticals (4, top, bottom);
        }
        const auto rows = grid.getHeight() - margins.getTop() - margins.getBottom() - 1;
        const auto width = std::max (0, inner + 1);
        const auto row = [&] (float mapped) { g.fillRect (left, margins.getTop() + (int) (mapped * (float) rows), width, 1); };
        g.setColour (colour (a.WIDE_HORIZONTAL));
        for (int i = 0; i < (int) m_linePositions.size(); ++i)
            row (m_areas.map (m_linePositions, i, m_split));
        for (const auto frame : m_frameLines)
            row (frame);
    }

    FlexerControlFactory m_factory;
    int m_topOffset = 0;
    float m_minimumDistance = 0.08f;
    bool m_split = false;
    OscilloscopeFlexerUi::Areas m_areas{ 1.0f };
    std::vector<float> m_labelPositions, m_linePositions, m_frameLines;
};

/** The Limiter's wave panel: no drawn wave, wave buttons or LFO panel; the scope in dynamics mode over the panel and
    the large "Thres" slider on the band's threshold in the 58 columns at its right. */
class LimitFlexerWaveUi final : public FlexerWaveUi
{
public:
    static constexpr int sliderWidth = 58;

    LimitFlexerWaveUi (const FlexerUiContext& context, Defs::Band band, const FlexerSectionConfig& row, bool bigWave, const std::function<void()>& toggle)
        : FlexerWaveUi (context, band, row, bigWave, toggle)
        , m_factory (*context.serviceProvider, LimiterFlexerId, band, this)
    {
    }

    void createWaveButtons() override {}
    void createLfoPanel() override {}

    void createUi() override
    {
        FlexerWaveUi::createUi();
        auto* band = m_pluginState->limiter.getBand (m_band);
        if (m_waveArea == nullptr || band == nullptr)
            return;
        // The threshold slider takes the 58 columns at the right of the wave area.
        const auto area = m_waveArea->getBounds();
        const auto w = std::max (0, area.getWidth() + 12);
        const auto s = std::min (w, sliderWidth);
        layoutLevelDisplay (w - s);
        const auto h = m_waveArea->getHeight();

        // Two peak values shared by every Limiter panel: nothing writes them yet.
        static AtomicPeakValue peaks[2];
        auto* slider = m_factory.createLargeEnvSlider ("Thres",
                                                       ValueAdapterCarrier (band->threshold),
                                                       MeterElement::verticalWithAbove (0.0f, 1.0f),
                                                       peaks[0],
                                                       &peaks[1],
                                                       StyleWrapper (&S::createEnvFollowerMeter, { LimiterFlexerId, m_band, true, true }),
                                                       StyleWrapper (&S::createEnvFollowerMeter, { LimiterFlexerId, m_band, true, false }),
                                                       false,
                                                       true);
        slider->setTip ({});
        slider->place (*this, BoundsPlacement ({ area.getX() - 12 + w - s, area.getY(), std::min (s, sliderWidth), h }));
        m_threshold = slider;
    }

    MoveControl* getThresholdSlider() const noexcept { return m_threshold; }

private:
    FlexerControlFactory m_factory;
    MoveControl* m_threshold = nullptr;
};

/** The name of the wave panel's centre-time label. */
class DelayCentreLabel final : public LabelElement
{
public:
    using LabelElement::LabelElement;
};
} // namespace TimeModuleUisDetail

//==============================================================================
juce::StringArray TimeFlexerUi::valueAxisTexts (int delayTimeMax, const juce::String& lfoHalf, const juce::String& lfoFull)
{
    using namespace TimeModuleUisDetail;
    switch (delayTimeMax)
    {
        case 0:
        {
            if (lfoHalf.isEmpty() && lfoFull.isEmpty())
                return { "0" };
            auto shorten = [] (const juce::String& text)
            { return text.isEmpty() ? juce::String ("-") : "-" + text.replace ("Bars", "B").replace ("Bar", "B").replace ("ms", "").trim(); };
            return { "0", shorten (lfoHalf), shorten (lfoFull) };
        }
        case 1: return { "0", "-2/4", "-4/4" };
        case 2: return { "0", "-4/4", "-8/4" };
        case 3: return { "0", "-2 B", "-4 B" };
        case 5:
        case 6:
        case 7:
        {
            // The processing delays by up to 2t at the bottom of the wave; the axis says so.
            const auto t = (double) millisecondHalfSpan (delayTimeMax) * 1000.0;
            return { "0\n[ms]", "-" + axisMilliseconds (t), "-" + axisMilliseconds (2.0 * t) };
        }
        default: return { "0", "-4 B", "-8 B" };
    }
}

juce::String TimeFlexerUi::millisecondReadout (int delayTimeMax, float v)
{
    const auto t = TimeModuleUisDetail::millisecondHalfSpan (delayTimeMax);
    return juce::String ((double) (v - 1.0f) * 2.0 * (double) t * 1000.0, 3) + "ms";
}

void TimeFlexerUi::createControls (Box&, FlexerControlFactory& factory, AttachLayout& layout, StateListenerList&)
{
    auto* band = m_pluginState->time.getBand (factory.getBand());
    if (band == nullptr)
        return;
    ModuleControlRow row (layout);
    const auto all = rowCorners (true, true, true, true);
    auto* range = factory.addMenu (row.beside (150, 46), all, band->delayTimeMax, "Time Range", texts().kestrelonTimeMaxDelayTime.value);
    {
        auto& values = band->delayTimeMax;
        MenuBuilder builder (getServiceProvider(), {});
        builder.addSectionHeader ("LINKED").addTextBlock ("(Best for general use)").addItem (values.getTextForIndex (0), 1);
        builder.addSectionHeader ("BEAT");
        for (int value = 1; value <= 4; ++value)
            builder.addItem (values.getTextForIndex (value), value + 1);
        builder.addSectionHeader ("FINE").addTextBlock ("(For tape/vinyl wow & flutter)");
        for (int value = 5; value <= 7; ++value)
            builder.addItem (values.getTextForIndex (value), value + 1);
        range->setMenu (builder.takeMenu());
    }
    auto* step = factory.addMenu (row.besideGap (125, 46), all, band->stepMode, "Step Mode", texts().kestrelonTimeStepMode.value);
    {
        MenuBuilder builder (getServiceProvider(), {});
        builder.addValueItems (band->stepMode);
        step->setMenu (builder.takeMenu());
    }

    // The time-offset read-out under the two menus.
    auto* offset = new WaveTimeOffset (getServiceProvider());
    offset->setStyle (StyleWrapper (&ProductStyles::createWaveTimeOffset));
    offset->setTip (texts().kestrelonTimeOffsetView.value);
    if (m_feed != nullptr)
        m_feed->connect (*offset);
    if (auto* parent = factory.getParent())
    {
        const auto top = range->getBottom() + row.gapY();
        offset->setBounds (range->getX(), top, 150 + 125 + row.gapY(), 46);
        parent->addAndMakeVisible (offset);
    }
    if (auto* buffered = getServiceProvider().findService<BufferedImageHandler> (ServiceDomain::editor))
        buffered->add (*offset);
    m_timeOffset = offset;
}

TimeFlexerUi::TimeFlexerUi (const FlexerUiContext& context)
    : FlexerUiBandSplitted (context)
    , m_feed (std::make_unique<OffsetFeed> (context, m_pluginState))
{
}

TimeFlexerUi::~TimeFlexerUi()
{
    m_timeOffset = nullptr;
}

void TimeFlexerUi::removeControlsUi()
{
    // The box deletes the read-out.
    m_timeOffset = nullptr;
    FlexerUiBandSplitted::removeControlsUi();
}

void TimeFlexerUi::setTimeRatio (float ratio)
{
    if (m_feed != nullptr)
        m_feed->ratio = ratio;
    if (m_timeOffset != nullptr && m_timeOffset->ratio != ratio)
    {
        m_timeOffset->ratio = ratio;
        m_timeOffset->repaint();
    }
}

float TimeFlexerUi::timeRatio (int delayTimeMax, LfoTimingMode timing, int lengthValue, float speed, double tempo)
{
    using namespace TimeModuleUisDetail;
    if (timing != LfoTimingMode::Beat && timing != LfoTimingMode::Hz)
        return -1.0f;
    if (delayTimeMax == 0)
        return 1.0f;
    // The cycle and the span the bottom of the wave reaches (twice the half-span), both in seconds.
    const auto beatSeconds = 60.0 / std::max (1.0, tempo);
    const auto cycle = timing == LfoTimingMode::Beat ? getLfoLength (lengthValue).quarterNotes() * beatSeconds : hertzCycleSeconds (speed);
    const auto span = delayTimeMax <= 4 ? 2.0 * barHalfSpanBeats (delayTimeMax) * beatSeconds : 2.0 * (double) millisecondHalfSpan (delayTimeMax);
    if (! (span > 0.0) || ! std::isfinite (cycle))
        return -1.0f;
    return (float) (cycle / span);
}

juce::String TimeFlexerUi::offsetReadout (int delayTimeMax, LfoTimingMode timing, int lengthValue, float speed, double tempo, float v)
{
    using namespace TimeModuleUisDetail;
    const auto back = 1.0f - v;
    const auto sign = v >= 1.0f ? juce::String() : juce::String ("-");
    if (delayTimeMax >= 1 && delayTimeMax <= 4)
        return sign + FlexerWaveUi::gridText ({ 1 << (delayTimeMax - 1), 1 }, tempo, back);
    if (delayTimeMax >= 5)
        return millisecondReadout (delayTimeMax, v);
    if (timing == LfoTimingMode::Beat)
        return sign + FlexerWaveUi::gridText (getLfoLength (lengthValue), tempo, back);
    if (timing == LfoTimingMode::Hz)
        return sign + timeToText ((float) ((double) back * hertzCycleSeconds (speed)));
    return juce::String ((double) (v - 1.0f), 3);
}

FlexerWaveUi* TimeFlexerUi::createWaveUi (StateListenerList&, const std::function<void()>& toggleBigWave)
{
    return new TimeModuleUisDetail::TimeFlexerWaveUi (*this, m_context, m_controlBand, *m_selectedSectionConfig, m_bigWave, toggleBigWave);
}

//==============================================================================
juce::String DelayFlexerUi::centreTimeLabel (int value)
{
    static const char* names[] = { "1/128", "1/64", "1/32", "1/16t", "1/16", "1/8t", "1/8", "1/8d", "1/4t", "1/4",
                                   "5/16",  "1/4d", "1/2t", "1/2",   "4/4t", "4/4", "6/4", "8/4t", "8/4", "16/4" };
    return juce::isPositiveAndBelow (value, 20) ? juce::String (names[value]) : juce::String();
}

void DelayFlexerUi::createControls (Box&, FlexerControlFactory& factory, AttachLayout& layout, StateListenerList&)
{
    auto* band = m_pluginState->delay.getBand (factory.getBand());
    if (band == nullptr)
        return;
    ModuleControlRow row (layout);
    const auto all = rowCorners (true, true, true, true);

    auto* centre = factory.addMenu (row.beside (125, 46), all, band->delayTimeCenter, "Time Center", {});
    {
        static const std::vector<std::vector<int>> groups{ { 0, 1, 2 }, { 3, 4 }, { 5, 6, 7 }, { 8, 9, 10, 11 }, { 12, 13 }, { 14, 15, 16 }, { 17, 18 }, { 19 } };
        MenuBuilder builder (getServiceProvider(), {});
        juce::PopupMenu menu;
        for (size_t g = 0; g < groups.size(); ++g)
        {
            if (g > 0)
                builder.addSpacer (4);
            for (const auto value : groups[g])
                builder.addItem (band->delayTimeCenter.getTextForIndex (value), value + 1);
        }
        centre->setMenu (builder.takeMenu());
    }
    auto anchor = row.last();
    auto* filter = factory.addHorizontalBandSlider (row.below (anchor.getWidth(), anchor.getHeight()), all, {}, band->feedbackHp, "HP", band->feedbackLp, "LP",
                                                    texts().kestrelonDelayFilterSlider.value);
    factory.attachParameter (*filter, &band->feedbackHp, TopLeft (2, 2));
    filter->setLowTip (texts().kestrelonDelayFilterHP.value);
    filter->setHighTip (texts().kestrelonDelayFilterLP.value);

    factory.addHorizontalSlider ({ anchor.getRight() + row.gapX(), anchor.getY(), 74, anchor.getHeight() }, all, 0, band->stereoOffset, true, "Stereo Offset", {});
    factory.createFlipButton (row.below (74, 46), all, 0, band->pingPong, false, "Ping-Pong", {});

    auto time = [] (const WaveStateModel& wave, const BoolState*)
    { return "x" + toStringWithSignificantDigits (3, 2.0f * (SliderWaveConnector::levelOf (wave) + 1.0f) * 0.5f); };
    addSectionSlider (row.column (77).getPosition(), { 77, row.height() }, all, 0, 2, false, time, {}, false);
    addSectionSlider (row.column (77).getPosition(), { 77, row.height() }, all, 0, 0, false, sectionValueText (&percentToText), {}, false);
    addSectionSlider (row.column (77).getPosition(), { 77, row.height() }, all, 0, 1, false, sectionValueText (&percentToText), {}, false);
    factory.addHorizontalSlider (row.besideGap (74, 46), all, 0, band->modulationIntensity, false, "Mod. Depth", {});
    factory.addHorizontalSlider (row.below (74, 46), all, 0, band->feedback, false, "Feedback", {});
}

void DelayFlexerUi::placeWaveUi (StateListenerList& listeners)
{
    FlexerUiBandSplitted::placeWaveUi (listeners);
    auto* band = m_pluginState->delay.getBand (m_controlBand);
    if (m_waveUi == nullptr || band == nullptr)
        return;
    auto* label = new TimeModuleUisDetail::DelayCentreLabel (getServiceProvider(), LabelText(),
                                                             StyleWrapper (&ProductStyles::createControlValue, { m_flexerId, m_controlBand, true }));
    label->setBounds (m_waveUi->getWidth() - 120, 2, 100, 16);
    m_waveUi->addAndMakeVisible (label);
    auto safe = juce::Component::SafePointer<LabelElement> (label);
    listeners.push_back (ModuleStateListener::callNow (
        [safe, band]
        {
            if (safe != nullptr)
            {
                safe->setText (LabelText (centreTimeLabel (band->delayTimeCenter.getValueIndex())));
                safe->repaint();
            }
        },
        { &band->delayTimeCenter }));
}

//==============================================================================
void ShiftFlexerUi::createControls (Box&, FlexerControlFactory& factory, AttachLayout& layout, StateListenerList&)
{
    auto* band = m_pluginState->shift.getBand (factory.getBand());
    if (band == nullptr)
        return;
    ModuleControlRow row (layout);
    const auto all = rowCorners (true, true, true, true);
    const auto leftSide = rowCorners (true, false, false, true);
    const auto none = rowCorners (false, false, false, false);

    auto* stages = factory.addMenu (row.beside (138, 46), all, band->numStages, "Stages", texts().kestrelonShiftStages.value);
    {
        MenuBuilder builder (getServiceProvider(), {});
        builder.addValueItems (band->numStages);
        stages->setMenu (builder.takeMenu());
    }
    auto* range = factory.addMenu ({ 0, row.last().getBottom() + row.gapY(), 138, 46 }, all, band->shiftRange, "Range", texts().kestrelonShiftStages.value);
    {
        MenuBuilder builder (getServiceProvider(), {});
        for (int value = 0; value <= 4; ++value)
            builder.addItem (band->shiftRange.getTextForIndex (value), value + 1);
        builder.addSpacer (4);
        for (int value = 5; value <= 7; ++value)
            builder.addItem (band->shiftRange.getTextForIndex (value), value + 1);
        range->setMenu (builder.takeMenu());
    }
    addSectionSlider (row.column (77).getPosition(), { 77, row.height() }, leftSide, 0, 0, true, sectionValueText (&bipolarPercentToText),
                      texts().kestrelonShiftSectionShift.value, false);
    factory.addHorizontalSlider (row.beside (60, 46), rowCorners (false, true, false, false), 0, band->spread, false, "Spread", texts().kestrelonShiftSpread.value);
    factory.addStyledBox (row.under (60, 10), none);
    factory.createFlipButton (row.under (60, 46), rowCorners (false, false, true, false), 0, band->antiAlias, false, "Anti-alias", texts().kestrelonShiftAntiAlias.value);
    addSectionSlider (row.column (77).getPosition(), { 77, row.height() }, leftSide, 0, 1, false, sectionValueText (&percentToText),
                      texts().kestrelonShiftSectionFeedback.value, false);
    auto* delay = factory.addHorizontalSlider (row.beside (80, 46), rowCorners (false, true, false, false), 0, band->delayTime, false, "Delay", texts().kestrelonShiftDelay.value);
    factory.addStyledBox (row.under (80, 10), none);
    factory.addHorizontalSlider (row.under (80, 46), rowCorners (false, false, true, false), 0, band->delaySpread, true, "Spread", texts().kestrelonShiftDelaySpread.value);
    factory.createFlipButton ({ delay->getRight() + row.gapX(), delay->getY(), 104, 46 }, all, 0, band->syncOnTrigger, false, "Sync on trigger",
                              "Sync the modulator phase when receiving a MIDI- or Audio-trigger.");
}

//==============================================================================
void LimiterFlexerUi::createControls (Box&, FlexerControlFactory& factory, AttachLayout& layout, StateListenerList& listeners)
{
    auto* band = m_pluginState->limiter.getBand (factory.getBand());
    if (band == nullptr)
        return;
    // Knobs keep the row's gap before them (the first too); the button and the menu join the control before them.
    ModuleControlRow row (layout);
    auto knob = [&] (NormalisedFloatState& state, const Corners& corners, const juce::String& caption)
    {
        const auto last = row.last();
        return factory.addVerticalSlider ({ last.getRight() + row.gapX(), last.getY(), 58, row.height() }, corners, 1, state, false, caption, {});
    };
    knob (band->lookahead, rowCorners (true, true, true, true), "Lookahead");
    auto* release = knob (band->release, rowCorners (false, false, false, true), "Release");
    factory.createFlipButton (row.beside (40, 46), rowCorners (false, true, true, false), 1, band->autoRelease, false, "Auto", {});
    auto* attack = knob (band->transientAttack, rowCorners (false, false, false, true), "Trans Atk");
    auto* clip = factory.addMenu (row.beside (107, 46), rowCorners (false, true, true, false), band->transientBoost, "Clip", {});
    {
        MenuBuilder builder (getServiceProvider(), {});
        builder.addValueItems (band->transientBoost);
        clip->setMenu (builder.takeMenu());
    }
    auto alpha = [] (juce::Component& component, bool dimmed)
    {
        const auto value = dimmed ? 0.5f : 1.0f;
        if (component.getAlpha() != value)
            component.setAlpha (value);
    };
    listeners.push_back (ModuleStateListener::callNow ([=] { alpha (*release, band->autoRelease.getValue()); }, { &band->autoRelease }));
    listeners.push_back (ModuleStateListener::callNow ([=] { alpha (*attack, band->transientBoost.getValueIndex() == 0); }, { &band->transientBoost }));
}

FlexerWaveUi* LimiterFlexerUi::createWaveUi (StateListenerList&, const std::function<void()>& toggleBigWave)
{
    return new TimeModuleUisDetail::LimitFlexerWaveUi (m_context, m_controlBand, *m_selectedSectionConfig, m_bigWave, toggleBigWave);
}

//==============================================================================
OscilloscopeFlexerUi::OscilloscopeFlexerUi (const FlexerUiContext& context)
    : FlexerUiBandSplitted (context)
{
    // The scope always shows the big wave view.
    m_bigWave = true;
    if (! m_sizeExpanded)
    {
        m_sizeExpanded = true;
        auto& setup = m_pluginState->audioTriggering.setupIsVisible;
        setup.set (false, StateUpdateContext::make (setup.getDefaultChangeKind()));
        setSize (width, height);
        m_needsUpdate = true;
    }
}

FlexerWaveUi* OscilloscopeFlexerUi::createWaveUi (StateListenerList& listeners, const std::function<void()>& toggleBigWave)
{
    auto& setup = m_pluginState->audioTriggering.setupIsVisible;
    listeners.push_back (setup.createSimpleListener ([this] { markDirty (true, true, true); }));
    return new TimeModuleUisDetail::OscilloscopeFlexerWaveUi (m_context, m_controlBand, *m_selectedSectionConfig, toggleBigWave);
}

OscilloscopeFlexerUi::Labels OscilloscopeFlexerUi::makeLabels (float gainDb, bool split, float minimumDistance)
{
    struct Entry
    {
        int db;
        float position;
        bool minusInfinity;
    };
    static const Entry table[] = { { 0, -1.0f, false },   { -6, -0.5f, false }, { -12, -0.25f, false }, { -18, -0.125f, false }, { 0, 0.0f, true },
                                   { -18, 0.125f, false }, { -12, 0.25f, false }, { -6, 0.5f, false },   { 0, 1.0f, false } };
    Labels labels;
    const auto base = 6 * (int) std::round (gainDb / 6.0f);
    const auto k = std::pow (2.0f, (gainDb - (float) base) / 6.0f);
    auto pass = [&]
    {
        const auto firstPass = labels.texts.isEmpty();
        for (const auto& entry : table)
        {
            const auto d = entry.position * k;
            if (entry.minusInfinity)
            {
                labels.texts.add (SharedConstants::minusInfinityGainText);
                labels.positions.push_back (d);
                labels.lines.push_back (d);
                continue;
            }
            if (std::abs (d) > 1.0f || std::abs (d) < minimumDistance)
                continue;
            labels.texts.add (juce::String (entry.db - base));
            labels.positions.push_back (d);
            labels.lines.push_back (d);
        }
        if (firstPass && ! labels.texts.isEmpty())
            labels.texts.set (0, labels.texts[0] + "\n[dB]");
    };
    pass();
    if (split)
    {
        const auto half = labels.positions.size();
        pass();
        if (half > 0 && labels.positions.size() > half && labels.positions[half] < -0.98f)
        {
            labels.positions[half - 1] = 0.99f;
            labels.positions[half] = -0.98f;
        }
    }
    return labels;
}

OscilloscopeFlexerUi::Areas::Areas (float height)
{
    const auto h = std::max (1.0f, height);
    const auto b = 0.25f * h - 2.0f;
    scale = (0.5f * h - 1.0f) / h;
    upperCentre = b / h;
    lowerCentre = (h - b - 1.0f) / h;
    halfScale = b / h;
}

float OscilloscopeFlexerUi::Areas::map (const std::vector<float>& positions, int i, bool split) const
{
    const auto n = (int) positions.size();
    if (n == 0)
        return centre;
    const auto q = positions[(size_t) (i % n)];
    if (! split)
        return centre + q * scale;
    return halfScale * q + (i < n / 2 ? upperCentre : lowerCentre);
}

std::vector<float> OscilloscopeFlexerUi::Areas::frameLines (const std::vector<float>& lines, bool split) const
{
    if (! lines.empty() && lines.front() == 1.0f)
        return {};
    if (split)
        return { upperCentre - halfScale, upperCentre + halfScale, lowerCentre - halfScale, lowerCentre + halfScale };
    return { centre - scale, centre + scale };
}
