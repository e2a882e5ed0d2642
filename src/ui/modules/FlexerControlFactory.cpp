#include "ui/modules/FlexerControlFactory.h"

#include "engine/DawParameterHandler.h"
#include "engine/SharedObjects.h"
#include "ui/editor/MenuItemWithHintComponent.h"
#include "ui/kit/menus/MenuBuilder.h"
#include "model/PluginState.h"
#include "state/FloatState.h"
#include "ui/kit/Box.h"
#include "ui/kit/EditorServices.h"
#include "ui/kit/MoveControl.h"
#include "ui/kit/RangeSliderControl.h"
#include "ui/kit/elements/RangeSliderElements.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/BackgroundElements.h"
#include "ui/kit/elements/BarElement.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/elements/SvgElement.h"
#include "ui/kit/menus/FlipControl.h"
#include "ui/kit/menus/SelectControl.h"
#include "ui/lookandfeel/UiResources.h"
#include "ui/factory/ProductUiFactory.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleWrapper.h"
#include "ui/texts/Texts.h"

namespace FlexerControlFactoryDetail
{
using S = ProductStyles;

const BinaryObject& svg (const char* name)
{
    return UiResources::find (name);
}

/** One list overriding the named attributes of a part. */
AttributeListSet single (AttributeList list)
{
    return AttributeListSet{ std::move (list) };
}

float normalisedValueOf (const CompositeControl& control)
{
    if (auto* adapter = control.getValueAdapter())
        return juce::jlimit (0.0f, 1.0f, adapter->getValueNormalised());
    return 0.0f;
}

/** Restyles a part by laying the style over its current lists. */
void restyle (CompositeControl& control, const juce::Identifier& part, const StyleWrapper& style)
{
    if (auto* element = control.findPart (part))
    {
        element->setStyleWithOverrides (style);
        element->repaint();
    }
}

/** The values slider: a drag snaps to the values' stops, a click without a drag picks the value under the
    pointer, a double-click does not reset, and the value markers show the pointer's hover and press. */
class ValuesSlider : public MoveControl
{
public:
    using MoveControl::MoveControl;

    void mouseMove (const juce::MouseEvent& event) override
    {
        MoveControl::mouseMove (event);
        forwardMouseState (event.getEventRelativeTo (this).getPosition());
    }

    void mouseExit (const juce::MouseEvent& event) override
    {
        MoveControl::mouseExit (event);
        forwardMouseState (getMouseXYRelative());
    }

    void mouseDown (const juce::MouseEvent& event) override
    {
        MoveControl::mouseDown (event);
        m_movedSincePress = false;
        forwardMouseState (event.getEventRelativeTo (this).getPosition());
    }

    void mouseDrag (const juce::MouseEvent& event) override
    {
        MoveControl::mouseDrag (event);
        if (event.getDistanceFromDragStart() > 0)
            m_movedSincePress = true;
    }

    void mouseUp (const juce::MouseEvent& event) override
    {
        MoveControl::mouseUp (event);
        const auto chord = event.mods.isCtrlDown() && event.mods.isAltDown() && event.mods.isCommandDown();
        if (! m_movedSincePress && ! getMouseListener().isDragging() && ! chord)
            pickAt (event.getEventRelativeTo (this).getPosition());
        forwardMouseState (event.getEventRelativeTo (this).getPosition());
    }

    void resetToDefault (float) override {}

    void valueChanged (ValueAdapter& adapter, StateUpdateContext context) override
    {
        MoveControl::valueChanged (adapter, context);
        forwardMouseState (getMouseXYRelative());
    }

    /** Sets the value to the marker under the point (the marker's own bounds). */
    void pickAt (juce::Point<int> position)
    {
        auto* adapter = getValueAdapter();
        if (adapter == nullptr)
            return;
        const auto& markers = getIndexedParts();
        for (size_t i = 0; i < markers.size(); ++i)
            if (markers[i] != nullptr && markers[i]->getBounds().contains (position))
                adapter->setValueIndex ((int) i, {});
    }

private:
    void forwardMouseState (juce::Point<int> position)
    {
        const auto state = getMouseState();
        for (auto* marker : getIndexedParts())
        {
            auto* handler = marker != nullptr ? marker->getMouseStateHandler() : nullptr;
            if (handler == nullptr)
                continue;
            if (state == MouseState::DOWN)
                handler->m_forcedState = MouseState::DOWN;
            else if (state == MouseState::OVER && marker->getBounds().contains (position))
                handler->m_forcedState = MouseState::OVER;
            else
                handler->m_forcedState = MouseState::NONE;
            handler->update();
            marker->updateControlState();
        }
    }

    bool m_movedSincePress = false;
};
} // namespace FlexerControlFactoryDetail

//==============================================================================
AttachLayout::AttachLayout (juce::Component& componentToFollow)
    : component (&componentToFollow)
    , initialWidth (componentToFollow.getWidth())
    , initialHeight (componentToFollow.getHeight())
{
    const auto count = component->getNumChildComponents();
    lastChild = count > 0 ? component->getChildComponent (count - 1) : nullptr;
    component->addComponentListener (this);
}

AttachLayout::~AttachLayout()
{
    if (component != nullptr)
        component->removeComponentListener (this);
}

void AttachLayout::componentChildrenChanged (juce::Component& changed)
{
    const auto count = changed.getNumChildComponents();
    lastChild = count > 0 ? changed.getChildComponent (count - 1) : nullptr;
}

//==============================================================================
FlexerControlFactory::FlexerControlFactory (const ServiceProvider& serviceProvider,
                                            FlexerId moduleId,
                                            Defs::Band band,
                                            juce::Component* parent)
    : ServiceProviderCarrier (serviceProvider)
    , m_moduleId (moduleId)
    , m_band (band)
    , m_parent (parent)
{
    m_parameters = serviceProvider.findService<DawParameterHandler> (ServiceDomain::audio);
    m_modifiers = serviceProvider.findService<UiModifierState> (ServiceDomain::editor);
    m_pluginState = dynamic_cast<PluginState*> (serviceProvider.findService<PluginStateBase> (ServiceDomain::editor));
}

FlexerControlFactory::~FlexerControlFactory() = default;

//==============================================================================
// Parts

void FlexerControlFactory::addBackgroundWithCorners (CompositeControl& control, const Corners& corners, int kind) const
{
    using namespace FlexerControlFactoryDetail;
    auto* back = new BackgroundElement (getServiceProvider(), StyleWrapper (&S::createControlBackground, { kind != 0 }));
    AttributeList overrides;
    overrides.set (BackgroundElement::cornersAttribute(), corners);
    back->applyStyleWithOverrides (single (std::move (overrides)));
    control.addPart (PartKeys::BACK, back);
}

void FlexerControlFactory::addBackground (CompositeControl& control) const
{
    control.addPart (PartKeys::SLOT, new BackgroundElement (getServiceProvider(), {}));
}

void FlexerControlFactory::addValueBar (CompositeControl& control, bool fromCentre, int kind, bool vertical) const
{
    auto* bar = new BarElement (getServiceProvider(),
                                vertical ? BarElement::vertical (fromCentre) : BarElement::horizontal (fromCentre),
                                {});
    const auto wide = vertical && kind == 0;
    const auto e = wide ? 4.5f : 4.0f;
    AttributeList overrides;
    overrides.set (BarElement::cornersAttribute(), Corners{ wide ? 2.5f : 2.0f, true, true, true, true });
    // Borders in the attribute's field order: top, left, bottom, right.
    overrides.set (BarElement::inBordersAttribute(),
                   vertical ? juce::BorderSize<float> (e, 0.0f, e, 0.0f) : juce::BorderSize<float> (0.0f, 4.0f, 0.0f, 4.0f));
    overrides.set (BarElement::inAddBordersAttribute(),
                   fromCentre ? juce::BorderSize<float>()
                              : (vertical ? juce::BorderSize<float> (0.0f, 0.0f, e, 0.0f)
                                          : juce::BorderSize<float> (0.0f, 4.0f, 0.0f, 0.0f)));
    bar->applyStyleWithOverrides (FlexerControlFactoryDetail::single (std::move (overrides)));
    control.addPart (PartKeys::BAR, bar);
}

