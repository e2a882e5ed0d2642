#include "ui/editor/BandsplitControl.h"

#include "model/BandSplitState.h"
#include "tables/NameTables.h"
#include "ui/editor/BandsplitGeometry.h"
#include "ui/editor/StateChangeListener.h"
#include "ui/factory/ProductUiFactory.h"
#include "ui/kit/CompositeControl.h"
#include "ui/kit/ControlElement.h"
#include "ui/kit/ControlLayout.h"
#include "ui/kit/MouseMovable.h"
#include "ui/kit/MouseMovableStateAdapter.h"
#include "ui/kit/TipClient.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/elements/SvgElement.h"
#include "ui/kit/menus/MenuBuilder.h"
#include "ui/kit/menus/SelectControl.h"
#include "ui/lookandfeel/UiResources.h"
#include "ui/modules/FlexerControlFactory.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/StyleWrapper.h"
#include "ui/texts/Texts.h"

#include <limits>
#include <optional>

namespace BandsplitControlDetail
{
using S = ProductStyles;

bool isHostChord (const juce::ModifierKeys& mods)
{
    return mods.isCtrlDown() && mods.isAltDown() && mods.isCommandDown();
}

constexpr int readoutWidth = 46;
constexpr int readoutHeight = 15;
} // namespace BandsplitControlDetail

/** One band: its caption and underline, a hover shape; a click selects it. While it is dragged it stays hovered
    wherever the hidden pointer goes. */
class BandsplitBand final : public ControlElement, public Control
{
public:
    BandsplitBand (const ServiceProvider& provider, BandsplitControl& owner, int index)
        : ControlElement (provider)
        , Control (provider, this)
        , m_owner (owner)
        , m_index (index)
    {
        installMouseStateHandler();
        getMouseStateHandler()->m_keepOverWhileDragging = true;
        m_caption = NameTables::getBandName (index);
        setTip (index == 0 ? texts().kestrelonBandLow.value : (index == 1 ? texts().kestrelonBandMid.value : texts().kestrelonBandHigh.value));
        setStyle (StyleWrapper (&BandsplitControlDetail::S::createBandsplitBand, { owner.getFlexerId(), (Defs::Band) index }));
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    }

    const ConfigurableClass& getConfigurableClass() const override { return BandsplitBandAttributes::getEffectiveClass(); }

    void mouseDown (const juce::MouseEvent& event) override
    {
        ControlElement::mouseDown (event);
        if (BandsplitControlDetail::isHostChord (event.mods))
            return;
        auto& selected = m_owner.getSplit().selectedBand;
        selected.set ((Defs::Band) m_index, StateUpdateContext::make (StateUpdateContext::userEdit));
    }

    void resized() override
    {
        const juce::Rectangle<int> inner (3, 0, std::max (m_owner.getWidth() - 6, 0), std::max (m_owner.getHeight(), 0));
        m_softLeft = ! inner.contains (getX(), getY());
        m_softRight = ! inner.contains (getRight(), getY());
    }

    void paint (juce::Graphics& g) override
    {
        const auto& attributes = BandsplitBandAttributes::get();
        const auto& style = getStyle();
        g.setColour (style.getOrFallback (active ? attributes.UNDERLINE_ACTIVE : attributes.UNDERLINE));
        g.fillRect (0, getHeight() - 9, getWidth(), 4);
        g.setColour (style.getOrFallback (active ? attributes.TEXT_ACTIVE : attributes.TEXT));
        if (const auto* font = style.get (attributes.FONT); font != nullptr && font->has_value())
            g.setFont (**font);
        const auto* indentValue = style.get (attributes.INDENT);
        const int indent = indentValue != nullptr ? (int) *indentValue : 8;
        g.drawText (m_caption, juce::Rectangle<int> (indent, 10, 100, 14), juce::Justification::topLeft, false);
        if (showsHover())
        {
            juce::Path hover;
            hover.addRoundedRectangle (0.0f, 0.0f, (float) getWidth(), (float) getHeight() - 5.0f, 3.0f, 3.0f, m_softLeft, m_softRight, false, false);
            g.setColour (style.getOrFallback (attributes.HOVER));
            g.fillPath (hover);
        }
    }

