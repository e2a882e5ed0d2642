#pragma once

#include "model/ModuleDefs.h"
#include "state/FloatState.h"
#include "state/IntBasedState.h"
#include "state/StateListener.h"
#include "ui/kit/BxComponent.h"
#include "ui/kit/TimerSlaves.h"
#include "ui/modules/FlexerControlFactory.h"
#include "ui/styles/OscilloscopeFader.h"

#include <memory>
#include <vector>

class BandSplitState;
class Box;
class ControlElement;
class EnvelopeFollowerKestrelonState;
class FlipControl;
class MoveControl;
class OscilloscopeView;
class PluginState;
class RangeSliderControl;
struct EnvelopeFollowerSharedObjects;
struct FlexerSectionConfig;

/** The set-up panel of one band's envelope follower at the right of its module's wave panel: the expand and power
    switches, the tall threshold slider with the two input meters, the tall amount slider with the modulation meter,
    the sidechain / solo / detector-band box and the rows (mode, attack, hold, release, makeup, shift, depth).
    Collapsed it is 54 pixels wide and shows the amount slider; expanded 212. The meters move on the editor's tick.
    The solo switch routes the follower's detector signal to the output through input monitoring; it goes off when
    the panel hides, when monitoring is taken elsewhere or when the follower is switched off. Message thread. */
class EnvelopeFollowerKestrelonControls : public BxComponent, public TimerSlave
{
public:
    static constexpr int collapsedWidth = 54;
    static constexpr int expandedWidth = 212;

    EnvelopeFollowerKestrelonControls (const ServiceProvider& serviceProvider,
                                       PluginState& pluginState,
                                       const FlexerSectionConfig& row,
                                       Defs::Band band,
                                       int height);
    ~EnvelopeFollowerKestrelonControls() override;

    /** Builds every child, collapsed. */
    void createUi (EnvelopeFollowerSharedObjects& shared, EnvelopeFollowerKestrelonState& state);
    /** Installs the handlers (each state listener applied once) and shows the panel. */
    void registerStateListeners (EnvelopeFollowerKestrelonState& state);
    /** Captions, meter scales and centre mark of the two tall sliders for the follower mode. */
    void updateMeters (int mode);
    /** Collapsed (54 wide) or expanded (212); nothing while the layout is locked. */
    void layout (bool expanded);

    void tick() override;
    void visibilityChanged() override;

    /** The input-monitoring instance id of a module band section: module << 16 | band << 8 | section. */
    static int monitoringIdFor (int flexerId, int band, int sectionIndex) noexcept;

    bool m_layoutLocked = false;

    FlipControl* getExpandButton() const noexcept { return m_expandButton; }
    FlipControl* getActiveButton() const noexcept { return m_activeButton; }
    MoveControl* getThresholdSlider() const noexcept { return m_thresholdSlider; }
    MoveControl* getAmountSlider() const noexcept { return m_amountSlider; }
    Box* getSidechainBox() const noexcept { return m_sidechainBox; }
    Box* getRowBox() const noexcept { return m_rowBox; }
    FlipControl* getSoloButton() const noexcept { return m_soloButton; }
    RangeSliderControl* getBandSlider() const noexcept { return m_bandSlider; }
    RangeSliderControl* getBandRangeSlider() const noexcept { return m_bandRangeSlider; }
    /** The Depth row (null in the compressor layout), linked to the depth host parameter. */
    ControlElement* getDepthRow() const noexcept { return m_depthRow; }
    int getMonitoringId() const noexcept { return m_monitoringId; }

private:
    void stackRows();
    bool isMonitoringThis() const;
    void switchMonitoringOff();

    PluginState& m_pluginState;
    FlexerId m_flexerId;
    Defs::Band m_band;
    const FlexerSectionConfig& m_row;
    int m_monitoringId;
    FlexerControlFactory m_factory;
    int m_height;
    bool m_compressor;
    FlipControl* m_expandButton = nullptr;
    FlipControl* m_activeButton = nullptr;
    MoveControl* m_thresholdSlider = nullptr;
    MoveControl* m_amountSlider = nullptr;
    Box* m_sidechainBox = nullptr;
    Box* m_rowBox = nullptr;
    FlipControl* m_soloButton = nullptr;
    BoolState* m_solo = nullptr;
    RangeSliderControl* m_bandSlider = nullptr;
    FloatState m_fixedEdge{ 0.0f };
    RangeSliderControl* m_bandRangeSlider = nullptr;
    ControlElement* m_depthRow = nullptr;
    std::vector<std::unique_ptr<StateListener>> m_listeners;
};

/** Makes a wave panel's oscilloscope show the follower's detector signal while the mouse is over the follower's
    panel, and fades the panel's highlight colours in and out over the editor's ticks. Message thread. */
class EnvelopeFollowerOscilloscopeAdapter : public juce::MouseListener, public TimerSlave
{
public:
    EnvelopeFollowerOscilloscopeAdapter (const ServiceProvider& serviceProvider,
                                         OscilloscopeView& view,
                                         EnvelopeFollowerKestrelonControls& controls,
                                         juce::Component* first,
                                         juce::Component* second,
                                         OscilloscopeFader fader);
    ~EnvelopeFollowerOscilloscopeAdapter() override;

    /** Layer 3 (the detector) on and layer 0 (the band input) off, or the reverse. */
    void showDetectorTrace (bool on);
    /** Gives the view back the mode it had before the mouse came and leaves the detector view. */
    void restoreView();

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override { updateHover(); }
    void tick() override;

    int getSavedViewMode() const noexcept { return m_savedViewMode; }
    float getFadeA() const noexcept { return m_fadeA; }
    float getFadeB() const noexcept { return m_fadeB; }
    bool keepHighlight = false;

private:
    void updateHover();

    juce::Component::SafePointer<OscilloscopeView> m_view;
    EnvelopeFollowerKestrelonControls& m_controls;
    juce::Component::SafePointer<juce::Component> m_first;
    juce::Component::SafePointer<juce::Component> m_second;
    OscilloscopeFader m_fader;
    float m_fadeA = -0.6f;
    float m_fadeB = -0.6f;
    int m_hoverCount = 0;
    int m_savedViewMode = 0;
    bool m_over = false;
};