void FlexerControlFactory::addValueText (CompositeControl& control, bool centred) const
{
    auto* label = new LabelElement (getServiceProvider(), LabelText (std::function<juce::String (float)>{}), {});
    AttributeList overrides;
    overrides.set (LabelElement::justificationAttribute(), juce::Justification (centred ? 20 : 18));
    label->applyStyleWithOverrides (FlexerControlFactoryDetail::single (std::move (overrides)));
    control.addPart (PartKeys::VALUE, label);
}

void FlexerControlFactory::addLabelPart (CompositeControl& control, const juce::String& text, bool centred) const
{
    auto* label = new LabelElement (getServiceProvider(), LabelText (text), {});
    AttributeList overrides;
    overrides.set (LabelElement::justificationAttribute(), juce::Justification (centred ? 12 : 9));
    label->applyStyleWithOverrides (FlexerControlFactoryDetail::single (std::move (overrides)));
    control.addPart (PartKeys::CAPTION, label);
}

void FlexerControlFactory::addHandle (CompositeControl& control, int kind, bool largeForKind0, bool largeAlways) const
{
    const auto large = largeAlways || (kind == 0 && largeForKind0);
    control.addPart (PartKeys::HANDLE,
                     new SvgElement (getServiceProvider(),
                                     FlexerControlFactoryDetail::svg (large ? "slider_handle_9.8a.svg"
                                                                            : "slider_handle_8.8a.svg"),
                                     {}));
    control.m_relayoutOnValueChange = true;
    control.m_relayoutOnStateChange = true;
}

void FlexerControlFactory::addValuesSliderValueSelector (MoveControl& slider, int index, const juce::String& name) const
{
    const auto& sp = getServiceProvider();
    auto layout = std::make_unique<LambdaControlLayout> (
        [] (LambdaControlLayout& l)
        {
            const auto area = l.getControlArea();
            const auto size = l.getPartPreferredSizeOr (PartKeys::VALUE, {});
            l.setPartBounds (PartKeys::VALUE,
                             { (area.getWidth() - size.width) / 2, area.getHeight() - 20, size.width, size.height });
            l.setPartBounds (PartKeys::HANDLE, { (area.getWidth() - 8) / 2, 20, 7, 7 });
        },
        [] (const LambdaControlLayout& l) { return l.getPartPreferredSize (PartKeys::VALUE); });
    auto* marker = new SetControl (sp, {}, std::move (layout), index);
    marker->addPart (PartKeys::VALUE, new LabelElement (sp, LabelText (name), {}));
    marker->addPart (PartKeys::HANDLE, new SvgElement (sp, FlexerControlFactoryDetail::svg ("icon_ball_7px.1a.svg"), {}));
    marker->setInterceptsMouseClicks (false, false);
    slider.addPart (index, marker);
}

FlipControl* FlexerControlFactory::createMenuArrow (bool previous) const
{
    const auto& sp = getServiceProvider();
    auto* arrow = new FlipControl (sp, {}, {}, previous ? 1 : 0, false);
    auto* back = new BackgroundElement (sp, StyleWrapper (&FlexerControlFactoryDetail::S::createLfoButtonBackground));
    AttributeList overrides;
    overrides.set (BackgroundElement::cornersAttribute(), Corners{ 3.0f, true, true, true, true });
    overrides.set (BackgroundElement::colours()[ControlState::NORMAL], juce::Colour());
    overrides.set (BackgroundElement::colours()[ControlState::DISABLED], juce::Colour());
    back->applyStyleWithOverrides (FlexerControlFactoryDetail::single (std::move (overrides)));
    arrow->addPart (PartKeys::BACK, back);
    arrow->addPart (PartKeys::FRONT,
                    new SvgElement (sp,
                                    FlexerControlFactoryDetail::svg (previous ? "icon_menu_value_prev.1a.svg"
                                                                              : "icon_menu_value_next.1a.svg"),
                                    {}));
    arrow->setSize (14, 14);
    return arrow;
}

//==============================================================================
// Styling

bool FlexerControlFactory::attachParameter (ControlElement& control, StateModel* model, const Placement& placement) const
{
    if (m_parameters == nullptr)
        return false;

    std::optional<int> index = control.getParameterIndex();
    if (! index.has_value())
        if (auto* adapter = control.getValueAdapter())
            index = m_parameters->findParameterForModel (*adapter);
    if (! index.has_value() && model != nullptr)
        index = m_parameters->findParameterForModelId (model->getId());
    if (! index.has_value())
        return false;

    control.setParameterIndex (index);
    auto* marker = new SvgBox (getServiceProvider(),
                               FlexerControlFactoryDetail::svg ("dot.1a.svg"),
                               StyleWrapper (&FlexerControlFactoryDetail::S::createParameterDot, { m_moduleId, m_band }));
    marker->setInterceptsMouseClicks (false, false);
    if (auto preferred = marker->getPreferredSize())
        marker->setSize (std::max (preferred->width, 4), std::max (preferred->height, 4));
    else
        marker->setSize (5, 5);
    placement.apply (*marker);
    control.addChildComponent (marker);
    if (m_modifiers != nullptr)
        m_modifiers->addChordComponent (*marker);
    return true;
}

void FlexerControlFactory::styleSlider (CompositeControl& control, int kind, bool enabled) const
{
    using namespace FlexerControlFactoryDetail;
    const std::tuple<FlexerId, Defs::Band, bool> moduleArgs{ m_moduleId, m_band, enabled };
    restyle (control, PartKeys::SLOT, StyleWrapper (&S::createSliderSlot, { kind != 0 || ! enabled, kind == 0 && enabled }));
    restyle (control, PartKeys::BAR, StyleWrapper (&S::createSliderBar, moduleArgs));
    restyle (control, PartKeys::VALUE, StyleWrapper (&S::createControlValue, moduleArgs));
    restyle (control, PartKeys::VALUE1, StyleWrapper (&S::createControlValue, moduleArgs));
    restyle (control, PartKeys::CAPTION, StyleWrapper (&S::createControlCaption, moduleArgs));
    restyle (control, PartKeys::CAPTION1, StyleWrapper (&S::createControlCaption, moduleArgs));
    restyle (control, PartKeys::HANDLE, StyleWrapper (&S::createSliderHandle, { enabled }));
}

void FlexerControlFactory::styleSliderParts (CompositeControl& slider, bool variant, bool active) const
{
    using namespace FlexerControlFactoryDetail;
    styleSlider (slider, variant ? 1 : 0, active);
    for (auto* marker : slider.getIndexedParts())
        if (auto* composite = dynamic_cast<CompositeControl*> (marker))
        {
            restyle (*composite, PartKeys::VALUE, StyleWrapper (&S::createSliderValueLabel, { active }));
            restyle (*composite, PartKeys::HANDLE, StyleWrapper (&S::createSliderHandleIcon, { m_moduleId, m_band, active }));
        }
}

void FlexerControlFactory::styleMenu (CompositeControl& menu, bool variant) const
{
    using namespace FlexerControlFactoryDetail;
    if (auto* value = menu.findPart (PartKeys::VALUE))
        value->setStyle (StyleWrapper (&S::createMenuValue, { variant }));
    restyle (menu, PartKeys::CAPTION, StyleWrapper (&S::createControlCaption, { m_moduleId, m_band, variant }));
    for (const auto& side : { PartKeys::LEFT, PartKeys::RIGHT })
        if (auto* arrow = dynamic_cast<CompositeControl*> (menu.findPart (side)))
            restyle (*arrow, PartKeys::FRONT, StyleWrapper (&S::createMenuArrow, { variant }));

    juce::LookAndFeel* lookAndFeel = nullptr;
    if (m_moduleId == NoFlexerId)
        lookAndFeel = getServiceProvider().findService<BxLookAndFeel> (ServiceDomain::editor);
    else if (auto* factory = dynamic_cast<ProductUiFactory*> (getServiceProvider().findService<UiFactory> (ServiceDomain::editor)))
        lookAndFeel = &factory->getFirstLookAndFeel();
    if (lookAndFeel != nullptr)
        menu.setLookAndFeel (lookAndFeel);
}