    /** The hover shape shows while the mouse is over the band or presses it, and while its state is forced. */
    bool showsHover() const
    {
        const auto state = getMouseState();
        return state == MouseState::OVER || state == MouseState::DOWN;
    }

    /** Holds the band in its hovered look (the middle band while both splits are dragged), or lets it follow the
        mouse again. */
    void forceOver (bool force)
    {
        auto* handler = getMouseStateHandler();
        handler->m_forcedState = force ? std::optional<MouseState> (MouseState::OVER) : std::nullopt;
        handler->update();
        repaint();
    }

    bool active = false;

private:
    BandsplitControl& m_owner;
    int m_index;
    bool m_softLeft = false;
    bool m_softRight = false;
    juce::String m_caption;
};

/** The grip of one split: a dashed line with the grip icon at its foot; it leaves the editor's edges and the middle
    between close handles free, the icon always takes the mouse. While it is dragged it stays hovered. */
class BandsplitHandle final : public ControlElement, public Control
{
public:
    BandsplitHandle (const ServiceProvider& provider, BandsplitControl& owner, int index)
        : ControlElement (provider)
        , Control (provider, this)
        , m_owner (owner)
        , m_index (index)
    {
        installMouseStateHandler();
        getMouseStateHandler()->m_keepOverWhileDragging = true;
        setTip (index == 0 ? texts().kestrelonBandsplitLowFreq.value : texts().kestrelonBandsplitHighFreq.value);
        setStyle (StyleWrapper (&BandsplitControlDetail::S::createBandsplitHandle));
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
        m_icon = new SvgElement (provider,
                                 UiResources::find ("slider_handle_8.8a.svg"),
                                 StyleWrapper (&BandsplitControlDetail::S::createBandsplitHandleFront));
        m_icon->setOwnerControl (this);
        addAndMakeVisible (m_icon);
    }

    const ConfigurableClass& getConfigurableClass() const override { return ReactiveControlAttributes::getEffectiveClass(); }

    /** The icon at its own size, centred and standing on the handle's foot. */
    void resized() override
    {
        const auto size = m_icon->getPreferredSize().value_or (ElementSize{});
        m_icon->setBounds ((getWidth() - size.width) / 2, getHeight() - size.height, size.width, size.height);
        m_iconTop = m_icon->getY();
    }

    bool hitTest (int x, int y) override
    {
        if (y >= m_iconTop)
            return true;
        const auto& sibling = m_owner.getHandle (1 - m_index);
        return BandsplitGeometry::handleHits (getBounds(), sibling.getBounds(), m_owner.getWidth(), getHeight(), x, y);
    }

    void controlStateChanged() override
    {
        ControlElement::controlStateChanged();
        m_icon->controlStateChanged();
    }

    /** The pressed look, forced while the middle band or the outer band next to this handle is dragged. */
    void forceDown (bool force)
    {
        auto* handler = getMouseStateHandler();
        const std::optional<MouseState> forced = force ? std::optional<MouseState> (MouseState::DOWN) : std::nullopt;
        if (handler->m_forcedState == forced)
            return;
        handler->m_forcedState = forced;
        handler->update();
        repaint();
    }

    const SvgElement& getIcon() const noexcept { return *m_icon; }

