#pragma once

#include "state/IntBasedState.h"
#include "ui/kit/ConfigurableElement.h"
#include "ui/styles/StyleWrapper.h"
#include "ui/wave/WaveControlGesture.h"

#include <array>

class WaveGuiUtil;
struct WaveGridReference;
class WaveSelection;

/** What the selection works with; the wave control fills it. */
struct WaveSelectionConfig
{
    CurrentWaveReference* reference = nullptr;
    WaveGuiUtil* geometry = nullptr;
    WaveGridReference* gridReference = nullptr;
    WaveSettingsState* settings = nullptr;
    /** The component the selection is a child of (the wave control). */
    juce::Component* parent = nullptr;
    std::function<void()> dragStarted, dragEnded;
    std::function<void (juce::Point<int>)> popupRequested;
    /** The look of the selection component, and what the owner sets over it (the handles' sizes, the padding). */
    StyleWrapper style;
    AttributeList styleOverrides;
};

/** Owns the selection component while the wave holds a selection, and clears the selection. Message thread. */
class WaveSelectionController
{
public:
    explicit WaveSelectionController (WaveSelectionConfig selectionConfig);
    ~WaveSelectionController();

    /** Sets no selection on the wave (one change, none when there is no selection). */
    void clearSelection();
    /** Follows a change of the wave: builds, syncs or removes the component. */
    void update();

    WaveSelection* getSelection() const noexcept { return m_selection.get(); }
    /** A new component in rectangle mode, in place of any old one. */
    WaveSelection& replaceSelection (juce::Rectangle<int> bounds);
    void destroySelection();

    WaveSelectionConfig config;
    /** Whether a selection is shown. */
    BoolState shown{ false };

private:
    std::unique_ptr<WaveSelection> m_selection;
};

/** The selection of a group of points: a quadrilateral whose left and right sides stay vertical, its outline, eight
    handles and the body, whose drags move, scale, mirror and shear the selected points (each selected point is
    placed bilinearly from its position at selection time). Every step is one change of the wave. Message thread. */
class WaveSelection : public ConfigurableElement
{
public:
    /** One rule of a drag: moves a corner on one axis between two limit points, by the common delta times factor. */
    struct HandleTarget
    {
        int corner = 0;
        int axis = 0;
        int lower = 11;
        int upper = 9;
        float factor = 1.0f;
        friend bool operator== (const HandleTarget&, const HandleTarget&) = default;
    };
    using Targets = std::vector<HandleTarget>;

    /** Indices of the geometry points: corners, side midpoints and the wave area's limits. */
    enum Index
    {
        topLeft = 0,
        topRight = 1,
        bottomRight = 2,
        bottomLeft = 3,
        midTop = 4,
        midRight = 5,
        midBottom = 6,
        midLeft = 7,
        areaMax = 9,
        areaMin = 11
    };

    /** A handle at a corner or in the middle of a side. */
    class Handle : public BxComponent
    {
    public:
        Handle (WaveSelection& owner, int index);
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

        /** 0..3 the corners, 4..7 the sides (top, right, bottom, left). */
        const int index;
        /** The rules for no key, option, control, control and option. */
        std::array<Targets, 4> lists;
        bool hovered = false;

    private:
        WaveSelection& m_owner;
    };

    WaveSelection (WaveSelectionController& controller, const WaveSelectionConfig& config);
    ~WaveSelection() override;

    const ConfigurableClass& getConfigurableClass() const override;
    /** Takes the look of the configuration (after the owner changed it) and lays the handles out again. */
    void restyle (const WaveSelectionConfig& config);

    static WaveSelectionData createSelectionData (const WaveStateModel::Points& all,
                                                  const std::vector<const WavePoint*>& chosen);
    /** Turns the rectangle (or the whole wave) into the selection; abandons (and destroys this) when it is too small or
        holds no point. */
    void activateForModel (BoolState& shownState,
                           bool selectInsideBounds,
                           bool animate,
                           std::optional<WaveGestureModification> previous);
    void move (juce::Point<float> delta, std::function<void (WaveSelectionData&)> extra = {});
    void flipVertical();
    void flipHorizontal();
    void performModificationForSelectedPoints (const std::function<void (WaveSelectionData&)>& change);
    juce::Rectangle<int> updateGeometry();
    void syncFromData (const WaveSelectionData& data);

    void startDrag (juce::Component& pressed, const juce::MouseEvent& e);
    void selectionChangeWithMouseDrag (const Targets& targets, juce::Component& pressed, const juce::MouseEvent& e);
    void endDrag (juce::Component& pressed);
    /** Ends a running drag without a last edit (the wave changed under it): the rest of that mouse gesture does
        nothing. */
    void abandonDrag();
    void updateEditFlags (const WaveSelectionData& data);
    void buildHandleTargets();
    void updateHandleVisibility();
    juce::Point<float> snapToGrid (juce::Point<float> position) const;

    /** The rules of the body for the keys held. */
    const Targets& bodyTargets (juce::ModifierKeys keys) const;
    /** Index of a key combination into a handle's lists. */
    static int keyIndex (bool option, bool control) noexcept { return (option ? 1 : 0) + (control ? 2 : 0); }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void moved() override;

    int getPadding() const;
    int getHandleHoverSize() const;
    int getHandleSize() const;

    juce::Point<float> getCorner (int index) const { return m_points[(size_t) index]; }
    Handle& getCornerHandle (int corner) const { return *m_handles[(size_t) corner]; }
    Handle& getSideHandle (int side) const { return *m_handles[(size_t) side + 4]; }
    bool isRectangleMode() const noexcept { return m_rectangleMode; }
    bool isDragging() const noexcept { return m_dragging; }
    bool areHandlesActive() const noexcept { return m_handlesActive; }
    bool hasWidth() const noexcept { return m_hasWidth; }
    bool hasHeight() const noexcept { return m_hasHeight; }
    bool isSkewAllowed() const noexcept { return m_skewAllowed; }
    const juce::Path& getOutline() const noexcept { return m_outline; }

    bool optionHeld = false, controlHeld = false;

private:
    struct AnimationListener;

    juce::Point<float> constrain (const Targets& targets, juce::Point<float> delta) const;
    void apply (const Targets& targets, juce::Point<float> delta);
    void applyConfiguredStyle();
    void finishActivation (BoolState& shownState);
    void updateMidpoints (bool snapping);

    WaveSelectionController& m_controller;
    WaveSelectionConfig m_config;
    bool m_rectangleMode = true, m_dragging = false, m_updating = false, m_handlesActive = false;
    bool m_skewAllowed = true, m_hasWidth = false, m_hasHeight = false;
    std::array<juce::Point<float>, 12> m_points{};
    std::array<juce::Point<float>, 4> m_starts{};
    std::array<Handle*, 8> m_handles{};
    Targets m_move, m_moveVertical, m_moveHorizontal;
    juce::Path m_outline;
    juce::Point<int> m_pressedScreen, m_pointerScreen, m_mouseOrigin;
    int m_lastKeys = 112;
    std::unique_ptr<AnimationListener> m_animation;
    std::vector<std::unique_ptr<StateModel::Broadcaster::Listener>> m_keyListeners;
};