void FlexerControlFactory::styleLabelPart (CompositeControl& control, bool variant) const
{
    if (auto* label = control.findPart (PartKeys::LABEL))
        label->setStyle (StyleWrapper (&FlexerControlFactoryDetail::S::createBandLabel, { m_moduleId, m_band, variant }));
    control.repaint();
}

Box* FlexerControlFactory::addStyledBox (juce::Rectangle<int> bounds, const Corners& corners) const
{
    auto* box = new Box (getServiceProvider(), StyleWrapper (&FlexerControlFactoryDetail::S::createStyledBox, { true }));
    AttributeList overrides;
    overrides.set (Box::cornersAttribute(), corners);
    box->applyStyleWithOverrides (FlexerControlFactoryDetail::single (std::move (overrides)));
    box->invalidateShape();
    if (m_parent != nullptr)
        box->place (*m_parent, BoundsPlacement (bounds));
    return box;
}

//==============================================================================
// Layouts

std::unique_ptr<LambdaControlLayout> FlexerControlFactory::createVerticalSliderLayout (int kind)
{
    const int h = kind == 0 ? 9 : 8;
    const int w = kind == 0 ? 5 : 4;
    auto bar = std::make_shared<juce::Rectangle<int>>();
    return std::make_unique<LambdaControlLayout> (
        [h, w, bar] (LambdaControlLayout& layout)
        {
            auto* control = layout.getControl();
            if (control == nullptr)
                return;
            const auto width = control->getWidth();
            const auto height = control->getHeight();
            if (control->isInLayoutPass())
            {
                *bar = { (width - w) / 2, 20, std::max (w, 0), std::max (height - 20, 22) - 22 };
                layout.setPartBounds (PartKeys::BACK, { 0, 0, width, height });
                layout.setPartBounds (PartKeys::SLOT, *bar);
                layout.setPartBounds (PartKeys::BAR, *bar);
                layout.setPartBounds (PartKeys::CAPTION, { 0, 5, width, 13 });
                layout.setPartBounds (PartKeys::VALUE, { 0, height - 20, width, 16 });
                if (control->findPart (PartKeys::FRONT3) != nullptr)
                {
                    const auto size = layout.getPartPreferredSizeOr (PartKeys::FRONT3, {});
                    layout.setPartBounds (PartKeys::FRONT3, { 10, (height - size.height) / 2, size.width, size.height });
                }
            }
            const auto v = FlexerControlFactoryDetail::normalisedValueOf (*control);
            layout.setPartBounds (PartKeys::HANDLE,
                                  { bar->getX() - 5,
                                    bar->getY() + (int) ((float) (bar->getHeight() - h) * (1.0f - v)) - 3,
                                    h + 6,
                                    h + 6 });
        });
}

std::unique_ptr<LambdaControlLayout> FlexerControlFactory::createHorizontalSliderLayout (bool twoValues)
{
    auto track = std::make_shared<juce::Rectangle<int>>();
    return std::make_unique<LambdaControlLayout> (
        [twoValues, track] (LambdaControlLayout& layout)
        {
            auto* control = layout.getControl();
            if (control == nullptr)
                return;
            const auto w = control->getWidth();
            const auto h = control->getHeight();
            if (control->isInLayoutPass())
            {
                layout.setPartBounds (PartKeys::BACK, { 0, 0, w, h });
                *track = { 7, (h - 4) / 2, std::max (w - 14, 0), 4 };
                layout.setPartBounds (PartKeys::SLOT, *track);
                layout.setPartBounds (PartKeys::FRONT, *track);
                layout.setPartBounds (PartKeys::BAR, *track);
                const auto hh = std::min (h - 9, 16);
                const auto y = h - 4 - hh;
                if (! twoValues)
                {
                    layout.setPartBounds (PartKeys::CAPTION, { 7, 5, w - 14, 13 });
                    layout.setPartBounds (PartKeys::VALUE, { 7, y, w - 14, hh });
                }
                else
                {
                    const auto half = w - 14 < 0 ? w - 14 : (w - 14) / 2;
                    layout.setPartBounds (PartKeys::CAPTION, { 7, 5, half, 13 });
                    layout.setPartBounds (PartKeys::CAPTION1, { 7 + half, 5, w - 14 - half, 13 });
                    layout.setPartBounds (PartKeys::VALUE1, { 7, y, half, hh });
                    layout.setPartBounds (PartKeys::VALUE, { 7 + half, y, w - 14 - half, hh });
                }
            }
            const auto v = FlexerControlFactoryDetail::normalisedValueOf (*control);
            layout.setPartBounds (
                PartKeys::HANDLE,
                { track->getX() + (int) std::ceil ((float) (track->getWidth() - 8) * v) - 3, track->getY() - 5, 14, 14 });
        });
}

std::unique_ptr<LambdaControlLayout> FlexerControlFactory::createHorizontalValuesSliderLayout()
{
    return std::make_unique<LambdaControlLayout> (
        [] (LambdaControlLayout& layout)
        {
            auto* control = layout.getControl();
            if (control == nullptr || ! control->isInLayoutPass())
                return;
            const auto w = control->getWidth();
            const auto h = control->getHeight();
            const auto& markers = control->getIndexedParts();
            const auto n = (int) markers.size();
            const auto widthOf = [&markers] (int i)
            {
                const auto* marker = markers[(size_t) i];
                const auto size = marker != nullptr ? marker->getPreferredSize() : std::nullopt;
                return size.has_value() ? size->width : 0;
            };
            const auto w0 = n > 0 ? widthOf (0) : 0;
            const auto wl = n > 0 ? widthOf (n - 1) : 0;
            const juce::Rectangle<int> track (w0 / 2, 22, std::max (std::max (w - w0 / 2, 0) - wl / 2, 0), 3);
            layout.setPartBounds (PartKeys::BACK, { 0, 0, w, h });
            layout.setPartBounds (PartKeys::SLOT, track);
            layout.setPartBounds (PartKeys::FRONT, track);
            layout.setPartBounds (PartKeys::BAR, track);
            layout.setPartBounds (PartKeys::CAPTION, { 7, 5, w - 14, 13 });
            if (n == 0)
                return;
            const auto step = n > 1 ? (float) (track.getWidth() - 7 * n) / (float) (n - 1) : 0.0f;
            auto pos = (float) track.getX();
            for (int i = 0; i < n; ++i)
            {
                const auto pw = widthOf (i);
                layout.setPartBounds (i, { (int) pos - pw / 2 + 4, 0, pw, h });
                pos += step + 7.0f;
            }
        });
}

std::unique_ptr<LambdaControlLayout> FlexerControlFactory::createMenuLayout (bool withStepButtons)
{
    return std::make_unique<LambdaControlLayout> (
        [withStepButtons] (LambdaControlLayout& layout)
        {
            auto* control = layout.getControl();
            if (control == nullptr)
                return;
            const auto w = control->getWidth();
            const auto h = control->getHeight();
            layout.setPartBounds (PartKeys::BACK, { 0, 0, w, h });
            layout.setPartBounds (PartKeys::CAPTION, { 7, 5, w - 14, 13 });
            const auto g = std::max (h - 12, 0);
            const auto hh = std::min (g, 16);
            layout.setPartBounds (PartKeys::VALUE, { 7, 5 + g - hh, w - 14, hh });
            if (! withStepButtons)
                return;
            const auto right = layout.getPartPreferredSizeOr (PartKeys::RIGHT, {});
            const auto left = layout.getPartPreferredSizeOr (PartKeys::LEFT, {});
            const auto room = w < 4 ? 0 : w - 3;
            const auto r = std::min (room, right.width);
            layout.setPartBounds (PartKeys::RIGHT, { room - r, 3, r, right.height });
            const auto l = std::min (room - r, left.width);
            layout.setPartBounds (PartKeys::LEFT, { room - r - l, 3, l, left.height });
        });
}