    void paint (juce::Graphics& g) override
    {
        const auto& attributes = ReactiveControlAttributes::get();
        const auto& style = getStyle();
        const auto state = getMouseState();
        const bool down = state == MouseState::DOWN;
        const bool over = state == MouseState::OVER;
        if (over)
        {
            const auto sibling = m_owner.getHandle (1 - m_index).getBounds();
            for (int x = 0; x < getWidth(); ++x)
                if (BandsplitGeometry::handleHits (getBounds(), sibling, m_owner.getWidth(), getHeight(), x, 0))
                {
                    int end = x;
                    while (end < getWidth() && BandsplitGeometry::handleHits (getBounds(), sibling, m_owner.getWidth(), getHeight(), end, 0))
                        ++end;
                    g.setColour (style.getOrFallback (attributes.FILL_OVER));
                    g.fillRect (x, 0, end - x, std::max (getHeight(), 9) - 9);
                    break;
                }
        }
        const float length = (float) getHeight() - 5.0f;
        if (length < 0.1f)
            return;
        g.setColour (style.getOrFallback (down ? attributes.OUTLINE_DOWN
                                               : (over ? attributes.OUTLINE_OVER : attributes.OUTLINE)));
        const float x = std::floor ((float) getWidth() * 0.5f);
        const float dashes[] = { 4.0f, 5.0f };
        g.drawDashedLine (juce::Line<float> (x, 1.0f, x, (float) getHeight() - 4.0f), dashes, 2, 2.0f);
    }

private:
    BandsplitControl& m_owner;
    int m_index;
    SvgElement* m_icon = nullptr;
    int m_iconTop = std::numeric_limits<int>::max();
};

/** The translucent response of a band with its filter slopes. */
class BandsplitSlope final : public ConfigurableElement
{
public:
    BandsplitSlope (const ServiceProvider& provider, FlexerId id, int index)
        : ConfigurableElement (provider)
    {
        setStyle (StyleWrapper (&BandsplitControlDetail::S::createBandsplitSlope, { id, (Defs::Band) index }));
        setInterceptsMouseClicks (false, false);
    }

    const ConfigurableClass& getConfigurableClass() const override { return BandsplitSlopeAttributes::getEffectiveClass(); }

    void paint (juce::Graphics& g) override
    {
        const float w = (float) getWidth(), h = (float) getHeight(), k = h / 72.0f;
        const float l = (float) left, r = (float) right;
        juce::Path path;
        path.startNewSubPath (0.0f, h);
        if (left > 0)
        {
            const float a = l / (h - 4.0f) * 6.0f * k;
            path.lineTo (l - a, 6.0f * k);
            path.quadraticTo (l, 0.0f, l + a, 0.0f);
        }
        else
            path.lineTo (0.0f, 0.0f);
        const float x2 = w - r;
        float end = x2;
        if (right > 0)
        {
            const float b = r / (h - 4.0f) * 6.0f * k;
            path.lineTo (x2 - b, 0.0f);
            path.quadraticTo (x2, 0.0f, x2 + b, 6.0f * k);
            end = x2 + r;
        }
        else
            path.lineTo (x2, 0.0f);
        path.lineTo (end, h);
        path.closeSubPath();
        g.setColour (getStyle().getOrFallback (BandsplitSlopeAttributes::get().SLOPE));
        g.fillPath (path);
    }

    int left = 0;
    int right = 0;
};

/** Drags one split: horizontal, no wheel, kept half an octave from the other split. */
class BandsplitControl::SplitMovable final : public MouseMovable
{
public:
    SplitMovable (const ServiceProvider& provider, juce::Component& component, BandsplitControl& owner, bool low)
        : MouseMovable (provider, component)
        , m_component (component)
        , m_owner (owner)
        , m_low (low)
    {
        setAxisMode (1);
        setWheelEnabled (false);
        setDefaultValue (low ? 0.0f : 1.0f);
    }

    float constrain (float value) override
    {
        const auto& split = m_owner.getSplit();
        const float other = m_low ? split.highFrequencyParameter.getValue() : split.lowFrequencyParameter.getValue();
        return BandsplitGeometry::constrainSplit (m_low, value, other);
    }

