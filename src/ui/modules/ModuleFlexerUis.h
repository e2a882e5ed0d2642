#pragma once

#include "ui/editor/KestrelonFileMenuAutoUpdater.h"
#include "ui/modules/FlexerUi.h"
#include "ui/styles/AttributeList.h"
#include "ui/styles/ConfigurableAttribute.h"

class DriveFlexerBandState;
class DriveTransferCurveDisplay;
class FileStateModel;
class FlipControl;
class KestrelonFilePathProvider;
class NoiseFlexerBandState;
class Text;
class ValueAdapter;
class WaveStateModel;
class KestrelonContext;
class ThreadedImpulseResponseLoader;
class MoveControl;
class ProductStyles;
class SelectControl;
class VectorScopeView;
class WaveTimeOffset;
enum class LfoTimingMode : std::int32_t;

/** The module editors: each fills the controls row of the frame (`FlexerUiBandSplitted`) with its module's own
    controls for the shown band, built with the control factory and bound to the band's states and host parameters.
    `createFlexerEditor` builds the one of a module. Message thread. */

/** Volume: the level lane, the "Trim" knob and the switch that shows the external sidechain. */
class VolumeFlexerUi : public FlexerUiBandSplitted
{
public:
    using FlexerUiBandSplitted::FlexerUiBandSplitted;
    void createControls (Box& parent, FlexerControlFactory& factory, AttachLayout& layout, StateListenerList& listeners) override;
    /** The wave panel whose scope shows the external sidechain while "showSidechain" is on. */
    FlexerWaveUi* createWaveUi (StateListenerList& listeners, const std::function<void()>& toggleBigWave) override;
};

/** Width: the width lane, the "Gain" knob and the vector scope of the module's output. */
class WidthFlexerUi : public FlexerUiBandSplitted
{
public:
    using FlexerUiBandSplitted::FlexerUiBandSplitted;
    void createControls (Box& parent, FlexerControlFactory& factory, AttachLayout& layout, StateListenerList& listeners) override;
    VectorScopeView* getVectorScope() const noexcept { return m_scope; }

private:
    VectorScopeView* m_scope = nullptr;
};

/** Pan: the pan lane, the pan-law menu, the Haas range, the Pan/Haas mix and the vector scope. */
class PanFlexerUi : public FlexerUiBandSplitted
{
public:
    using FlexerUiBandSplitted::FlexerUiBandSplitted;
    void createControls (Box& parent, FlexerControlFactory& factory, AttachLayout& layout, StateListenerList& listeners) override;
    void removeControlsUi() override;
    VectorScopeView* getVectorScope() const noexcept { return m_scope; }

    /** The mix slider's two shares of a Haas Mix m: the Haas delay's, trunc(100 min(1, 2m)) %, and the level
        panning's, trunc(100 min(1, 2 - 2m)) %. */
    static juce::String haasShareText (float m);
    static juce::String panShareText (float m);

private:
    VectorScopeView* m_scope = nullptr;
};

/** Crush: the bit-depth group (lane, "Push", "Dither"), the resampling group (lane, "Jitter", "Pre\nFilter") and
    "Treble". */
class CrushFlexerUi : public FlexerUiBandSplitted
{
public:
    using FlexerUiBandSplitted::FlexerUiBandSplitted;
    void createControls (Box& parent, FlexerControlFactory& factory, AttachLayout& layout, StateListenerList& listeners) override;
    /** The spectrum sits in a rounded box of the editor's background colour. */
    StyleWrapper createSpectrumPanelStyle() const override;

    /** The "bits" lane's read-out: a number of bits, or "Max" at 1 while the wave is flat and `clipped` is off. */
    static juce::String bitsText (const WaveStateModel& wave, const BoolState* clipped);
};

/** The editors whose file menu a `KestrelonFileMenuAutoUpdater` keeps in step with the content folders. */
class FileMenuFlexerUi : public FlexerUiBandSplitted
{
public:
    explicit FileMenuFlexerUi (const FlexerUiContext& context);
    ~FileMenuFlexerUi() override;
    /** The file menu's keeper goes before the menu it keeps. */
    void removeControlsUi() override;
    KestrelonFileMenuAutoUpdater* getFileMenuUpdater() const noexcept { return m_updater.get(); }

protected:
    /** Why the band's chosen sound does not play (its loader's reason; empty while it plays) and what plays in its
        place ("the built-in hall", "no noise"). */
    struct NotPlaying
    {
        juce::String reason;
        juce::String instead;
    };

