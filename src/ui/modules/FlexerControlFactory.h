#pragma once

#include "core/ServiceProviderCarrier.h"
#include "model/FlexerId.h"
#include "model/ModuleDefs.h"
#include "ui/kit/BxComponent.h"
#include "ui/kit/ControlLayout.h"
#include "ui/styles/AttributeType.h"

class BoolState;
class Box;
class BxLookAndFeel;
class MenuBuilder;
class CompositeControl;
class ControlElement;
class DawParameterHandler;
class FloatState;
class FlipControl;
class MoveControl;
class PluginState;
class RangeSliderControl;
class SelectControl;
class SetControl;
class StateModel;
class StyleWrapper;
class UiModifierState;
class ValueAdapter;
class ValueAdapterCarrier;
struct AtomicPeakValue;
struct BinaryObject;

/** A placing cursor over one component while a module editor builds its controls: it remembers the component's
    last child, whose bounds tell where the next control goes. Registered as the component's listener from
    construction to destruction. Message thread. */
class AttachLayout : public juce::ComponentListener
{
public:
    explicit AttachLayout (juce::Component& component);
    ~AttachLayout() override;

    void componentChildrenChanged (juce::Component& component) override;

    int originX = 0;
    int originY = 0;
    juce::Component* component;
    std::vector<juce::Component*> placed;
    juce::Component* lastChild = nullptr;
    int gapX = 10;
    int gapY = 10;
    int initialWidth = 0;
    int initialHeight = 0;
    bool placing = false;
};

/** Builds the standard controls of the module editors for one module and one band (module 16 and band 3 mean none):
    sliders, stepped values sliders, menus with step arrows, flip buttons, selectors, option rows, the master and
    envelope sliders and icon toggles. Each control is assembled from named parts, styled for the factory's module,
    band and enabled state, gets the host-parameter marker when its value drives a host parameter, and is placed
    into the factory's parent, which owns it. Message thread. */
class FlexerControlFactory : public ServiceProviderCarrier
{
public:
    /** The geometry of a large envelope slider's meter: (value, peak, area) to the level and above rectangles. */
    using MeterGeometry = std::function<std::pair<juce::Rectangle<int>, juce::Rectangle<int>> (float, float, juce::Rectangle<int>)>;

    FlexerControlFactory (const ServiceProvider& serviceProvider,
                          FlexerId moduleId,
                          Defs::Band band,
                          juce::Component* parent);
    virtual ~FlexerControlFactory();

    FlexerId getModuleId() const noexcept { return m_moduleId; }
    Defs::Band getBand() const noexcept { return m_band; }
    juce::Component* getParent() const noexcept { return m_parent; }

    // Sliders, values sliders, menus and flip buttons.
    MoveControl* addVerticalSlider (juce::Rectangle<int> bounds,
                                    const Corners& corners,
                                    int kind,
                                    FloatState& state,
                                    bool fromCentre,
                                    const juce::String& caption,
                                    const juce::String& hint);
    MoveControl* addHorizontalSlider (juce::Rectangle<int> bounds,
                                      const Corners& corners,
                                      int kind,
                                      FloatState& state,
                                      bool fromCentre,
                                      const juce::String& caption,
                                      const juce::String& hint);
    /** The Pan/Haas mix: a horizontal slider whose track is a two-colour gradient led by the handle (the module
        band's colour at the handle, fading towards the dim colour at the far end the more the value leaves 0.5;
        `mixGradient`), with the caption and the value read-out. */
    MoveControl* addHorizontalGradientSlider (juce::Rectangle<int> bounds,
                                              const Corners& corners,
                                              FloatState& state,
                                              const juce::String& caption,
                                              const juce::String& hint);
    /** The gradient of that slider at value v over the track `area`, from the handle's colour c1 towards c2. */
    static juce::ColourGradient
    mixGradient (float v, const juce::Rectangle<float>& area, juce::Colour c1, juce::Colour c2);
    MoveControl* addHorizontalValuesSlider (juce::Rectangle<int> bounds,
                                            const Corners& corners,
                                            int kind,
                                            ValueAdapter& adapter,
                                            const juce::StringArray& names,
                                            const juce::String& caption,
                                            const juce::String& hint);
    SelectControl* addMenu (juce::Rectangle<int> bounds,
                            const Corners& corners,
                            ValueAdapter& adapter,
                            const juce::String& caption,
                            const juce::String& hint);
    FlipControl* createFlipButton (juce::Rectangle<int> bounds,
                                   const Corners& corners,
                                   int kind,
                                   ValueAdapter& adapter,
                                   bool largeText,
                                   const juce::String& label,
                                   const juce::String& hint);

