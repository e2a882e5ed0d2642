#include "ui/editor/BandsplitControl.h"

#include "model/BandSplitState.h"
#include "ui/editor/BandsplitGeometry.h"
#include "ui/editor/StateChangeListener.h"
#include "ui/kit/MouseMovable.h"
#include "ui/kit/MouseMovableStateAdapter.h"

namespace BandsplitControlDetail
{
bool isHostChord (const juce::ModifierKeys& mods)
{
    return mods.isCtrlDown() && mods.isAltDown() && mods.isCommandDown();
}
} // namespace BandsplitControlDetail

/** One band: its caption and underline; a click selects it. */
class BandsplitControl::Band final : public BxComponent
{
public:
    Band (const ServiceProvider& provider, BandsplitControl& owner, int index)
        : BxComponent (provider)
        , m_owner (owner)
        , m_index (index)
    {
        static const std::array<const char*, 3> captions{ "Low", "Mid", "High" };
        m_caption = captions[(size_t) index];
    }

    void mouseDown (const juce::MouseEvent& event) override
    {
        if (BandsplitControlDetail::isHostChord (event.mods))
            return;
        m_owner.getSplit().selectedBand.set ((Defs::Band) m_index, StateUpdateContext::make (StateUpdateContext::userEdit));
    }

    void paint (juce::Graphics& g) override
    {
        const bool active = (int) m_owner.getSplit().selectedBand.getValue() == m_index;
        if (isMouseOverOrDragging())
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
            g.fillRect (0, 0, getWidth(), getHeight() - 5);
        }
        g.setColour (active ? juce::Colour (0xffec7811) : juce::Colour (0xff000000));
        g.fillRect (0, getHeight() - 9, getWidth(), 4);
        g.setColour (active ? juce::Colour (0xffafafb2) : juce::Colour (0xff7e7e82));
        g.setFont (juce::Font ("Verdana", 11.0f, juce::Font::plain));
        g.drawText (m_caption, juce::Rectangle<int> (8, 10, 100, 14), juce::Justification::topLeft, false);
    }

private:
    BandsplitControl& m_owner;
    int m_index;
    juce::String m_caption;
};

/** The grip of one split: a dashed line; it leaves the editor's edges and the middle between close handles free. */
class BandsplitControl::Handle final : public BxComponent
{
public:
    Handle (const ServiceProvider& provider, BandsplitControl& owner, int index)
        : BxComponent (provider)
        , m_owner (owner)
        , m_index (index)
    {
    }

    bool hitTest (int x, int y) override
    {
        const auto& sibling = m_owner.getHandle (1 - m_index);
        return BandsplitGeometry::handleHits (getBounds(), sibling.getBounds(), m_owner.getWidth(), getHeight(), x, y);
    }

    void paint (juce::Graphics& g) override
    {
        const float length = (float) getHeight() - 5.0f;
        if (length < 0.1f)
            return;
        g.setColour (isMouseButtonDown() ? juce::Colours::white : (isMouseOver() ? juce::Colour (0xffd2d2d2) : juce::Colour (0xffafafb2)));
        const float x = std::floor ((float) getWidth() * 0.5f);
        const float dashes[] = { 4.0f, 5.0f };
        g.drawDashedLine (juce::Line<float> (x, 1.0f, x, (float) getHeight() - 4.0f), dashes, 2, 2.0f);
    }

private:
    BandsplitControl& m_owner;
    int m_index;
};

/** The translucent response of a band with its filter slopes. */
class BandsplitControl::Slope final : public BxComponent
{
public:
    using BxComponent::BxComponent;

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
        g.setColour (juce::Colour (0xffec7811).withAlpha ((juce::uint8) 0x0d));
        g.fillPath (path);
    }

    int left = 0;
    int right = 0;
};

/** Drags one split: horizontal, no wheel, kept half an octave from the other split. */
class BandsplitControl::SplitMovable final : public MouseMovable
{
public:
    SplitMovable (const ServiceProvider& provider, juce::Component& component, BandSplitState& split, bool low)
        : MouseMovable (provider, component)
        , m_split (split)
        , m_low (low)
    {
        setAxisMode (1);
        setWheelEnabled (false);
        setDefaultValue (low ? 0.0f : 1.0f);
    }

    float constrain (float value) override
    {
        const float other = m_low ? m_split.highFrequencyParameter.getValue() : m_split.lowFrequencyParameter.getValue();
        return BandsplitGeometry::constrainSplit (m_low, value, other);
    }

private:
    BandSplitState& m_split;
    bool m_low;
};