    void onDragStarted() override
    {
        m_pressScreenPosition = m_component.getScreenPosition();
        m_pressed = true;
        m_owner.m_splitDrag = true;
        m_owner.updateHandleStates();
    }

    void onDragEnded() override
    {
        m_pressed = false;
        m_owner.m_splitDrag = false;
        m_owner.updateHandleStates();
    }

    bool isPressed() const noexcept { return m_pressed; }

    /** The pointer reappears where it was pressed, moved as far as the handle or band moved. */
    void adjustReleasePosition (juce::Point<float>& position) override
    {
        position += (m_component.getScreenPosition() - m_pressScreenPosition).toFloat();
    }

private:
    juce::Component& m_component;
    BandsplitControl& m_owner;
    bool m_low;
    bool m_pressed = false;
    juce::Point<int> m_pressScreenPosition;
};

/** Drags the middle band: both splits move together, each as one gesture. */
class BandsplitControl::CentreMovable final : public MouseMovable
{
public:
    CentreMovable (const ServiceProvider& provider, juce::Component& component, BandsplitControl& owner)
        : MouseMovable (provider, component)
        , m_band (component)
        , m_owner (owner)
    {
        setAxisMode (1);
        setWheelEnabled (false);
        setSensitivity (0.0025f, 0.0025f);
        getMouseListener().m_dragThreshold = 4;
        setValueSilently (0.5f);
    }

    void onDragStarted() override
    {
        auto& split = m_owner.getSplit();
        m_bandAtPress = m_band.getScreenBounds();
        setValueSilently (0.5f);
        m_startLow = split.lowFrequencyParameter.getValue();
        m_startHigh = split.highFrequencyParameter.getValue();
        split.lowFrequencyParameter.beginGesture();
        split.highFrequencyParameter.beginGesture();
        m_owner.m_centreDrag = true;
        m_owner.m_bands[1]->forceOver (true);
        m_owner.updateHandleStates();
    }

    void onValueChanged (float value) override
    {
        if (! m_owner.m_centreDrag)
            return;
        const auto [low, high] = BandsplitGeometry::dragCentre (m_startLow, m_startHigh, value);
        const auto edit = StateUpdateContext::make (StateUpdateContext::userEdit);
        auto& split = m_owner.getSplit();
        split.lowFrequencyParameter.set (low, edit);
        split.highFrequencyParameter.set (high, edit);
    }

    void onDragEnded() override
    {
        if (! m_owner.m_centreDrag)
            return;
        m_owner.m_bands[1]->forceOver (false);
        m_owner.m_centreDrag = false;
        auto& split = m_owner.getSplit();
        split.lowFrequencyParameter.endGesture();
        split.highFrequencyParameter.endGesture();
        setValueSilently (0.5f);
        m_owner.updateHandleStates();
    }

    void resetToDefault (float) override
    {
        // A double-click removes the low and the high band, as one gesture per split: inside a press that already
        // began one (the second press of the double-click) that gesture carries the reset and its release ends it.
        const bool ownGesture = ! m_owner.m_centreDrag;
        if (ownGesture)
            onDragStarted();
        const auto edit = StateUpdateContext::make (StateUpdateContext::userEdit);
        m_owner.getSplit().lowFrequencyParameter.set (0.0f, edit);
        m_owner.getSplit().highFrequencyParameter.set (1.0f, edit);
        m_startLow = 0.0f;
        m_startHigh = 1.0f;
        setValueSilently (0.5f);
        if (ownGesture)
            onDragEnded();
    }

    /** The pointer reappears over the same share of the middle band as at the press. */
    void adjustReleasePosition (juce::Point<float>& position) override
    {
        if (m_bandAtPress.getWidth() <= 0)
            return;
        const float ratio = (position.x - (float) m_bandAtPress.getX()) / (float) m_bandAtPress.getWidth();
        const auto now = m_band.getScreenBounds();
        position.x = (float) now.getX() + ratio * (float) now.getWidth();
    }

private:
    juce::Component& m_band;
    BandsplitControl& m_owner;
    juce::Rectangle<int> m_bandAtPress;
    float m_startLow = 0.0f;
    float m_startHigh = 1.0f;
};