//==============================================================================
// Controls

void FlexerControlFactory::addSliderParts (MoveControl& slider,
                                           const Corners& corners,
                                           int kind,
                                           bool fromCentre,
                                           const juce::String& caption,
                                           bool vertical,
                                           bool largeHandleAlways) const
{
    addBackgroundWithCorners (slider, corners, kind);
    addBackground (slider);
    addValueBar (slider, fromCentre, kind, vertical);
    addValueText (slider, vertical);
    addLabelPart (slider, caption, vertical);
    addHandle (slider, kind, vertical, largeHandleAlways);
    attachParameter (slider, nullptr, TopLeft (2, 2));
}

MoveControl* FlexerControlFactory::addSlider (juce::Rectangle<int> bounds,
                                              const Corners& corners,
                                              int kind,
                                              FloatState& state,
                                              bool fromCentre,
                                              const juce::String& caption,
                                              const juce::String& hint,
                                              bool vertical)
{
    auto* slider = new MoveControl (getServiceProvider(),
                                    ValueAdapterCarrier (state),
                                    vertical ? createVerticalSliderLayout (kind) : createHorizontalSliderLayout (false));
    if (! vertical)
        slider->setAxisMode (2);
    addSliderParts (*slider, corners, kind, fromCentre, caption, vertical, false);
    slider->setTip (hint);
    if (m_parent != nullptr)
        slider->place (*m_parent, BoundsPlacement (bounds));
    styleSlider (*slider, kind, true);
    return slider;
}

MoveControl* FlexerControlFactory::addVerticalSlider (juce::Rectangle<int> bounds,
                                                      const Corners& corners,
                                                      int kind,
                                                      FloatState& state,
                                                      bool fromCentre,
                                                      const juce::String& caption,
                                                      const juce::String& hint)
{
    return addSlider (bounds, corners, kind, state, fromCentre, caption, hint, true);
}

MoveControl* FlexerControlFactory::addHorizontalSlider (juce::Rectangle<int> bounds,
                                                        const Corners& corners,
                                                        int kind,
                                                        FloatState& state,
                                                        bool fromCentre,
                                                        const juce::String& caption,
                                                        const juce::String& hint)
{
    return addSlider (bounds, corners, kind, state, fromCentre, caption, hint, false);
}

juce::ColourGradient
FlexerControlFactory::mixGradient (float v, const juce::Rectangle<float>& area, juce::Colour c1, juce::Colour c2)
{
    // The handle is 8 wide; its left edge leads the gradient.
    const auto x = area.getX(), y = area.getY(), w = area.getWidth();
    const auto handle = x + (w - 8.0f) * v;
    if (v < 0.5f)
    {
        const auto t = std::pow (2.0f * v, 3.0f);
        return juce::ColourGradient (c1, handle, y, c2.interpolatedWith (c1, t), x + w, y, false);
    }
    const auto t = std::pow (2.0f - 2.0f * v, 3.0f);
    return juce::ColourGradient (c2.interpolatedWith (c1, t), x, y, c1, handle, y, false);
}

MoveControl* FlexerControlFactory::addHorizontalGradientSlider (juce::Rectangle<int> bounds,
                                                                const Corners& corners,
                                                                FloatState& state,
                                                                const juce::String& caption,
                                                                const juce::String& hint)
{
    auto* slider =
        new MoveControl (getServiceProvider(), ValueAdapterCarrier (state), createHorizontalSliderLayout (false));
    slider->setAxisMode (2);
    addBackgroundWithCorners (*slider, corners, 0);
    addBackground (*slider);
    auto* gradient = new GradientElement (getServiceProvider(),
                                          {},
                                          StyleWrapper (&ProductStyles::createPanGradient, { m_moduleId, m_band }));
    gradient->m_gradientFunction =
        [] (float v, const juce::Rectangle<float>& area, ControlState, juce::Colour c1, juce::Colour c2)
    { return mixGradient (v, area, c1, c2); };
    slider->addPart (PartKeys::FRONT, gradient);
    addValueText (*slider, false);
    addLabelPart (*slider, caption, false);
    addHandle (*slider, 0, false, false);
    attachParameter (*slider, nullptr, TopLeft (2, 2));
    slider->setTip (hint);
    if (m_parent != nullptr)
        slider->place (*m_parent, BoundsPlacement (bounds));
    styleSlider (*slider, 0, true);
    return slider;
}

MoveControl* FlexerControlFactory::addHorizontalValuesSlider (juce::Rectangle<int> bounds,
                                                              const Corners& corners,
                                                              int kind,
                                                              ValueAdapter& adapter,
                                                              const juce::StringArray& names,
                                                              const juce::String& caption,
                                                              const juce::String& hint)
{
    auto* slider = new FlexerControlFactoryDetail::ValuesSlider (getServiceProvider(),
                                                                 ValueAdapterCarrier (adapter),
                                                                 createHorizontalValuesSliderLayout());
    slider->setAxisMode (2);
    addBackgroundWithCorners (*slider, corners, kind);
    addBackground (*slider);
    addValueText (*slider, false);
    addLabelPart (*slider, caption, false);
    addHandle (*slider, kind, false, false);
    for (int i = 0; i < names.size(); ++i)
        addValuesSliderValueSelector (*slider, i, names[i]);

    slider->setWheelEnabled (true);
    slider->setSnapEnabled (true);
    const auto n = adapter.getNumChoices();
    std::vector<float> stops;
    for (int i = 0; i < n; ++i)
        stops.push_back (n > 1 ? (float) i / (float) (n - 1) : 0.0f);
    slider->setSnapPoints (std::move (stops));

    slider->setTip (hint);
    attachParameter (*slider, nullptr, TopLeft (2, 2));
    styleSliderParts (*slider, kind != 0, true);
    if (m_parent != nullptr)
        slider->place (*m_parent, BoundsPlacement (bounds));
    return slider;
}

SelectControl* FlexerControlFactory::addMenu (juce::Rectangle<int> bounds,
                                              const Corners& corners,
                                              ValueAdapter& adapter,
                                              const juce::String& caption,
                                              const juce::String& hint)
{
    const auto& sp = getServiceProvider();
    auto* menu = new SelectControl (sp, ValueAdapterCarrier (adapter), createMenuLayout (withStepButtons));
    addBackgroundWithCorners (*menu, corners, 0);
    addLabelPart (*menu, caption, false);
    menu->addPart (PartKeys::VALUE, new LabelElement (sp, LabelText (menu->createStringConverterFromItemValues()), {}));
    if (withStepButtons)
    {
        menu->addPart (PartKeys::LEFT, createMenuArrow (true));
        menu->addPart (PartKeys::RIGHT, createMenuArrow (false));
    }
    menu->setTip (hint);
    if (m_parent != nullptr)
        menu->place (*m_parent, BoundsPlacement (bounds));
    attachParameter (*menu, nullptr, TopLeft (2, 2));
    styleMenu (*menu, true);
    return menu;
}

FlipControl* FlexerControlFactory::createFlipButton (juce::Rectangle<int> bounds,
                                                     const Corners& corners,
                                                     int kind,
                                                     ValueAdapter& adapter,
                                                     bool largeText,
                                                     const juce::String& label,
                                                     const juce::String& hint)
{
    const auto& sp = getServiceProvider();
    auto* button = new FlipControl (sp, ValueAdapterCarrier (adapter));
    addBackgroundWithCorners (*button, corners, kind);
    auto* text = new LabelElement (sp, LabelText (label), {});
    button->addPart (PartKeys::LABEL, text);
    attachParameter (*button, nullptr, TopLeft (2, 2));
    styleLabelPart (*button, true);
    AttributeList overrides;
    overrides.set (LabelElement::fontAttribute(), fontForSize (largeText ? 4 : 1));
    overrides.set (LabelElement::justificationAttribute(), juce::Justification (36));
    text->applyStyleWithOverrides (FlexerControlFactoryDetail::single (std::move (overrides)));
    button->setTip (hint);
    if (m_parent != nullptr)
        button->place (*m_parent, BoundsPlacement (bounds));
    return button;
}

