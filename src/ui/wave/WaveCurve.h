#pragma once

#include "state/StateModel.h"
#include "ui/kit/ConfigurableElement.h"
#include "ui/kit/TimerSlaves.h"
#include "ui/wave/WaveCurveSampler.h"

#include <array>
#include <unordered_map>

class NextWaveYProvider;
class WaveStateModel;

/** One drawn wave as a thick line, sampled once per pixel column from the same spline the audio side renders, with
    a running light that follows the playing phase, repetitions when drawn at another time scale and optional
    continuations into the side margins. Wave changes are gathered and drawn at the next 50 ms tick.
    Takes no clicks. Message thread. */
class WaveCurve : public ConfigurableElement, public TimerSlave, public StateModel::Broadcaster::Listener
{
public:
    WaveCurve (const ServiceProvider& serviceProvider, int waveId, WaveStateModel* wave, const NextWaveYProvider* next);
    ~WaveCurve() override;

    /** Recomputes the outlines (nothing to draw while the content area is empty), repaints, tells the owner. */
    void updatePaths();

    void tick() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    const ConfigurableClass& getConfigurableClass() const override;
    void stateChanged (StateUpdateContext context, StateModel& model) override;

    std::function<void()> pathsChanged;
    juce::BorderSize<int> margins;
    int showBorderContinuation = 1;
    bool bypassed = false;
    float stretch = 1.0f;
    const float* phaseSource = nullptr;
    const float* rateSource = nullptr;

    bool isDirty() const noexcept { return m_dirty; }
    int getWaveId() const noexcept { return m_waveId; }
    /** The wave value drawn at each pixel column of the content area, as of the last path update. */
    const std::vector<float>& getColumnValues() const noexcept { return m_columns; }
    const juce::Path& getCurvePath() const noexcept { return m_curve; }
    const juce::Path& getLeftBorderPath() const noexcept { return m_leftBorder; }
    const juce::Path& getRightBorderPath() const noexcept { return m_rightBorder; }
    float getLightStart() const noexcept { return m_lightStart; }
    float getLightEnd() const noexcept { return m_lightEnd; }

private:
    /** Repaints the columns whose value changed (everything when the layout changed). */
    void repaintChangedColumns (const std::vector<float>& previous);

    int m_waveId;
    WaveStateModel* m_wave;
    const NextWaveYProvider* m_next;
    WaveCurveSampler m_spline;
    bool m_dirty = false;
    float m_repaintedStretch = 1.0f;
    std::array<int, 7> m_repaintedLayout{};
    float m_lightStart = 0.0f, m_lightEnd = 0.0f;
    juce::Path m_curve, m_rightBorder, m_leftBorder;
    std::vector<float> m_columns;
};

class WaveGridUtil;

/** The time and value grid behind the wave, drawn by an exchangeable painter through a cached image. Takes no
    clicks. Message thread. */
class WaveGrid : public ConfigurableElement
{
public:
    using Painter = std::function<void (WaveGrid*, juce::Graphics&)>;

    WaveGrid (const ServiceProvider& serviceProvider, WaveGridUtil& grid);
    ~WaveGrid() override;

    void setPaintFunction (Painter painter);
    void paint (juce::Graphics& g) override;
    const ConfigurableClass& getConfigurableClass() const override;

    /** Lines of every time and value division, quarters, fifths or the note grid; a line family whose colour the
        style leaves out is drawn in its fallback colour. Every grid starts with this drawing
        (`WaveGridPainters::standard`); the level modules' panels switch theirs to `WaveGridPainters::tenDivisions`. */
    void paintStandardGrid (juce::Graphics& g);

    /** What the shared painters read: the margins and the current style. */
    juce::BorderSize<int> getGridInsets() const noexcept { return margins; }
    const AttributeList& getGridStyle() const { return getStyle(); }

    juce::BorderSize<int> margins;
    WaveGridUtil& getGridUtil() const noexcept { return m_grid; }

private:
    void verticalLines (juce::Graphics& g, int count) const;
    void horizontalLines (juce::Graphics& g, int count) const;

    WaveGridUtil& m_grid;
    Painter m_painter;
};

/** Other lanes' waves behind the edited one, rendered into an offscreen image at the physical pixel scale about
    50 ms of work per paint; the last complete image stays on screen until a new one is finished. Takes no clicks.
    Message thread. */
class WaveStack : public BxComponent
{
public:
    explicit WaveStack (const ServiceProvider& serviceProvider);
    ~WaveStack() override;

    void addWave (int waveId, WaveStateModel& wave);
    std::shared_ptr<WaveCurve> createOrGetWaveCurve (int waveId);
    void setWaveStretch (int waveId, float ratio);
    void removeWaveCurve (int waveId);

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The entry's curve (null while the lane is hidden or the entry is missing). */
    WaveCurve* getWaveCurve (int waveId) const;
    /** The entry's stored time ratio (-1 until one is set); 0 for a missing entry. */
    float getWaveStretch (int waveId) const;
    int getNumWaves() const noexcept { return (int) m_order.size(); }

    bool needsRender() const noexcept { return m_needsRender; }
    bool isRendering() const noexcept { return m_workGraphics != nullptr; }
    const juce::Image& getFinishedImage() const noexcept { return m_finished; }
    /** The budget (ms) of curve painting per paint call; tests shorten it. */
    double budgetMillis = 51.0;
    /** The clock the budget is measured with (milliseconds). */
    std::function<double()> clock;

private:
    /** Marks the image for a new render and asks for a paint. */
    void changed();
    struct Entry
    {
        int waveId = 0;
        WaveStateModel* wave = nullptr;
        std::shared_ptr<WaveCurve> curve;
        float stretch = -1.0f;
    };

    std::vector<int> m_order;
    std::unordered_map<int, Entry> m_entries;
    float m_cachedScale = -1.0f;
    juce::Image m_finished, m_work;
    std::unique_ptr<juce::Graphics> m_workGraphics;
    bool m_needsRender = false;
    size_t m_cursor = 0;
    int m_remaining = -1;
    int m_painted = 0;
};