BandsplitControl::BandsplitControl (const ServiceProvider& provider, BandSplitState& split, FlexerId flexerId, SpectrumView::Source spectrum)
    : BxComponent (provider)
    , m_split (split)
    , m_flexerId (flexerId)
{
    // From the bottom: slope shapes, spectrum, bands, handles, then the read-outs always on top.
    for (int i = 0; i < 3; ++i)
    {
        auto* slope = new BandsplitSlope (provider, flexerId, i);
        addChildComponent (slope);
        m_slopes[(size_t) i] = slope;
    }
    m_spectrum = new SpectrumView (provider, spectrum);
    m_spectrum->setStyle (StyleWrapper (&BandsplitControlDetail::S::createBandsplitSpectrum));
    addAndMakeVisible (m_spectrum);
    for (int i = 0; i < 3; ++i)
    {
        auto* band = new BandsplitBand (provider, *this, i);
        addAndMakeVisible (band);
        m_bands[(size_t) i] = band;
    }
    for (int i = 0; i < 2; ++i)
    {
        auto* handle = new BandsplitHandle (provider, *this, i);
        addAndMakeVisible (handle);
        m_handles[(size_t) i] = handle;
    }
    createSelectors();
    createFrequencyDisplays();

    const std::array<std::pair<juce::Component*, bool>, 4> dragged{
        { { m_handles[0], true }, { m_bands[0], true }, { m_handles[1], false }, { m_bands[2], false } }
    };
    for (const auto& [component, low] : dragged)
    {
        auto movable = std::make_unique<SplitMovable> (provider, *component, *this, low);
        new MouseMovableStateAdapter (provider, low ? (FloatState&) split.lowFrequencyParameter : (FloatState&) split.highFrequencyParameter, *movable);
        m_splitMovables.push_back (std::move (movable));
    }
    m_centreMovable = std::make_unique<CentreMovable> (provider, *m_bands[1], *this);

    auto relayout = std::make_unique<StateChangeListener> (
        [this] (StateUpdateContext)
        {
            updateHandleStates();
            layoutBands();
            repaint();
        });
    split.lowFrequencyParameter.attach (relayout.get());
    split.highFrequencyParameter.attach (relayout.get());
    split.lowSlope.attach (relayout.get());
    split.highSlope.attach (relayout.get());
    m_listeners.push_back (std::move (relayout));

    // Each handle is linked to its split's host parameter (the marker the host's automation shows).
    FlexerControlFactory factory (provider, flexerId, Defs::Band::mid, this);
    factory.attachParameter (*m_handles[0], &split.lowFrequencyParameter, TopLeft (19, 2));
    factory.attachParameter (*m_handles[1], &split.highFrequencyParameter, TopLeft (10, 2));

    addMouseListener (this, true);
    updateHandleStates();
}

BandsplitControl::~BandsplitControl()
{
    removeMouseListener (this);
    while (! m_listeners.empty())
        m_listeners.pop_back();
    m_centreMovable.reset();
    m_splitMovables.clear();
    deleteAllChildren();
}