FlipControl* FlexerControlFactory::addIconBoolOption (juce::Rectangle<int> bounds,
                                                      const Corners& corners,
                                                      ValueAdapter& adapter,
                                                      const juce::String& caption,
                                                      const BinaryObject& offIcon,
                                                      const BinaryObject& onIcon,
                                                      const juce::String& hint)
{
    const auto& sp = getServiceProvider();
    auto* option = new FlipControl (sp,
                                    ValueAdapterCarrier (adapter),
                                    std::make_unique<LambdaControlLayout> (
                                        [] (LambdaControlLayout& layout)
                                        {
                                            const auto area = layout.getControlArea();
                                            layout.setPartBounds (PartKeys::BACK, area);
                                            layout.setPartBounds (PartKeys::CAPTION, { area.getX(), area.getY() + 5, area.getWidth(), 16 });
                                            layout.setPartBounds (PartKeys::FRONT,
                                                                  { area.getX(), area.getY() + 18, area.getWidth(), std::max (0, area.getHeight() - 18) });
                                        }));
    addBackgroundWithCorners (*option, corners, 0);
    addLabelPart (*option, caption, true);
    // The off icon in the states of value 0, the on icon in those of value 1.
    const std::array<const BinaryObject*, controlStateCount> icons{ &offIcon, &offIcon, &offIcon, &onIcon, &onIcon, &onIcon, &offIcon };
    option->addPart (PartKeys::FRONT, new SvgElement (sp, icons, {}));
    attachParameter (*option, nullptr, TopLeft (2, 2));
    styleIconBoolOption (*option, true);
    option->setTip (hint);
    if (m_parent != nullptr)
        option->place (*m_parent, BoundsPlacement (bounds));
    return option;
}

void FlexerControlFactory::styleIconBoolOption (CompositeControl& option, bool active) const
{
    using namespace FlexerControlFactoryDetail;
    const std::tuple<FlexerId, Defs::Band, bool> args{ m_moduleId, m_band, active };
    restyle (option, PartKeys::CAPTION, StyleWrapper (&S::createControlCaption, args));
    restyle (option, PartKeys::FRONT, StyleWrapper (&S::createLiquidControlIcon, args));
    option.repaint();
}

void FlexerControlFactory::addMenuItemWithHint (const HintMenu& menu, int valueIndex, const juce::String& hint)
{
    auto* lookAndFeel = menu.lookAndFeel != nullptr ? menu.lookAndFeel : menu.builder.getLookAndFeel();
    menu.builder.addCustomItem (
        valueIndex + 1,
        std::make_unique<MenuItemWithHintComponent> (menu.values.getTextForIndex (valueIndex), hint, lookAndFeel));
}

//==============================================================================
// Envelope, master, selector and icon controls

namespace FlexerControlFactoryDetail
{
/** The layout of the master and envelope sliders: a narrow bar at the right edge, caption and value at the left. */
std::unique_ptr<LambdaControlLayout> narrowBarLayout (int captionWidth, int captionY, int valueY)
{
    return std::make_unique<LambdaControlLayout> (
        [captionWidth, captionY, valueY] (LambdaControlLayout& layout)
        {
            const auto area = layout.getControlArea();
            const auto w = area.getWidth();
            const auto h = area.getHeight();
            layout.setPartBounds (PartKeys::BACK, area);
            layout.setPartBounds (PartKeys::SLOT, { w - 7, 3, 3, h - 6 });
            layout.setPartBounds (PartKeys::BAR, { w - 7, 3, 3, h - 6 });
            layout.setPartBounds (PartKeys::CAPTION, { 5, captionY, captionWidth < 0 ? w + captionWidth : captionWidth, 11 });
            layout.setPartBounds (PartKeys::VALUE, { 5, valueY, 54, 12 });
        });
}

BarElement* flatBar (const ServiceProvider& sp, bool bipolar, const StyleWrapper& style)
{
    auto* bar = new BarElement (sp, BarElement::vertical (bipolar), style);
    AttributeList overrides;
    overrides.set (BarElement::handleWidthAttribute(), 0);
    overrides.set (BarElement::handleHeightAttribute(), 0);
    bar->applyStyleWithOverrides (single (std::move (overrides)));
    return bar;
}
} // namespace FlexerControlFactoryDetail

MoveControl* FlexerControlFactory::addMasterSlider (juce::Component& parent,
                                                    FloatState& state,
                                                    bool bipolar,
                                                    const juce::String& caption,
                                                    const juce::String& tip,
                                                    bool active)
{
    using namespace FlexerControlFactoryDetail;
    const auto& sp = getServiceProvider();
    auto* slider = new MoveControl (sp, ValueAdapterCarrier (state), narrowBarLayout (-15, 3, 15));
    slider->addPart (PartKeys::BACK, new BackgroundElement (sp, {}));
    slider->addPart (PartKeys::SLOT, new BackgroundElement (sp, {}));
    slider->addPart (PartKeys::BAR, flatBar (sp, bipolar, {}));
    slider->addPart (PartKeys::CAPTION, new LabelElement (sp, LabelText (caption), {}));
    slider->addPart (PartKeys::VALUE, new LabelElement (sp, LabelText (std::function<juce::String (float)>{}), {}));
    slider->setTip (tip);
    attachParameter (*slider, nullptr, TopLeft (2, 2));
    slider->place (parent, BoundsPlacement (parent.getLocalBounds()));
    styleMasterSlider (*slider, active);
    return slider;
}

void FlexerControlFactory::styleMasterSlider (CompositeControl& slider, bool active) const
{
    using namespace FlexerControlFactoryDetail;
    if (auto* part = slider.findPart (PartKeys::BACK))
        part->setStyle (StyleWrapper (&S::createMasterSliderBack));
    if (auto* part = slider.findPart (PartKeys::SLOT))
        part->setStyle (StyleWrapper (&S::createMasterSliderSlot, { active }));
    restyle (slider, PartKeys::BAR, StyleWrapper (&S::createEnvSliderBar, { m_moduleId, m_band, active }));
    if (auto* part = slider.findPart (PartKeys::CAPTION))
        part->setStyle (StyleWrapper (&S::createMasterSliderCaption, { m_moduleId, m_band, active }));
    if (auto* part = slider.findPart (PartKeys::VALUE))
        part->setStyle (StyleWrapper (&S::createMasterSliderValue, { m_moduleId, m_band, active }));
    slider.repaint();
}

MoveControl* FlexerControlFactory::addEnvSlider (juce::Component& parent,
                                                 FloatState& state,
                                                 bool bipolar,
                                                 const juce::String& caption,
                                                 const juce::String& tip,
                                                 bool active)
{
    using namespace FlexerControlFactoryDetail;
    const auto& sp = getServiceProvider();
    const std::tuple<FlexerId, Defs::Band, bool> args{ m_moduleId, m_band, active };
    auto* slider = new MoveControl (sp, ValueAdapterCarrier (state), narrowBarLayout (40, 4, 16));
    slider->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&S::createEnvPanelBack)));
    slider->addPart (PartKeys::SLOT, new BackgroundElement (sp, StyleWrapper (&S::createEnvSliderSlot, { active })));
    slider->addPart (PartKeys::BAR, flatBar (sp, bipolar, StyleWrapper (&S::createEnvSliderBar, args)));
    slider->addPart (PartKeys::CAPTION,
                     new LabelElement (sp, LabelText (caption), StyleWrapper (&S::createControlCaption, args)));
    slider->addPart (PartKeys::VALUE,
                     new LabelElement (sp,
                                       LabelText (std::function<juce::String (float)>{}),
                                       StyleWrapper (&S::createEnvSliderValue, args)));
    slider->setTip (tip);
    attachParameter (*slider, nullptr, TopLeft (2, 2));
    slider->place (parent, BoundsPlacement (parent.getLocalBounds()));
    return slider;
}