    /** Makes the updater of `menu` over `file` of `provider`, replacing (and deleting) the previous one. The tips
        are the catalogue texts `available`/`missing` or, for a file of the user folder, `customAvailable`/
        `customMissing` with its name; a sound that does not play (`notPlaying`, asked again whenever `playedSound`
        changes) says so in the tip with what plays in its place. A menu listing library files not yet downloaded
        carries `missingInfo` in the colour `hint` of the module editor's style (`hintStyle` of the product styles). */
    void makeFileMenuUpdater (SelectControl& menu,
                              FileStateModel& file,
                              KestrelonFilePathProvider& provider,
                              int userLimit,
                              const Text& available,
                              const Text& missing,
                              const Text& customAvailable,
                              const Text& customMissing,
                              const Text& missingInfo,
                              AttributeList (ProductStyles::*hintStyle)() const,
                              const ColourAttribute& hint,
                              std::function<NotPlaying()> notPlaying,
                              StateModel& playedSound);

    /** The tip of a chosen sound that does not play: the catalogue's text of a missing file (`missing`, or
        `customMissing` for a file of the user folder) or, for a sound the library does not hold or that cannot be
        read, the sound's name and why; then what plays in its place. */
    static juce::String cannotPlayText (KestrelonFilePathProvider& provider,
                                        const juce::String& value,
                                        const NotPlaying& notPlaying,
                                        const Text& missing,
                                        const Text& customMissing);

    KestrelonContext* m_kestrelonContext = nullptr;
    std::unique_ptr<KestrelonFileMenuAutoUpdater> m_updater;
    std::unique_ptr<StateListener> m_fileNameListener;
};

/** Noise: the noise menu, the HP/LP range, the volume and pitch lanes, "Trim", "Mono\nNoise" and "Noise\nOnly". */
class NoiseFlexerUi : public FileMenuFlexerUi
{
public:
    using FileMenuFlexerUi::FileMenuFlexerUi;
    void createControls (Box& parent, FlexerControlFactory& factory, AttachLayout& layout, StateListenerList& listeners) override;
    /** Whether the band's noise can follow the pitch lane: a sampled noise without a fixed pitch. */
    static bool isPitchable (const NoiseFlexerBandState& band);
};

/** Reverb: the Send and Volume lanes, the impulse-response menu, "Decay", "Gate", "Size", "Width", "Clear Tails"
    and "Pre-Delay". */
class ReverbFlexerUi : public FileMenuFlexerUi
{
public:
    using FileMenuFlexerUi::FileMenuFlexerUi;
    void createControls (Box& parent, FlexerControlFactory& factory, AttachLayout& layout, StateListenerList& listeners) override;
    /** The Volume lane's zero-breakpoint strip shows only while the band clears its tails at zero output. */
    void placeWaveUi (StateListenerList& listeners) override;

private:
    const ThreadedImpulseResponseLoader* loaderOf (int band) const;
    /** Why band `band`'s file does not play, with what plays in its place; no reason while it plays. */
    NotPlaying notPlaying (int band) const;
};

/** Filter: the type menu, the Cutoff and Resonance lanes, "Stereo", "Dist", "Safe\nRes" and "Hard\nDist", whose
    looks follow the type (warm and self-oscillating sets). */
class FilterFlexerUi : public FlexerUiBandSplitted
{
public:
    using FlexerUiBandSplitted::FlexerUiBandSplitted;
    void createControls (Box& parent, FlexerControlFactory& factory, AttachLayout& layout, StateListenerList& listeners) override;
    /** The resonance lane's panel marks the top 5 % where a warm type rings by itself ("selfOscillationStrip"). */
    FlexerWaveUi* createWaveUi (StateListenerList& listeners, const std::function<void()>& toggleBigWave) override;