void BandsplitControl::createSelectors()
{
    using namespace BandsplitControlDetail;
    const auto& sp = getServiceProvider();
    const std::array<EnumState<CrossoverFilterSlope>*, 2> slopes{ &m_split.lowSlope, &m_split.highSlope };
    const std::array<juce::String, 2> tips{ texts().kestrelonBandsplitLowSlope.value, texts().kestrelonBandsplitHighSlope.value };
    for (size_t i = 0; i < 2; ++i)
    {
        auto layout = std::make_unique<LambdaControlLayout> (
            [] (LambdaControlLayout& self)
            {
                auto* control = self.getControl();
                if (control == nullptr)
                    return;
                const int w = control->getWidth(), h = control->getHeight();
                const int m = std::min (w, 13);
                if (auto* back = control->findPart (PartKeys::BACK))
                    back->setBounds (0, 0, w, h);
                if (auto* value = control->findPart (PartKeys::VALUE))
                    value->setBounds (5, 0, std::max (w - 5, 0), h);
                if (auto* front = control->findPart (PartKeys::FRONT))
                    front->setBounds (w - m + 2, 0, m, h);
            });
        auto* selector = new SelectControl (sp, ValueAdapterCarrier (*slopes[i]), std::move (layout));
        {
            MenuBuilder builder (sp, {});
            for (int value = 0; value < 3; ++value)
                builder.addItem (slopes[i]->getTextForIndex (value), value + 1);
            selector->setMenu (builder.takeMenu());
        }
        selector->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&S::createBandsplitSelectorBack)));
        selector->addPart (PartKeys::VALUE,
                           new LabelElement (sp, LabelText (selector->createStringConverterFromItemValues()), StyleWrapper (&S::createBandsplitSelectorValue)));
        const auto& down = UiResources::find ("icon_crossover_drop_arrow_down.1a.svg");
        const auto& up = UiResources::find ("icon_crossover_drop_arrow_up.1a.svg");
        selector->addPart (PartKeys::FRONT, new SvgElement (sp, { &down, &down, &down, &up, &up, &up, &down }, StyleWrapper (&S::createBandsplitSelectorArrow)));
        selector->setTip (tips[i]);
        // The module editors' menus: the UI factory's look.
        if (auto* factory = dynamic_cast<ProductUiFactory*> (sp.findService<UiFactory> (ServiceDomain::editor)))
            selector->setLookAndFeel (&factory->getFirstLookAndFeel());
        selector->setAlwaysOnTop (true);
        selector->place (*this, Bounds (0, 0, readoutWidth, readoutHeight));
        selector->setVisible (false);
        selector->m_controlStateCallback = [this] (ControlState) { updateHandleStates(); };
        m_selectors[i] = selector;
    }
}

void BandsplitControl::createFrequencyDisplays()
{
    using namespace BandsplitControlDetail;
    const auto& sp = getServiceProvider();
    const std::array<FloatState*, 2> splits{ &m_split.lowFrequencyParameter, &m_split.highFrequencyParameter };
    for (size_t i = 0; i < 2; ++i)
    {
        auto* display = new CompositeControl (sp, ValueAdapterCarrier (*splits[i]));
        display->setInterceptsMouseClicks (false, false);
        display->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&S::createBandsplitFrequencyBack)));
        display->addPart (PartKeys::VALUE,
                          new LabelElement (sp, LabelText (std::function<juce::String (float)>()), StyleWrapper (&S::createBandsplitFrequencyValue)));
        display->m_relayoutOnValueChange = true;
        display->setAlwaysOnTop (true);
        display->place (*this, Bounds (0, 0, readoutWidth, readoutHeight));
        display->setVisible (false);
        m_frequencyDisplays[i] = display;
    }
}

juce::Component& BandsplitControl::getBand (int index) const
{
    return *m_bands[(size_t) index];
}

juce::Component& BandsplitControl::getHandle (int index) const
{
    return *m_handles[(size_t) index];
}

juce::Component& BandsplitControl::getSlope (int index) const
{
    return *m_slopes[(size_t) index];
}

bool BandsplitControl::isBandActive (int index) const
{
    return m_bands[(size_t) index]->active;
}

void BandsplitControl::resized()
{
    layoutBands();
    for (auto& movable : m_splitMovables)
        movable->setSensitivity (1.0f / (float) juce::jmax (getWidth(), 200), 0.005f);
}

bool BandsplitControl::isPointerInside() const
{
    const auto pointer = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().toInt();
    return isShowing() && getScreenBounds().contains (pointer);
}