MoveControl* FlexerControlFactory::createLargeEnvSlider (const juce::String& caption,
                                                         ValueAdapterCarrier adapter,
                                                         MeterGeometry geometry,
                                                         AtomicPeakValue& firstPeak,
                                                         AtomicPeakValue* secondPeak,
                                                         const StyleWrapper& firstStyle,
                                                         const StyleWrapper& secondStyle,
                                                         bool withCenterLine,
                                                         bool variant)
{
    using namespace FlexerControlFactoryDetail;
    const auto& sp = getServiceProvider();
    auto track = std::make_shared<juce::Rectangle<int>>();
    auto layout = std::make_unique<LambdaControlLayout> (
        [track] (LambdaControlLayout& l)
        {
            auto* control = l.getControl();
            if (control == nullptr)
                return;
            const auto w = control->getWidth();
            const auto h = control->getHeight();
            if (control->isInLayoutPass())
            {
                l.setPartBounds (PartKeys::BACK, { 0, 0, w, h });
                *track = { w / 2 - 7, 9, 14, h - 51 };
                l.setPartBounds (PartKeys::SLOT, *track);
                l.setPartBounds (PartKeys::CAPTION, { 0, h - 34, w, 13 });
                l.setPartBounds (PartKeys::VALUE, { 0, h - 21, w, 14 });
                l.setPartBounds (PartKeys::CENTER, { track->getX(), track->getY() + track->getHeight() / 2, 14, 1 });
                if (control->findPart (PartKeys::RIGHT) != nullptr)
                {
                    const auto lw = track->getWidth() - (track->getWidth() - 1) / 2 - 1;
                    l.setPartBounds (PartKeys::LEFT, { track->getX(), track->getY(), lw, track->getHeight() });
                    const auto gap = track->getWidth() - lw > 0 ? 1 : 0;
                    l.setPartBounds (PartKeys::RIGHT,
                                     { track->getX() + lw + gap, track->getY(), track->getWidth() - lw - gap, track->getHeight() });
                }
                else
                {
                    l.setPartBounds (PartKeys::LEFT, *track);
                }
            }
            const auto v = normalisedValueOf (*control);
            l.setPartBounds (PartKeys::HANDLE,
                             { track->getX() + 15, track->getY() + (int) ((float) track->getHeight() * (1.0f - v)) - 4, 8, 9 });
        });
    auto* slider = new MoveControl (sp, std::move (adapter), std::move (layout));
    const std::tuple<FlexerId, Defs::Band, bool> args{ m_moduleId, m_band, variant };
    slider->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&S::createLargeEnvSliderBack)));
    slider->addPart (PartKeys::SLOT, new BackgroundElement (sp, StyleWrapper (&S::createLargeEnvSliderSlot)));
    slider->addPart (PartKeys::LEFT, new MeterElement (sp, MeterElement::atomicPeak (firstPeak), geometry, firstStyle));
    if (secondPeak != nullptr)
        slider->addPart (PartKeys::RIGHT, new MeterElement (sp, MeterElement::atomicPeak (*secondPeak), geometry, secondStyle));
    if (withCenterLine)
        slider->addPart (PartKeys::CENTER, new BackgroundElement (sp, StyleWrapper (&S::createLargeEnvSliderCenter)));
    auto* captionLabel = new LabelElement (sp, LabelText (caption), StyleWrapper (&S::createControlCaption, args));
    AttributeList overrides;
    overrides.set (LabelElement::justificationAttribute(), juce::Justification (12));
    captionLabel->applyStyleWithOverrides (single (std::move (overrides)));
    slider->addPart (PartKeys::CAPTION, captionLabel);
    slider->addPart (PartKeys::HANDLE,
                     new SvgElement (sp, svg ("icon_slider_handle.1a.svg"), StyleWrapper (&S::createLargeEnvSliderIcon, { variant })));
    slider->addPart (PartKeys::VALUE,
                     new LabelElement (sp,
                                       LabelText (std::function<juce::String (float)>{}),
                                       StyleWrapper (&S::createLargeEnvSliderValue, args)));
    slider->m_relayoutOnValueChange = true;
    MousePositioning::viaHandle (slider, PartKeys::HANDLE, {});
    attachParameter (*slider, nullptr, TopLeft (2, 2));
    return slider;
}

SetControl* FlexerControlFactory::createSelector (juce::Component& parent,
                                                  const Placement& placement,
                                                  ValueAdapterCarrier adapter,
                                                  int value,
                                                  const juce::String& text,
                                                  const juce::String& tip,
                                                  bool variant,
                                                  bool small)
{
    using namespace FlexerControlFactoryDetail;
    const auto& sp = getServiceProvider();
    auto* selector = new SetControl (sp, std::move (adapter), {}, value);
    selector->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&S::createSelectorButtonBackground)));
    const std::tuple<FlexerId, Defs::Band, bool> args{ m_moduleId, m_band, variant };
    selector->addPart (PartKeys::FRONT,
                       new LabelElement (sp,
                                         LabelText (text),
                                         small ? StyleWrapper (&S::createSelectorButtonLabel, args)
                                               : StyleWrapper (&S::createIconSelectorLabel, args)));
    selector->setTip (tip);
    selector->place (parent, placement);
    return selector;
}

SetControl* FlexerControlFactory::createIconSelector (juce::Component& parent,
                                                      const Placement& placement,
                                                      ValueAdapterCarrier adapter,
                                                      int value,
                                                      const juce::String& text,
                                                      const juce::String& tip,
                                                      bool variant)
{
    return createSelector (parent, placement, std::move (adapter), value, text, tip, variant, false);
}

SetControl* FlexerControlFactory::createSmallSelector (juce::Component& parent,
                                                       const Placement& placement,
                                                       ValueAdapterCarrier adapter,
                                                       int value,
                                                       const juce::String& text,
                                                       const juce::String& tip,
                                                       bool variant)
{
    return createSelector (parent, placement, std::move (adapter), value, text, tip, variant, true);
}

std::vector<SetControl*> FlexerControlFactory::addOptionRow (juce::Component& parent,
                                                             ValueAdapter& adapter,
                                                             const juce::String& caption,
                                                             const juce::StringArray& texts,
                                                             const std::vector<int>& values,
                                                             const juce::String& tip,
                                                             bool variant)
{
    using namespace FlexerControlFactoryDetail;
    const auto& sp = getServiceProvider();
    auto* captionLabel =
        new LabelElement (sp, LabelText (caption), StyleWrapper (&S::createControlCaption, { m_moduleId, m_band, variant }));
    AttributeList overrides;
    overrides.set (LabelElement::justificationAttribute(), juce::Justification (9));
    captionLabel->applyStyleWithOverrides (single (std::move (overrides)));
    captionLabel->setBounds (5, 4, 54, 12);
    parent.addAndMakeVisible (captionLabel);

    std::vector<SetControl*> buttons;
    const auto n = texts.size();
    int sum = 0;
    for (int i = 0; i < n; ++i)
    {
        const auto value = i < (int) values.size() ? values[(size_t) i] : i;
        auto* button = createIconSelector (parent, TopLeft (0, 15), ValueAdapterCarrier (adapter), value, texts[i], tip, variant);
        sum += button->getWidth();
        buttons.push_back (button);
    }
    if (buttons.empty())
        return buttons;

    const auto free = parent.getWidth() - 2 - sum;
    const auto gap = n > 1 ? (double) free / (double) (n - 1) : 0.0;
    auto x = 1.0;
    for (auto* button : buttons)
    {
        button->setTopLeftPosition ((int) x, 15);
        x += button->getWidth() + gap;
    }
    auto* last = buttons.back();
    last->setTopLeftPosition (parent.getWidth() - 1 - last->getWidth(), 15);
    return buttons;
}