    /** A two-state option showing its caption over an icon: `offIcon` while the value is 0, `onIcon` while it is 1;
        placed at bounds, linked to its host parameter, in its active look. */
    FlipControl* addIconBoolOption (juce::Rectangle<int> bounds,
                                    const Corners& corners,
                                    ValueAdapter& adapter,
                                    const juce::String& caption,
                                    const BinaryObject& offIcon,
                                    const BinaryObject& onIcon,
                                    const juce::String& hint);
    /** The caption and icon of an icon option in their active or inactive look: the icon in the text colours in
        both of its values (the Liquid editor's "Mode"), dimmed when inactive. */
    void styleIconBoolOption (CompositeControl& option, bool active) const;

    // Parts.
    /** The parts of a value slider: background with corners, slot, bar, value text, caption and handle (centred and
        with the kind's large handle when vertical), and the host-parameter marker at (2, 2). */
    void addSliderParts (MoveControl& slider,
                         const Corners& corners,
                         int kind,
                         bool fromCentre,
                         const juce::String& caption,
                         bool vertical,
                         bool largeHandleAlways) const;
    void addBackgroundWithCorners (CompositeControl& control, const Corners& corners, int kind) const;
    void addBackground (CompositeControl& control) const;
    void addValueBar (CompositeControl& control, bool fromCentre, int kind, bool vertical) const;
    void addValueText (CompositeControl& control, bool centred) const;
    void addLabelPart (CompositeControl& control, const juce::String& text, bool centred) const;
    void addHandle (CompositeControl& control, int kind, bool largeForKind0, bool largeAlways) const;
    void addValuesSliderValueSelector (MoveControl& slider, int index, const juce::String& name) const;
    /** A step button that moves its owner's value to the previous or next index. */
    FlipControl* createMenuArrow (bool previous) const;

    // Styling.
    /** Links the control to its host parameter and adds the hidden marker, when the control, or else the model,
        has one; returns whether it did. */
    bool attachParameter (ControlElement& control, StateModel* model, const Placement& placement) const;
    void styleSlider (CompositeControl& control, int kind, bool enabled) const;
    void styleSliderParts (CompositeControl& slider, bool variant, bool active) const;
    void styleMenu (CompositeControl& menu, bool variant) const;
    void styleLabelPart (CompositeControl& control, bool variant) const;
    Box* addStyledBox (juce::Rectangle<int> bounds, const Corners& corners) const;

    // Layouts.
    static std::unique_ptr<LambdaControlLayout> createVerticalSliderLayout (int kind);
    static std::unique_ptr<LambdaControlLayout> createHorizontalSliderLayout (bool twoValues);
    static std::unique_ptr<LambdaControlLayout> createHorizontalValuesSliderLayout();
    static std::unique_ptr<LambdaControlLayout> createMenuLayout (bool withStepButtons);

