#pragma once

#include "core/EventDispatcher.h"
#include "dsp/NextWaveYProvider.h"
#include "model/FlexerId.h"
#include "model/ModuleDefs.h"
#include "ui/kit/ConfigurableElement.h"
#include "ui/wave/WaveControlGesture.h"
#include "ui/wave/WaveCurve.h"
#include "ui/wave/WaveCurveSampler.h"
#include "ui/wave/WaveEditUtil.h"
#include "ui/wave/WaveGridUtil.h"
#include "ui/wave/WaveGuiUtil.h"
#include "ui/wave/WavePenController.h"
#include "ui/wave/WavePointsController.h"
#include "ui/wave/WaveSelection.h"

class WaveSettingsState;

/** The component on which the user draws and edits one LFO wave: points (click, drag with snapping, double-click to
    delete, click to toggle the corner), pens, a rubber-band selection with handles, over the wave's grid and curve.
    Every gesture is one undo step of the wave; a change of the wave from elsewhere (undo, a preset load, the host)
    ends the running gesture and the rest of that mouse gesture is ignored.

    Built alone with the section's wave and the editor's services ("EventFactory", "BxMouse", "TimerSlaves", the
    styles; "UiModifierState" and "BufferedImageHandler" when present); the owner then sets the borders, styles it
    and lays it out. Message thread. */
class WaveControl : public ConfigurableElement, public EventResponder
{
public:
    /** What the edit menu shows (its sections are the edit operations'). */
    struct PopupSetup
    {
        bool withOscilloscopeSection = false;
        bool isPitch = false;
    };

    WaveControl (const ServiceProvider& serviceProvider,
                 WaveStateModel& wave,
                 WaveSettingsState& settings,
                 const PenProvider& pens,
                 std::unique_ptr<const NextWaveYProvider> next = nullptr);
    ~WaveControl() override;

    /** Sets the wave border (the area the wave is drawn in) and the active border (where the mouse acts); the curve
        takes the wave border as its margins. */
    void setBorders (juce::BorderSize<int> waveBorder, juce::BorderSize<int> activeBorder);
    /** Styles the control, its curve, its grid and its selection with the product's looks for a module's band. */
    void applyModuleStyles (FlexerId module, Defs::Band band);
    /** Sets attributes over the selection's style (its handles' sizes, its padding), for the selection shown now and
        every later one. */
    void setSelectionStyleOverrides (AttributeList overrides);
    /** Shows y values in the module's units in the hover tip. */
    void setYFormatter (const juce::String& label, std::function<juce::String (float)> formatter);
    /** Routes a mouse move between the pen preview and the points. */
    void updateHoverAt (juce::Point<int> position);
    /** Whether the pen takes the mouse for these keys. */
    bool penTakesMouse (juce::ModifierKeys mods) const;
    /** Whether a selection is shown. */
    bool hasSelection() const;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;
    void enablementChanged() override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    const ConfigurableClass& getConfigurableClass() const override;
    void respond (const Event& event) override;

    WaveGuiUtil& getGeometry() noexcept { return m_geometry; }
    WaveGridUtil& getGrid() noexcept { return m_grid; }
    WaveGridReference& getGridReference() noexcept { return m_gridReference; }
    CurrentWaveReference& getWaveReference() noexcept { return m_reference; }
    WavePointsController& getPointsController() noexcept { return m_points; }
    WaveSelectionController& getSelectionController() noexcept { return m_selection; }
    WavePenController& getPen() noexcept { return m_pen; }
    WaveEditUtil& getEditUtil() noexcept { return *m_edits; }
    const WaveControlGestureContext& getGestureContext() const noexcept { return m_context; }
    const std::shared_ptr<WaveControlGesture>& getCurrentGesture() const noexcept { return m_current; }
    const std::shared_ptr<WaveControlGesture>& getDefaultGesture() const noexcept { return m_default; }
    WaveCurve& getCurve() noexcept { return *m_curve; }
    WaveGrid& getGridComponent() noexcept { return *m_gridComponent; }
    bool isIgnoringUntilMouseDown() const noexcept { return m_ignoreUntilMouseDown; }
    bool isBypassed() const noexcept { return m_bypassed; }
    bool isPenHovering() const noexcept { return m_pen.hovering; }

    /** Extends the crosshairs of a dragged point beyond the wave area. */
    juce::BorderSize<int> crosshairBorder{ 8 };
    PopupSetup popupSetup;
    /** Turns a wave position into a label drawn by the hovered point; empty unless a module sets it. */
    std::function<juce::String (juce::Point<float>)> hoverLabel;
    /** Opens the wave edit menu at a screen position (the edit operations' menu unless the owner replaces it). */
    std::function<void (juce::Point<int>)> showEditMenu;

private:
    void waveChanged();
    void repaintPoint (juce::Point<int> pixel);
    void makeDefaultGestureCurrent();
    void paintPoint (juce::Graphics& g, juce::Point<float> centre, int factor, bool highlighted, bool clicked) const;
    void paintPenPreview (juce::Graphics& g) const;
    void paintHoverLabel (juce::Graphics& g, juce::Point<float> anchor, juce::Point<float> wavePosition) const;
    juce::Colour colour (const ColourAttribute& attribute) const;

    WaveStateModel& m_wave;
    WaveSettingsState& m_settings;
    WaveCurveSampler m_renderer;
    CurrentWaveReference m_reference;
    WaveGuiUtil m_geometry;
    WaveGridUtil m_grid;
    WaveGridReference m_gridReference;
    WaveSelectionController m_selection;
    WavePointsController m_points;
    WavePenController m_pen;
    WaveControlGestureContext m_context;
    std::shared_ptr<WaveControlGesture> m_default, m_current;
    std::unique_ptr<const NextWaveYProvider> m_next;
    std::unique_ptr<WaveEditUtil> m_edits;
    bool m_ignoreUntilMouseDown = false;
    bool m_bypassed = false;
    WaveGrid* m_gridComponent = nullptr;
    WaveCurve* m_curve = nullptr;
    std::vector<std::unique_ptr<StateModel::Broadcaster::Listener>> m_listeners;
};