void BandsplitControl::mouseEnter (const juce::MouseEvent&)
{
    m_hover = true;
    updateHandleStates();
    layoutBands();
}

void BandsplitControl::mouseMove (const juce::MouseEvent&)
{
    m_hover = true;
    updateHandleStates();
}

void BandsplitControl::mouseExit (const juce::MouseEvent&)
{
    juce::Component::SafePointer<BandsplitControl> safe (this);
    juce::Timer::callAfterDelay (30,
                                 [safe]
                                 {
                                     if (safe == nullptr)
                                         return;
                                     safe->m_hover = safe->isPointerInside();
                                     safe->updateHandleStates();
                                     safe->layoutBands();
                                 });
}

void BandsplitControl::updateHandleStates()
{
    const bool lowActive = m_split.lowFrequencyParameter.getValue() > 0.0f;
    const bool highActive = m_split.highFrequencyParameter.getValue() < 1.0f;
    const bool inside = m_hover && ! m_splitDrag && ! m_centreDrag;
    const std::array<bool, 2> active{ lowActive, highActive };
    for (size_t i = 0; i < 2; ++i)
    {
        // An open popup keeps its selector.
        m_selectors[i]->setVisible (active[i] && (inside || m_selectors[i]->isPopupOpen()));
        m_frequencyDisplays[i]->setVisible (active[i]);
        // The movables run in the order low handle, low band, high handle, high band.
        const bool outerBandPressed =
            m_splitMovables.size() == 4
            && static_cast<const SplitMovable&> (*m_splitMovables[i == 0 ? 1 : 3]).isPressed();
        m_handles[i]->forceDown (m_centreDrag || outerBandPressed);
    }
}

void BandsplitControl::showSelectedBand (int band)
{
    m_displayedBand = band;
    for (int i = 0; i < 3; ++i)
    {
        m_bands[(size_t) i]->active = i == band;
        m_bands[(size_t) i]->repaint();
    }
    layoutBands();
}

void BandsplitControl::layoutBands()
{
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;
    const float low = m_split.lowFrequencyParameter.getValue(), high = m_split.highFrequencyParameter.getValue();
    const auto layout = BandsplitGeometry::layOut (low, high, (int) m_split.lowSlope.getValue(), (int) m_split.highSlope.getValue(), w, h);
    m_spectrum->setBounds (0, 0, w, h - 9);
    const bool anyActive = low > 0.0f || high < 1.0f;
    for (size_t i = 0; i < 3; ++i)
    {
        m_slopes[i]->left = layout.leftSlope[i];
        m_slopes[i]->right = layout.rightSlope[i];
        m_slopes[i]->setBounds (layout.slopes[i]);
        m_slopes[i]->setVisible (anyActive && (int) i == m_displayedBand && isHovered());
        m_slopes[i]->repaint();
        m_bands[i]->setBounds (layout.bands[i]);
    }

    std::vector<std::pair<int, int>> intervals;
    std::vector<size_t> splits;
    const std::array<bool, 2> active{ low > 0.0f, high < 1.0f };
    for (size_t i = 0; i < 2; ++i)
    {
        m_handles[i]->setBounds (layout.handles[i]);
        m_handles[i]->repaint();
        if (! active[i])
            continue;
        const int sw = m_selectors[i]->getWidth();
        const int start = layout.splitX[i] - sw / 2;
        intervals.push_back ({ start, std::max (start, start + sw + 2) });
        splits.push_back (i);
    }
    intervals = BandsplitGeometry::spreadIntervals (std::move (intervals), w);
    for (size_t k = 0; k < splits.size(); ++k)
    {
        const auto i = splits[k];
        m_selectors[i]->setTopLeftPosition (intervals[k].first, h / 2 - m_selectors[i]->getHeight() / 2);
        m_frequencyDisplays[i]->setTopLeftPosition (intervals[k].first, h - 30);
    }
}