    /** The engine types (type without bypass + 1) of the warm model, and those of it that ring by themselves. */
    static bool isWarmType (int engineType) noexcept;
    static bool isSelfOscillatingType (int engineType) noexcept;
    /** The type menu: five headed groups, item id = type + 1. */
    static juce::PopupMenu createTypeMenu (const ServiceProvider& provider, const ValueAdapter& types);
};

/** Liquid: the type menu, the polarity option, the phaser stages, the Center and Feedback lanes and "Stereo". */
class LiquidFlexerUi : public FlexerUiBandSplitted
{
public:
    using FlexerUiBandSplitted::FlexerUiBandSplitted;
    void createControls (Box& parent, FlexerControlFactory& factory, AttachLayout& layout, StateListenerList& listeners) override;
};

/** Drive: the drive lane, "Grip", "Push", the style menu, "Accent", "Tone", "Input" and "Output", with the look at
    rest of the drive lane's read-out. */
class DriveFlexerUi : public FlexerUiBandSplitted
{
public:
    using FlexerUiBandSplitted::FlexerUiBandSplitted;
    void createControls (Box& parent, FlexerControlFactory& factory, AttachLayout& layout, StateListenerList& listeners) override;

    /** Whether the band shapes the sound with its drive lane at 0: the processor's choice of its full kernel. */
    static bool isBusy (const DriveFlexerBandState& band);
    /** The style menu: four headed groups, item id = style + 1. */
    static juce::PopupMenu createStyleMenu (const ServiceProvider& provider, const ValueAdapter& styles);
    /** Whether the drive lane's read-out says "Off" at 0 (the band is entirely at rest). */
    bool isSectionAtRest() const noexcept { return m_atRest; }
    DriveTransferCurveDisplay* getCurveDisplay() const noexcept { return m_display; }
    void removeControlsUi() override
    {
        m_display = nullptr;
        m_sectionControl = nullptr;
        FlexerUiBandSplitted::removeControlsUi();
    }

private:
    void updateActivity (DriveFlexerBandState& band);
    MoveControl* m_sectionControl = nullptr;
    DriveTransferCurveDisplay* m_display = nullptr;
    bool m_atRest = false;
};

/** Time: the "Time Range" and "Step Mode" menus; the wave panel's time scale and the stopped-transport notice. */
class TimeFlexerUi : public FlexerUiBandSplitted
{
public:
    explicit TimeFlexerUi (const FlexerUiContext& context);
    ~TimeFlexerUi() override;
    void createControls (Box& parent, FlexerControlFactory& factory, AttachLayout& layout, StateListenerList& listeners) override;
    FlexerWaveUi* createWaveUi (StateListenerList& listeners, const std::function<void()>& toggleBigWave) override;
    void removeControlsUi() override;

    /** The time-offset read-out under the two menus (null while the controls are not shown). */
    WaveTimeOffset* getTimeOffset() const noexcept { return m_timeOffset; }
    /** Gives the time-offset read-out and the wave panel's time background the ratio of the LFO cycle to the span
        the wave reaches at its bottom (-1: none). */
    void setTimeRatio (float ratio);

    /** The ratio of the LFO cycle to the delay the bottom of the wave stands for, as the processing computes both;
        -1 where the cycle has no length in time (the note-following timing). */
    static float timeRatio (int delayTimeMax, LfoTimingMode timing, int lengthValue, float speed, double tempo);
    /** The wave's value read-out "Time Offset" at v (0 bottom, 1 top). */
    static juce::String offsetReadout (int delayTimeMax, LfoTimingMode timing, int lengthValue, float speed, double tempo, float v);

    /** The three value-axis texts (top, middle, bottom) of the wave panel for a range; for "As LFO Length" the
        LFO's own length texts, given as `lfoHalf` and `lfoFull` (empty when the timing has none). */
    static juce::StringArray valueAxisTexts (int delayTimeMax, const juce::String& lfoHalf, const juce::String& lfoFull);
    /** The time read-out of a millisecond range at the wave value v (0 bottom, 1 top), as the processing delays. */
    static juce::String millisecondReadout (int delayTimeMax, float v);

    struct OffsetFeed;

private:
    WaveTimeOffset* m_timeOffset = nullptr;
    std::unique_ptr<OffsetFeed> m_feed;
};