FlipControl* FlexerControlFactory::createIconToggle (ValueAdapterCarrier adapter, const BinaryObject& icon, bool variant)
{
    using namespace FlexerControlFactoryDetail;
    const auto& sp = getServiceProvider();
    auto* toggle = new FlipControl (sp, std::move (adapter), {}, 0, true);
    const std::tuple<FlexerId, Defs::Band, bool> args{ m_moduleId, m_band, variant };
    toggle->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&S::createFlipIconButtonBack, args)));
    toggle->addPart (PartKeys::FRONT, new SvgElement (sp, icon, StyleWrapper (&S::createFlipIconButtonIcon, args)));
    return toggle;
}

FlipControl* FlexerControlFactory::createFlipIcon (ValueAdapterCarrier adapter, const BinaryObject& icon, const juce::String& tip)
{
    auto* toggle = createIconToggle (std::move (adapter), icon, true);
    attachParameter (*toggle, nullptr, TopLeft (2, 2));
    toggle->setTip (tip);
    return toggle;
}

FlipControl* FlexerControlFactory::addAutoToggle (juce::Component& parent, BoolState& state, const juce::String& tip, bool variant)
{
    auto* toggle = createIconToggle (ValueAdapterCarrier (state), FlexerControlFactoryDetail::svg ("icon_auto.1a.svg"), variant);
    toggle->setTip (tip);
    const auto size = toggle->getPreferredSize().value_or (ElementSize{ 16, 16 });
    toggle->setSize (std::max (size.width, 1), std::max (size.height, 1));
    toggle->place (parent, TopLeft (parent.getWidth() - 10 - toggle->getWidth(), 3));
    return toggle;
}

MoveControl* FlexerControlFactory::addIconSlider (juce::Rectangle<int> bounds,
                                                  const Corners& corners,
                                                  FloatState& state,
                                                  const BinaryObject& icon,
                                                  const juce::String& tip)
{
    using namespace FlexerControlFactoryDetail;
    const auto& sp = getServiceProvider();
    auto* slider = new MoveControl (sp,
                                    ValueAdapterCarrier (state),
                                    std::make_unique<LambdaControlLayout> (
                                        [] (LambdaControlLayout& layout)
                                        {
                                            const auto area = layout.getControlArea();
                                            const auto w = area.getWidth();
                                            const auto h = area.getHeight();
                                            const auto iconSize = layout.getPartPreferredSizeOr (PartKeys::FRONT, {});
                                            layout.setPartBounds (PartKeys::BACK, area);
                                            layout.setPartBounds (PartKeys::SLOT, { w - 6, 3, 3, h - 6 });
                                            layout.setPartBounds (PartKeys::BAR, { w - 6, 3, 3, h - 6 });
                                            layout.setPartBounds (PartKeys::FRONT, { 0, 0, iconSize.width, iconSize.height });
                                            layout.setPartBounds (PartKeys::VALUE,
                                                                  { iconSize.width + 3, 0, std::max (w - iconSize.width - 3, 12) - 12, h });
                                        }));
    const std::tuple<FlexerId, Defs::Band, bool> args{ m_moduleId, m_band, true };
    auto* back = new BackgroundElement (sp, StyleWrapper (&S::createControlBackground, { false }));
    AttributeList overrides;
    overrides.set (BackgroundElement::cornersAttribute(), corners);
    back->applyStyleWithOverrides (single (std::move (overrides)));
    slider->addPart (PartKeys::BACK, back);
    slider->addPart (PartKeys::SLOT, new BackgroundElement (sp, StyleWrapper (&S::createSliderSlot, { false, true })));
    slider->addPart (PartKeys::BAR, flatBar (sp, false, StyleWrapper (&S::createSliderBar, args)));
    slider->addPart (PartKeys::VALUE,
                     new LabelElement (sp, LabelText (std::function<juce::String (float)>{}), StyleWrapper (&S::createControlValue, args)));
    slider->addPart (PartKeys::FRONT, new SvgElement (sp, icon, StyleWrapper (&S::createControlIcon, args)));
    attachParameter (*slider, nullptr, TopLeft (2, 2));
    slider->setTip (tip);
    if (m_parent != nullptr)
        slider->place (*m_parent, BoundsPlacement (bounds));
    return slider;
}

std::unique_ptr<LambdaControlLayout> FlexerControlFactory::createVerticalTriggerSliderLayout()
{
    auto track = std::make_shared<juce::Rectangle<int>>();
    return std::make_unique<LambdaControlLayout> (
        [track] (LambdaControlLayout& layout)
        {
            auto* control = layout.getControl();
            if (control == nullptr)
                return;
            const auto w = control->getWidth();
            const auto h = control->getHeight();
            if (control->isInLayoutPass())
            {
                *track = { (w - 5) / 2, 40, 5, std::max (h - 40, 5) - 5 };
                layout.setPartBounds (PartKeys::BACK, { 0, 0, w, h });
                layout.setPartBounds (PartKeys::SLOT, *track);
                layout.setPartBounds (PartKeys::BAR, *track);
                layout.setPartBounds (PartKeys::CAPTION, { 0, 5, w, 13 });
                layout.setPartBounds (PartKeys::VALUE, { 0, 17, w, 16 });
            }
            const auto v = FlexerControlFactoryDetail::normalisedValueOf (*control);
            layout.setPartBounds (PartKeys::HANDLE,
                                  { track->getX() - 4, track->getY() + (int) ((float) (track->getHeight() - 1) * (1.0f - v)) - 6, 37, 13 });
        });
}

std::pair<int, int> FlexerControlFactory::rangeHandlePositions (const RangeSliderControl& slider)
{
    const auto& style = slider.getStyle();
    const auto* sizeValue = style.get (RangeSliderControl::handleSizeAttribute());
    const auto* middleValue = style.get (RangeSliderControl::minimumMiddleSizeAttribute());
    const auto* distanceValue = style.get (RangeSliderControl::minimumDistanceAttribute());
    const auto* bordersValue = style.get (RangeSliderControl::bordersAttribute());
    const auto s = sizeValue != nullptr ? *sizeValue : 0;
    const auto m = middleValue != nullptr ? *middleValue : 0;
    const auto d = distanceValue != nullptr ? *distanceValue : 0.0f;
    const auto borders = bordersValue != nullptr ? *bordersValue : juce::BorderSize<float>();
    const auto bl = borders.getLeft();
    const auto br = borders.getRight();
    const auto span = slider.getWidth() - (2 * s + m + (int) (bl + br));
    const auto* low = slider.getLowAdapter();
    const auto* high = slider.getHighAdapter();
    const auto vL = low != nullptr ? low->getValueNormalised() : 0.0f;
    const auto vH = high != nullptr ? high->getValueNormalised() : 1.0f;
    const auto room = d < 1.0f ? 1.0f - d : 1.0f;
    const auto lowValue = vL < 0.0f ? 0.0f : std::min (vL, 1.0f - d);
    const auto highValue = vH < lowValue + d ? lowValue + d : std::min (vH, 1.0f);
    const auto xL = (int) bl + s / 2 + (int) ((float) span * lowValue / room);
    const auto xH = s + m + s / 2 + (int) bl + (int) ((float) span * (highValue - d) / room);
    return { xL, xH };
}

namespace FlexerControlFactoryDetail
{
/** A handle part of a range slider: its own layout, laid out again on every value change. */
CompositeControl* addRangePart (RangeSliderControl& slider,
                                const juce::Identifier& id,
                                bool low,
                                std::function<void (LambdaControlLayout&, RangeSliderControl&, bool)> layout)
{
    auto* part = slider.createPartControl (ElementId (id),
                                           low ? RangeSliderControl::lowHandle : RangeSliderControl::highHandle,
                                           true,
                                           true,
                                           std::make_unique<LambdaControlLayout> (
                                               [&slider, low, layout] (LambdaControlLayout& l) { layout (l, slider, low); }));
    part->m_relayoutOnValueChange = true;
    return part;
}
} // namespace FlexerControlFactoryDetail