/** Drags the middle band: both splits move together, each as one gesture. */
class BandsplitControl::CentreMovable final : public MouseMovable
{
public:
    CentreMovable (const ServiceProvider& provider, juce::Component& component, BandsplitControl& owner)
        : MouseMovable (provider, component)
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
        setValueSilently (0.5f);
        m_startLow = split.lowFrequencyParameter.getValue();
        m_startHigh = split.highFrequencyParameter.getValue();
        split.lowFrequencyParameter.beginGesture();
        split.highFrequencyParameter.beginGesture();
        m_owner.m_centreDrag = true;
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
        m_owner.m_centreDrag = false;
        auto& split = m_owner.getSplit();
        split.lowFrequencyParameter.endGesture();
        split.highFrequencyParameter.endGesture();
        setValueSilently (0.5f);
    }

    void resetToDefault (float) override
    {
        // A double-click removes the low and the high band.
        onDragStarted();
        const auto edit = StateUpdateContext::make (StateUpdateContext::userEdit);
        m_owner.getSplit().lowFrequencyParameter.set (0.0f, edit);
        m_owner.getSplit().highFrequencyParameter.set (1.0f, edit);
        onDragEnded();
    }

private:
    BandsplitControl& m_owner;
    float m_startLow = 0.0f;
    float m_startHigh = 1.0f;
};

BandsplitControl::BandsplitControl (const ServiceProvider& provider, BandSplitState& split)
    : BxComponent (provider)
    , m_split (split)
{
    for (int i = 0; i < 3; ++i)
    {
        auto* slope = new Slope (provider);
        slope->setInterceptsMouseClicks (false, false);
        addChildComponent (slope);
        m_slopes[(size_t) i] = slope;
    }
    for (int i = 0; i < 3; ++i)
    {
        auto* band = new Band (provider, *this, i);
        addAndMakeVisible (band);
        m_bands[(size_t) i] = band;
    }
    for (int i = 0; i < 2; ++i)
    {
        auto* handle = new Handle (provider, *this, i);
        addAndMakeVisible (handle);
        m_handles[(size_t) i] = handle;
    }

    const std::array<std::pair<juce::Component*, bool>, 4> dragged{
        { { m_handles[0], true }, { m_bands[0], true }, { m_handles[1], false }, { m_bands[2], false } }
    };
    for (const auto& [component, low] : dragged)
    {
        auto movable = std::make_unique<SplitMovable> (provider, *component, split, low);
        new MouseMovableStateAdapter (provider, low ? (FloatState&) split.lowFrequencyParameter : (FloatState&) split.highFrequencyParameter, *movable);
        m_splitMovables.push_back (std::move (movable));
    }
    m_centreMovable = std::make_unique<CentreMovable> (provider, *m_bands[1], *this);

    auto relayout = std::make_unique<StateChangeListener> (
        [this] (StateUpdateContext)
        {
            layoutBands();
            repaint();
        });
    split.lowFrequencyParameter.attach (relayout.get());
    split.highFrequencyParameter.attach (relayout.get());
    split.lowSlope.attach (relayout.get());
    split.highSlope.attach (relayout.get());
    split.selectedBand.attach (relayout.get());
    m_listeners.push_back (std::move (relayout));
}

BandsplitControl::~BandsplitControl()
{
    while (! m_listeners.empty())
        m_listeners.pop_back();
    m_centreMovable.reset();
    m_splitMovables.clear();
    deleteAllChildren();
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

void BandsplitControl::resized()
{
    layoutBands();
    for (auto& movable : m_splitMovables)
        movable->setSensitivity (1.0f / (float) juce::jmax (getWidth(), 200), 0.005f);
}

void BandsplitControl::layoutBands()
{
    const auto layout = BandsplitGeometry::layOut (m_split.lowFrequencyParameter.getValue(),
                                                   m_split.highFrequencyParameter.getValue(),
                                                   (int) m_split.lowSlope.getValue(),
                                                   (int) m_split.highSlope.getValue(),
                                                   getWidth(),
                                                   getHeight());
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    const bool anyActive = m_split.lowFrequencyParameter.getValue() > 0.0f || m_split.highFrequencyParameter.getValue() < 1.0f;
    const int selected = (int) m_split.selectedBand.getValue();
    for (size_t i = 0; i < 3; ++i)
    {
        m_slopes[i]->left = layout.leftSlope[i];
        m_slopes[i]->right = layout.rightSlope[i];
        m_slopes[i]->setBounds (layout.slopes[i]);
        m_slopes[i]->setVisible (anyActive && (int) i == selected);
        m_bands[i]->setBounds (layout.bands[i]);
    }
    for (size_t i = 0; i < 2; ++i)
        m_handles[i]->setBounds (layout.handles[i]);
}