/** Delay (hidden): "Time Center", the feedback HP/LP range, "Stereo Offset", "Ping-Pong", the Time, Send and
    Volume lanes, "Mod. Depth" and "Feedback"; the wave panel names the centre time. */
class DelayFlexerUi : public FlexerUiBandSplitted
{
public:
    using FlexerUiBandSplitted::FlexerUiBandSplitted;
    void createControls (Box& parent, FlexerControlFactory& factory, AttachLayout& layout, StateListenerList& listeners) override;
    void placeWaveUi (StateListenerList& listeners) override;

    /** The name of a centre time on the wave panel's label ("" outside 0..19). */
    static juce::String centreTimeLabel (int value);
};

/** Shift (hidden): "Stages", "Range", the shift and feedback lanes, "Spread", "Anti-alias", "Delay", its spread and
    "Sync on trigger". */
class ShiftFlexerUi : public FlexerUiBandSplitted
{
public:
    using FlexerUiBandSplitted::FlexerUiBandSplitted;
    void createControls (Box& parent, FlexerControlFactory& factory, AttachLayout& layout, StateListenerList& listeners) override;
};

/** Limiter (hidden): "Lookahead", "Release", "Auto" release, "Trans Atk" and the "Clip" menu; its wave panel shows
    the scope in dynamics mode beside the large "Thres" slider instead of a drawn wave. */
class LimiterFlexerUi : public FlexerUiBandSplitted
{
public:
    using FlexerUiBandSplitted::FlexerUiBandSplitted;
    void createControls (Box& parent, FlexerControlFactory& factory, AttachLayout& layout, StateListenerList& listeners) override;
    FlexerWaveUi* createWaveUi (StateListenerList& listeners, const std::function<void()>& toggleBigWave) override;
};

/** Dynamics: no controls in the row (the envelope follower's are the module's); its wave panel shows the scope in
    dynamics mode instead of a drawn wave, with the follower's controls always expanded beside it. */
class DynamicsFlexerUi : public FlexerUiBandSplitted
{
public:
    using FlexerUiBandSplitted::FlexerUiBandSplitted;
    FlexerWaveUi* createWaveUi (StateListenerList& listeners, const std::function<void()>& toggleBigWave) override;
};

/** Oscilloscope: always in the big wave view; its wave panel carries the display gain, the channel view, "Show SC"
    and "Freeze", and any change of the sweep's timing or of the band split unfreezes the display. */
class OscilloscopeFlexerUi : public FlexerUiBandSplitted
{
public:
    explicit OscilloscopeFlexerUi (const FlexerUiContext& context);
    void collapseWaveUi() override {}
    FlexerWaveUi* createWaveUi (StateListenerList& listeners, const std::function<void()>& toggleBigWave) override;

    /** The value labels of the display: texts and positions (-1 top .. 1 bottom of a display area). */
    struct Labels
    {
        juce::StringArray texts;
        /** Where the labels sit: the grid lines' positions, two moved apart where the split view's areas meet. */
        std::vector<float> positions;
        /** The horizontal grid lines, one under each label. */
        std::vector<float> lines;
    };
    /** The labels for a display gain in dB, one display area or two ("Split"), with the least distance of a label
        from the centre. */
    static Labels makeLabels (float gainDb, bool split, float minimumDistance);

    /** The geometry of the display areas as fractions of the scope's height H: one area centred with half-height
        `scale` = (H/2 - 1) / H, or, split, two of half-height B / H (B = H/4 - 2) centred at B / H and
        (H - B - 1) / H. */
    struct Areas
    {
        explicit Areas (float height);
        /** Where a label (or grid line) of index i of `positions` sits, 0 top .. 1 bottom. */
        float map (const std::vector<float>& positions, int i, bool split) const;
        /** The edges of the display areas drawn as frame lines; none when the first grid line is exactly 1. */
        std::vector<float> frameLines (const std::vector<float>& lines, bool split) const;

        float centre = 0.5f, scale = 0.0f, upperCentre = 0.0f, lowerCentre = 0.0f, halfScale = 0.0f;
    };
};