    // Envelope, master, selector and icon controls.
    MoveControl* addMasterSlider (juce::Component& parent,
                                  FloatState& state,
                                  bool bipolar,
                                  const juce::String& caption,
                                  const juce::String& tip,
                                  bool active);
    void styleMasterSlider (CompositeControl& slider, bool active) const;
    MoveControl* addEnvSlider (juce::Component& parent,
                               FloatState& state,
                               bool bipolar,
                               const juce::String& caption,
                               const juce::String& tip,
                               bool active);
    /** The large envelope slider with one or two meters; returned, not placed. */
    MoveControl* createLargeEnvSlider (const juce::String& caption,
                                       ValueAdapterCarrier adapter,
                                       MeterGeometry geometry,
                                       AtomicPeakValue& firstPeak,
                                       AtomicPeakValue* secondPeak,
                                       const StyleWrapper& firstStyle,
                                       const StyleWrapper& secondStyle,
                                       bool withCenterLine,
                                       bool variant);
    SetControl* createIconSelector (juce::Component& parent,
                                    const Placement& placement,
                                    ValueAdapterCarrier adapter,
                                    int value,
                                    const juce::String& text,
                                    const juce::String& tip,
                                    bool variant);
    SetControl* createSmallSelector (juce::Component& parent,
                                     const Placement& placement,
                                     ValueAdapterCarrier adapter,
                                     int value,
                                     const juce::String& text,
                                     const juce::String& tip,
                                     bool variant);
    /** A caption and one selector per text, spread so that the row ends at the parent's right edge. */
    std::vector<SetControl*> addOptionRow (juce::Component& parent,
                                           ValueAdapter& adapter,
                                           const juce::String& caption,
                                           const juce::StringArray& texts,
                                           const std::vector<int>& values,
                                           const juce::String& tip,
                                           bool variant);
    /** An icon toggle (not placed) with the host-parameter marker. */
    FlipControl* createFlipIcon (ValueAdapterCarrier adapter, const BinaryObject& icon, const juce::String& tip);
    FlipControl* addAutoToggle (juce::Component& parent, BoolState& state, const juce::String& tip, bool variant);

    /** The narrow slider with an icon (the Oscilloscope's zoom), placed at bounds. */
    MoveControl* addIconSlider (juce::Rectangle<int> bounds,
                                const Corners& corners,
                                FloatState& state,
                                const BinaryObject& icon,
                                const juce::String& tip);
    /** The layout of the audio-trigger panel's vertical trigger slider. */
    static std::unique_ptr<LambdaControlLayout> createVerticalTriggerSliderLayout();
    /** The two-handle band slider, placed at bounds. */
    RangeSliderControl* addHorizontalBandSlider (juce::Rectangle<int> bounds,
                                                 const Corners& corners,
                                                 const juce::String& caption,
                                                 FloatState& low,
                                                 const juce::String& lowCaption,
                                                 FloatState& high,
                                                 const juce::String& highCaption,
                                                 const juce::String& tip);
    /** The envelope follower's band slider: a 24-pixel strip at the parent's bottom. */
    RangeSliderControl* addEnvBandSlider (juce::Component& parent, FloatState& high, FloatState& low, bool withHandles);
    /** The handle centres (low, high) of a range slider for its values and its style's sizes and borders. */
    static std::pair<int, int> rangeHandlePositions (const RangeSliderControl& slider);

    /** A menu whose entries carry hint texts: its builder, the enumeration whose texts the entries show, and the
        look-and-feel the entries measure and draw with (null: the builder's). */
    struct HintMenu
    {
        MenuBuilder& builder;
        const ValueAdapter& values;
        BxLookAndFeel* lookAndFeel = nullptr;
    };
    /** Adds the entry of a value index (result id index + 1) to the builder's current menu: the enumeration's text
        with the hint under it, after the top marker when the menu has no entry yet. */
    static void addMenuItemWithHint (const HintMenu& menu, int valueIndex, const juce::String& hint);

    /** Whether `addMenu` adds the two step arrows (on unless the creator turns it off). */
    bool withStepButtons = true;

private:
    MoveControl* addSlider (juce::Rectangle<int> bounds,
                            const Corners& corners,
                            int kind,
                            FloatState& state,
                            bool fromCentre,
                            const juce::String& caption,
                            const juce::String& hint,
                            bool vertical);
    SetControl* createSelector (juce::Component& parent,
                                const Placement& placement,
                                ValueAdapterCarrier adapter,
                                int value,
                                const juce::String& text,
                                const juce::String& tip,
                                bool variant,
                                bool small);
    FlipControl* createIconToggle (ValueAdapterCarrier adapter, const BinaryObject& icon, bool variant);

    DawParameterHandler* m_parameters = nullptr;
    UiModifierState* m_modifiers = nullptr;
    PluginState* m_pluginState = nullptr;
    FlexerId m_moduleId;
    Defs::Band m_band;
    juce::Component* m_parent;
};