RangeSliderControl* FlexerControlFactory::addHorizontalBandSlider (juce::Rectangle<int> bounds,
                                                                   const Corners& corners,
                                                                   const juce::String& caption,
                                                                   FloatState& low,
                                                                   const juce::String& lowCaption,
                                                                   FloatState& high,
                                                                   const juce::String& highCaption,
                                                                   const juce::String& tip)
{
    using namespace FlexerControlFactoryDetail;
    const auto& sp = getServiceProvider();
    auto* slider = new RangeSliderControl (sp,
                                           ValueAdapterCarrier (low),
                                           ValueAdapterCarrier (high),
                                           std::make_unique<LambdaControlLayout> (
                                               [] (LambdaControlLayout& l)
                                               {
                                                   const auto area = l.getControlArea();
                                                   const auto w = area.getWidth();
                                                   const auto h = area.getHeight();
                                                   const juce::Rectangle<int> track (7, (h - 4) / 2, std::max (w - 14, 0), 4);
                                                   l.setPartBounds (PartKeys::BACK, area);
                                                   l.setPartBounds (PartKeys::BACK1, area);
                                                   l.setPartBounds (PartKeys::SLOT, track);
                                                   l.setPartBounds (PartKeys::FRONT, { 0, track.getY(), std::max (w, 0), 4 });
                                                   l.setPartBounds (PartKeys::CAPTION, { 7, 5, w - 14, 13 });
                                                   l.setPartBounds (PartKeys::LEFT, area);
                                                   l.setPartBounds (PartKeys::RIGHT, area);
                                               }));
    slider->setStyle (StyleWrapper (&S::createBandRangeSlider));
    AttributeList cornersOverride;
    cornersOverride.set (BackgroundElement::cornersAttribute(), corners);
    auto* back = new BackgroundElement (sp, StyleWrapper (&S::createBandRangeSliderBack, { false }));
    back->applyStyleWithOverrides (single (cornersOverride));
    slider->addPart (PartKeys::BACK, back);
    auto* rangeBack = new RangeSliderBackElement (sp);
    rangeBack->setStyle (StyleWrapper (&S::createBandRangeSliderTrack, { false }));
    AttributeList rangeCorners;
    rangeCorners.set (RangeSliderBackElement::cornersAttribute(), corners);
    rangeBack->applyStyleWithOverrides (single (rangeCorners));
    slider->addPart (PartKeys::BACK1, rangeBack);
    slider->addPart (PartKeys::SLOT, new BackgroundElement (sp, StyleWrapper (&S::createSliderSlot, { false, true })));
    slider->addPart (PartKeys::CAPTION,
                     new LabelElement (sp, LabelText (caption), StyleWrapper (&S::createControlCaption, { m_moduleId, m_band, true })));
    auto* range = new RangeSliderElement (sp);
    range->setStyle (StyleWrapper (&S::createBandRangeSliderRange, { m_moduleId, m_band }));
    slider->addPart (PartKeys::FRONT, range);

    const auto handleLayout = [] (LambdaControlLayout& l, RangeSliderControl& owner, bool isLow)
    {
        auto* control = l.getControl();
        const auto w = control->getWidth();
        const auto h = control->getHeight();
        if (control->isInLayoutPass())
        {
            l.setPartBounds (PartKeys::CAPTION, { 7, 5, w - 14, 13 });
            const auto hh = std::min (h - 9, 16);
            l.setPartBounds (PartKeys::VALUE, { 7, h - 4 - hh, w - 14, hh });
        }
        const auto [xL, xH] = rangeHandlePositions (owner);
        l.setPartBounds (PartKeys::HANDLE, { (isLow ? xL : xH) - 7, h / 2 - 7, 14, 14 });
    };
    for (const auto isLow : { true, false })
    {
        auto* part = addRangePart (*slider, isLow ? PartKeys::LEFT : PartKeys::RIGHT, isLow, handleLayout);
        auto* handleCaption = new LabelElement (sp,
                                                LabelText (isLow ? lowCaption : highCaption),
                                                StyleWrapper (&S::createControlCaption, { m_moduleId, m_band, true }));
        if (! isLow)
        {
            AttributeList right;
            right.set (LabelElement::justificationAttribute(), juce::Justification (10));
            handleCaption->applyStyleWithOverrides (single (right));
        }
        part->addPart (PartKeys::CAPTION, handleCaption);
        part->addPart (PartKeys::VALUE,
                       new LabelElement (sp,
                                         LabelText (std::function<juce::String (float)>{}),
                                         StyleWrapper (&S::createBandRangeSliderValue, { isLow, m_moduleId, m_band })));
        part->addPart (PartKeys::HANDLE, new SvgElement (sp, svg ("slider_handle_8.8a.svg"), StyleWrapper (&S::createBandRangeSliderHandle)));
    }
    slider->setTip (tip);
    if (m_parent != nullptr)
        slider->place (*m_parent, BoundsPlacement (bounds));
    return slider;
}

RangeSliderControl* FlexerControlFactory::addEnvBandSlider (juce::Component& parent, FloatState& high, FloatState& low, bool withHandles)
{
    using namespace FlexerControlFactoryDetail;
    const auto& sp = getServiceProvider();
    auto* slider = new RangeSliderControl (sp,
                                           ValueAdapterCarrier (low),
                                           ValueAdapterCarrier (high),
                                           std::make_unique<LambdaControlLayout> (
                                               [] (LambdaControlLayout& l)
                                               {
                                                   const auto area = l.getControlArea();
                                                   const auto w = area.getWidth();
                                                   l.setPartBounds (PartKeys::SLOT, { 10, 5, w - 20, 3 });
                                                   l.setPartBounds (PartKeys::BACK, area);
                                                   l.setPartBounds (PartKeys::FRONT, { 0, 5, w, 3 });
                                                   l.setPartBounds (PartKeys::LEFT, area);
                                                   l.setPartBounds (PartKeys::RIGHT, area);
                                               }));
    slider->setStyle (StyleWrapper (&S::createEnvRangeSlider));
    auto* rangeBack = new RangeSliderBackElement (sp);
    rangeBack->setStyle (StyleWrapper (&S::createEnvRangeSliderTrack));
    slider->addPart (PartKeys::BACK, rangeBack);
    slider->addPart (PartKeys::SLOT, new BackgroundElement (sp, StyleWrapper (&S::createEnvRangeSliderSlot)));
    auto* range = new RangeSliderElement (sp);
    range->setStyle (StyleWrapper (&S::createEnvRangeSliderRange, { m_moduleId, m_band }));
    slider->addPart (PartKeys::FRONT, range);

    const auto handleLayout = [] (LambdaControlLayout& l, RangeSliderControl& owner, bool isLow)
    {
        auto* control = l.getControl();
        if (control->isInLayoutPass())
            l.setPartBounds (PartKeys::VALUE, { isLow ? 9 : 42, 12, 50, 12 });
        const auto [xL, xH] = rangeHandlePositions (owner);
        l.setPartBounds (PartKeys::HANDLE, { isLow ? xL - 7 : xH - 6, 0, 13, 13 });
    };
    for (const auto isLow : { true, false })
    {
        auto* part = addRangePart (*slider, isLow ? PartKeys::LEFT : PartKeys::RIGHT, isLow, handleLayout);
        part->addPart (PartKeys::VALUE,
                       new LabelElement (sp,
                                         LabelText (std::function<juce::String (float)>{}),
                                         StyleWrapper (&S::createEnvRangeSliderValue, { isLow, m_moduleId, m_band })));
        if (withHandles)
            part->addPart (PartKeys::HANDLE, new SvgElement (sp, svg ("slider_handle_7.8a.svg"), StyleWrapper (&S::createEnvRangeSliderHandle)));
    }
    slider->setTip (texts().envelopeFollowerBandSlider.value);
    const auto w = parent.getWidth();
    const auto h = parent.getHeight();
    slider->place (parent, BoundsPlacement ({ 0, h - std::min (h, 25), w, 24 }));
    return slider;
}
