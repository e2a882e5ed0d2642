#include "ui/displays/EnvelopeFollowerKestrelonControls.h"

#include "engine/SharedObjects.h"
#include "model/BandSplitState.h"
#include "model/EnvelopeFollowerKestrelonState.h"
#include "model/FlexerCatalogue.h"
#include "model/PluginState.h"
#include "state/MultiStateListener.h"
#include "ui/displays/OscilloscopeView.h"
#include "ui/kit/Box.h"
#include "ui/kit/ControlElement.h"
#include "ui/kit/ControlLayout.h"
#include "ui/kit/MoveControl.h"
#include "ui/kit/RangeSliderControl.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/BackgroundElements.h"
#include "ui/kit/elements/BarElement.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/elements/SvgElement.h"
#include "ui/kit/menus/FlipControl.h"
#include "ui/lookandfeel/UiResources.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/StyleWrapper.h"
#include "ui/texts/Texts.h"

#include <numeric>

namespace EnvelopeFollowerControlsDetail
{
using S = ProductStyles;

/** A meter description of a tall slider: its caption, whether the centre mark shows, its geometry. */
struct MeterLook
{
    juce::String caption;
    bool centre = false;
    MeterElement::Geometry geometry;
};

const juce::String& tipFor (bool compressor, const Text& compressorTip, const Text& otherTip)
{
    return compressor ? compressorTip.value : otherTip.value;
}
} // namespace EnvelopeFollowerControlsDetail

int EnvelopeFollowerKestrelonControls::monitoringIdFor (int flexerId, int band, int sectionIndex) noexcept
{
    return ((flexerId & 0xFF) << 16) | ((band & 0xFF) << 8) | (sectionIndex & 0xFF);
}

EnvelopeFollowerKestrelonControls::EnvelopeFollowerKestrelonControls (const ServiceProvider& serviceProvider,
                                                                      PluginState& pluginState,
                                                                      const FlexerSectionConfig& row,
                                                                      Defs::Band band,
                                                                      int height)
    : BxComponent (serviceProvider)
    , TimerSlave (serviceProvider)
    , m_pluginState (pluginState)
    , m_flexerId ((FlexerId) row.sectionId.flexerId)
    , m_band (band)
    , m_row (row)
    , m_monitoringId (monitoringIdFor (row.sectionId.flexerId, (int) band, row.sectionId.localSectionIndex))
    , m_factory (serviceProvider, (FlexerId) row.sectionId.flexerId, band, this)
    , m_height (height)
    , m_compressor (row.envelopeIsCompressor)
{
    setSize (collapsedWidth, height);
}

EnvelopeFollowerKestrelonControls::~EnvelopeFollowerKestrelonControls()
{
    if (isMonitoringThis())
        switchMonitoringOff();
    while (! m_listeners.empty())
        m_listeners.pop_back();
    // The children first: the solo switch owns its state and the range display reads the fixed edge.
    deleteOwnedChildren();
}

bool EnvelopeFollowerKestrelonControls::isMonitoringThis() const
{
    const auto& monitoring = m_pluginState.inputMonitoring;
    return monitoring.mode.getValue() != InputMonitoringMode::off
           && monitoring.source.getValue() == Defs::InputMonitoringSource::envelopeFollowers
           && monitoring.instanceId.getValue() == m_monitoringId;
}

void EnvelopeFollowerKestrelonControls::switchMonitoringOff()
{
    auto& mode = m_pluginState.inputMonitoring.mode;
    mode.set (InputMonitoringMode::off, StateUpdateContext::make (mode.getDefaultChangeKind()));
}

void EnvelopeFollowerKestrelonControls::createUi (EnvelopeFollowerSharedObjects& shared,
                                                  EnvelopeFollowerKestrelonState& state)
{
    using namespace EnvelopeFollowerControlsDetail;
    const auto& sp = getServiceProvider();
    const auto& text = texts();
    const auto module10 = m_flexerId == DynamicsFlexerId;
    const std::tuple<FlexerId, Defs::Band> moduleBand{ m_flexerId, m_band };

    // The expand switch: open icon while collapsed, close icon while expanded.
    const auto* open = &UiResources::find ("icon_envelope_open.1a.svg");
    const auto* closed = &UiResources::find ("icon_envelope_close.1a.svg");
    m_expandButton = new FlipControl (sp, ValueAdapterCarrier (state.expanded));
    m_expandButton->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&S::createEnvFollowButtonBack)));
    m_expandButton->addPart (
        PartKeys::FRONT,
        new SvgElement (
            sp,
            std::array<const BinaryObject*, controlStateCount>{ open, open, open, closed, closed, closed, open },
            StyleWrapper (&S::createEnvFollowerIcon, moduleBand)));
    m_expandButton->place (*this, BoundsPlacement ({ 0, 0, 56, 14 }));

    // The power switch with its caption.
    auto powerLayout = std::make_unique<LambdaControlLayout> (
        [] (LambdaControlLayout& l)
        {
            const auto area = l.getControlArea();
            l.setPartBounds (PartKeys::BACK, area);
            l.setPartBounds (PartKeys::FRONT, area);
            l.setPartBounds (PartKeys::LABEL, { 0, 4, area.getWidth(), 18 });
        });
    m_activeButton = new FlipControl (sp, ValueAdapterCarrier (state.active), std::move (powerLayout));
    m_activeButton->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&S::createEnvFollowButtonBack)));
    m_activeButton->addPart (PartKeys::FRONT,
                             new SvgElement (sp,
                                             UiResources::find (m_compressor ? "icon_envelope_power_compressor.1a.svg"
                                                                             : "icon_envelope_power.1a.svg"),
                                             StyleWrapper (&S::createEnvFollowerIcon, moduleBand)));
    if (! m_compressor)
        m_activeButton->addPart (
            PartKeys::LABEL,
            new LabelElement (sp,
                              LabelText ("Envelope"),
                              StyleWrapper (&S::createCaptionLabel, { juce::Justification::centredTop })));
    m_factory.attachParameter (*m_activeButton, nullptr, TopLeft (2, 2));
    m_activeButton->place (*this, BoundsPlacement ({ 0, 15, 56, 38 }));

    // The two tall sliders with their meters.
    const auto sliderHeight = std::max (m_height - 56, 0);
    m_thresholdSlider =
        m_factory.createLargeEnvSlider ("Thresh",
                                        ValueAdapterCarrier (state.threshold),
                                        MeterElement::verticalWithAbove (0.0f, 1.0f),
                                        shared.meters[0],
                                        &shared.meters[1],
                                        StyleWrapper (&S::createEnvFollowerMeter, { m_flexerId, m_band, true, true }),
                                        StyleWrapper (&S::createEnvFollowerMeter, { m_flexerId, m_band, true, false }),
                                        false,
                                        true);
    if (m_row.envelopeThresholdText != nullptr)
        m_thresholdSlider->setTip (m_row.envelopeThresholdText->value);
    m_thresholdSlider->place (*this, BoundsPlacement ({ 0, 56, 54, sliderHeight }));

    m_amountSlider =
        m_factory.createLargeEnvSlider ("Amount",
                                        ValueAdapterCarrier (state.amount),
                                        MeterElement::verticalBipolar (-1.0f, 1.0f),
                                        shared.meters[2],
                                        nullptr,
                                        StyleWrapper (&S::createEnvFollowerBipolarMeter, { m_flexerId, m_band, true }),
                                        StyleWrapper(),
                                        true,
                                        true);
    if (m_row.envelopeAmountText != nullptr)
        m_amountSlider->setTip (m_row.envelopeAmountText->value);
    m_amountSlider->place (*this, BoundsPlacement ({ 54, 56, 54, sliderHeight }));

    // Sidechain, solo and the detector's band.
    m_sidechainBox = new Box (sp, StyleWrapper (&S::createEnvPanelBox));
    m_sidechainBox->place (*this, BoundsPlacement ({ m_amountSlider->getRight() + 3, 56, 101, 61 }));
    auto* in = new LabelElement (sp,
                                 LabelText ("In"),
                                 StyleWrapper (&S::createCaptionLabel, { juce::Justification::topLeft }));
    in->place (*m_sidechainBox, BoundsPlacement ({ 9, 5, 25, 12 }));

    auto* sidechain = m_factory.createFlipIcon (
        ValueAdapterCarrier (state.useSidechain),
        UiResources::find ("icon_sidechain_envelope.1a.svg"),
        tipFor (module10, text.envelopeFollowerUseSidechainCompressor, text.envelopeFollowerUseSidechainKestrelon));
    const auto atRightEdge = [] (ConfigurableElement& icon, juce::Component& box, int right)
    {
        // Right-anchored: the icon takes its own size first.
        if (const auto size = icon.getPreferredSize())
            icon.setSize (size->width, size->height);
        icon.place (box, TopLeft (right - icon.getWidth(), 3));
    };
    atRightEdge (*sidechain, *m_sidechainBox, m_sidechainBox->getWidth() - 26);

    m_solo = new BoolState (false);
    m_soloButton = m_factory.createFlipIcon (
        ValueAdapterCarrier (m_solo, true),
        UiResources::find ("icon_bands_solo.1a.svg"),
        tipFor (module10, text.envelopeFollowerMonitorInputCompressor, text.envelopeFollowerMonitorInput));
    atRightEdge (*m_soloButton, *m_sidechainBox, m_sidechainBox->getWidth() - 6);

    if (m_row.envelopeFilter)
    {
        const auto& tip = tipFor (module10, text.envelopeFollowerFilterFreeCompressor, text.envelopeFollowerFilterFree);
        auto* band = m_factory.createSmallSelector (*m_sidechainBox,
                                                    TopLeft (5, 21),
                                                    ValueAdapterCarrier (state.filterSetupIsFree),
                                                    0,
                                                    "Band",
                                                    tip,
                                                    true);
        auto* free = m_factory.createSmallSelector (*m_sidechainBox,
                                                    TopLeft (38, 21),
                                                    ValueAdapterCarrier (state.filterSetupIsFree),
                                                    1,
                                                    "Free",
                                                    tip,
                                                    true);
        // Each as wide as its name needs, the second right after the first.
        for (auto* choice : { band, free })
            if (auto* label = dynamic_cast<LabelElement*> (choice->findPart (PartKeys::FRONT)))
                if (const auto size = label->getPreferredSize())
                    choice->setBounds (choice == band ? 5 : band->getRight() + 2, 21, size->width + 2, 16);
        m_bandSlider = m_factory.addEnvBandSlider (*m_sidechainBox, state.lpCutoff, state.hpCutoff, true);
        m_bandSlider->setTip (
            tipFor (module10, text.envelopeFollowerBandSliderCompressor, text.envelopeFollowerBandSlider));
        m_factory.attachParameter (*m_bandSlider, &state.hpCutoff, TopLeft (7, 1));
    }

    auto* split = m_pluginState.getFlexerState (m_flexerId);
    auto& low = split != nullptr ? static_cast<FloatState&> (split->split.lowFrequencyParameter) : m_fixedEdge;
    auto& high = split != nullptr ? static_cast<FloatState&> (split->split.highFrequencyParameter) : m_fixedEdge;
    m_fixedEdge.set (m_band == Defs::Band (2) ? 1.0f : 0.0f);
    auto& upper = m_band == Defs::Band (0) ? low : (m_band == Defs::Band (1) ? high : m_fixedEdge);
    auto& lower = m_band == Defs::Band (0) ? m_fixedEdge : (m_band == Defs::Band (1) ? low : high);
    m_bandRangeSlider = m_factory.addEnvBandSlider (*m_sidechainBox, upper, lower, false);
    for (const auto& key : { PartKeys::LEFT, PartKeys::RIGHT })
        if (auto* handle = dynamic_cast<CompositeControl*> (m_bandRangeSlider->findPart (key)))
            if (auto* value = handle->findPart (PartKeys::VALUE))
                value->setVisible (false);
    m_bandRangeSlider->setInterceptsMouseClicks (false, false);

    // The rows.
    m_rowBox = new Box (sp, StyleWrapper (&S::createEnvPanelBox));
    m_rowBox->place (
        *this,
        BoundsPlacement ({ m_amountSlider->getRight() + 3, m_sidechainBox->getBottom() + 3, 101, m_height - 62 }));
    // The choices of a row take the width their names need (scaled down together when the row is too narrow),
    // the first at the left edge, the last at the right edge, the rest evenly between.
    const auto spread = [] (const std::vector<SetControl*>& buttons, int rowWidth)
    {
        const auto n = (int) buttons.size();
        if (n == 0)
            return;
        std::vector<int> widths;
        int total = 0;
        for (auto* button : buttons)
        {
            auto* label = dynamic_cast<LabelElement*> (button->findPart (PartKeys::FRONT));
            const auto size = label != nullptr ? label->getPreferredSize() : std::nullopt;
            widths.push_back (std::max (size.has_value() ? size->width + 4 : 0, 12));
            total += widths.back();
        }
        const auto room = rowWidth - 2 - (n - 1);
        if (total > room)
            for (auto& width : widths)
                width = width * room / total;
        const auto used = std::accumulate (widths.begin(), widths.end(), 0);
        const auto gap = n > 1 ? (double) (rowWidth - 2 - used) / (double) (n - 1) : 0.0;
        auto x = 1.0;
        for (int i = 0; i < n; ++i)
        {
            const auto width = widths[(size_t) i];
            const auto left = i == n - 1 ? rowWidth - 1 - width : (int) x;
            buttons[(size_t) i]->setBounds (left, 15, width, 16);
            x += width + gap;
        }
    };
    const auto addRow = [this, &sp]
    {
        auto* row = new BxComponent (sp);
        row->place (*m_rowBox, BoundsPlacement ({ 0, 0, 91, 32 }));
        return row;
    };
    if (m_row.envelopeModeSelector)
    {
        const auto follow = m_row.envelopeModeFollow;
        auto* modeRow = addRow();
        spread (m_factory.addOptionRow (*modeRow,
                                        state.mode,
                                        "Mode",
                                        follow ? juce::StringArray{ "Follow", "Duck" }
                                               : juce::StringArray{ "Add", "Multiply" },
                                        follow ? std::vector<int>{ 1, 0 } : std::vector<int>{ 0, 1 },
                                        text.envelopeFollowerModeKestrelon.value,
                                        true),
                modeRow->getWidth());
    }
    m_factory.addEnvSlider (*addRow(),
                            state.attack,
                            false,
                            "Attack",
                            tipFor (module10, text.envelopeFollowerAttackCompressor, text.envelopeFollowerAttack),
                            true);
    m_factory.addEnvSlider (*addRow(),
                            state.hold,
                            false,
                            "Hold",
                            tipFor (module10, text.envelopeFollowerHoldCompressor, text.envelopeFollowerHold),
                            true);
    auto* release =
        m_factory.addEnvSlider (*addRow(),
                                state.release,
                                false,
                                "Release",
                                tipFor (module10, text.envelopeFollowerReleaseCompressor, text.envelopeFollowerRelease),
                                true);
    m_factory.addAutoToggle (*release, state.autoRelease, text.envelopeFollowerAutoRelease.value, true);
    if (m_row.envelopeMakeup && m_compressor)
    {
        auto* makeup =
            m_factory.addEnvSlider (*addRow(), state.makeup, true, "Makeup", text.envelopeFollowerMakeup.value, true);
        m_factory.addAutoToggle (*makeup, state.autoMakeup, text.envelopeFollowerAutoMakeup.value, true);
    }
    if (m_row.envelopeShift)
        m_factory.addEnvSlider (*addRow(), state.offset, true, "Shift", text.envelopeFollowerOffset.value, true);
    if (! m_compressor)
    {
        juce::StringArray names;
        for (const auto factor : m_row.multipliers)
            names.add (juce::String (factor) + "x");
        // The row stands for the depth host parameter as a whole: it carries the link the host asks for over its
        // caption, and the marker.
        m_depthRow = new ControlElement (sp);
        m_depthRow->setInterceptsMouseClicks (true, true);
        m_depthRow->place (*m_rowBox, BoundsPlacement ({ 0, 0, 91, 32 }));
        spread (m_factory.addOptionRow (*m_depthRow,
                                        state.depth,
                                        "Depth",
                                        names,
                                        { 0, 1, 2 },
                                        text.envelopeFollowerDepth.value,
                                        true),
                m_depthRow->getWidth());
        m_factory.attachParameter (*m_depthRow, &state.depth, TopLeft (2, 2));
    }
    stackRows();
    layout (false);
}

void EnvelopeFollowerKestrelonControls::stackRows()
{
    if (m_rowBox == nullptr)
        return;
    int y = 5;
    for (auto* child : m_rowBox->getChildren())
    {
        child->setTopLeftPosition (5, y);
        if (child->isVisible())
            y += child->getHeight() + 4;
    }
}

void EnvelopeFollowerKestrelonControls::updateMeters (int mode)
{
    using namespace EnvelopeFollowerControlsDetail;
    MeterLook threshold{ "Thresh", false, MeterElement::verticalWithAbove (0.0f, 1.0f) };
    MeterLook amount;
    if (m_compressor)
    {
        threshold.geometry = MeterElement::vertical (-60.0f, 0.0f);
        amount = { "Ratio", false, MeterElement::verticalFromTop (-60.0f, 0.0f) };
    }
    else if (mode == 1)
        amount = { "Amount", false, MeterElement::vertical (0.0f, 2.0f) };
    else if (mode == 0 && m_row.envelopeModeFollow)
        amount = { "Amount", false, MeterElement::verticalFromTop (-2.0f, 0.0f) };
    else if (mode == 0)
        amount = { "Amount", true, MeterElement::verticalBipolar (-2.0f, 2.0f) };

    if (m_amountSlider != nullptr && amount.geometry)
    {
        if (auto* caption = dynamic_cast<LabelElement*> (m_amountSlider->findPart (PartKeys::CAPTION)))
            caption->setText (LabelText (amount.caption));
        if (auto* meter = dynamic_cast<MeterElement*> (m_amountSlider->findPart (PartKeys::LEFT)))
            meter->setGeometry (amount.geometry);
        if (auto* centre = m_amountSlider->findPart (PartKeys::CENTER))
            centre->setVisible (amount.centre);
        m_amountSlider->repaint();
    }
    if (m_thresholdSlider != nullptr)
    {
        if (auto* caption = dynamic_cast<LabelElement*> (m_thresholdSlider->findPart (PartKeys::CAPTION)))
            caption->setText (LabelText (threshold.caption));
        for (const auto& key : { PartKeys::LEFT, PartKeys::RIGHT })
            if (auto* meter = dynamic_cast<MeterElement*> (m_thresholdSlider->findPart (key)))
                meter->setGeometry (threshold.geometry);
        m_thresholdSlider->repaint();
    }
    stackRows();
}

void EnvelopeFollowerKestrelonControls::layout (bool expanded)
{
    if (m_layoutLocked)
        return;
    const auto width = expanded ? expandedWidth : collapsedWidth;
    setSize (width, m_height);
    for (auto* button : { m_activeButton, m_expandButton })
        if (button != nullptr)
            button->setSize (width, button->getHeight());
    if (m_thresholdSlider != nullptr && m_amountSlider != nullptr)
    {
        m_thresholdSlider->setTopLeftPosition (expanded ? 0 : collapsedWidth, m_thresholdSlider->getY());
        m_amountSlider->setTopLeftPosition (expanded ? collapsedWidth : 0, m_amountSlider->getY());
    }
}

void EnvelopeFollowerKestrelonControls::registerStateListeners (EnvelopeFollowerKestrelonState& state)
{
    const auto meters = [this, &state] { updateMeters ((int) state.mode.getValue()); };
    m_listeners.push_back (makeMultiStateListener (meters, state.mode));
    meters();
    m_listeners.push_back (makeMultiStateListener (meters, state.depth));
    meters();

    if (m_row.envelopeFilter && m_bandSlider != nullptr)
    {
        const auto filterSetup = [this, &state]
        {
            const auto free = state.filterSetupIsFree.getValue();
            m_bandSlider->setVisible (free);
            m_bandSlider->setInterceptsMouseClicks (free, free);
            m_bandRangeSlider->setVisible (! free);
            m_bandRangeSlider->repaint();
        };
        m_listeners.push_back (makeMultiStateListener (filterSetup, state.filterSetupIsFree));
        filterSetup();
    }

    const auto power = [this, &state]
    {
        const auto on = state.active.getValue();
        if (! on && m_solo->getValue())
            m_solo->set (false, StateUpdateContext::make (0));
        m_soloButton->setInterceptsMouseClicks (on, on);
    };
    m_listeners.push_back (makeMultiStateListener (power, state.active));
    power();

    m_soloButton->setOnClick (
        [this]
        {
            auto& monitoring = m_pluginState.inputMonitoring;
            if (m_solo->getValue())
            {
                InputMonitoringStateModel request;
                request.mode.set (InputMonitoringMode::analysedSignal, StateUpdateContext::make (1));
                request.source.set (Defs::InputMonitoringSource::envelopeFollowers);
                request.instanceId.set (m_monitoringId);
                auto context = StateUpdateContext::make (0);
                monitoring.getCurrentModifier()->assign (request, context);
            }
            else if (isMonitoringThis())
            {
                switchMonitoringOff();
            }
        });

    auto& monitoring = m_pluginState.inputMonitoring;
    const auto followMonitoring = [this]
    {
        const auto ours = isMonitoringThis();
        if (m_solo->getValue() != ours)
            m_solo->set (ours, StateUpdateContext::make (0));
    };
    m_listeners.push_back (
        makeMultiStateListener (followMonitoring, monitoring.mode, monitoring.source, monitoring.instanceId));
    followMonitoring();

    setVisible (true);
}

void EnvelopeFollowerKestrelonControls::tick()
{
    if (m_thresholdSlider != nullptr)
        m_thresholdSlider->repaint();
    if (m_amountSlider != nullptr)
        m_amountSlider->repaint();
}

void EnvelopeFollowerKestrelonControls::visibilityChanged()
{
    BxComponent::visibilityChanged();
    if (! isVisible() && m_solo != nullptr && m_solo->getValue())
        m_solo->set (false, StateUpdateContext::make (0));
}

EnvelopeFollowerOscilloscopeAdapter::EnvelopeFollowerOscilloscopeAdapter (const ServiceProvider& serviceProvider,
                                                                          OscilloscopeView& view,
                                                                          EnvelopeFollowerKestrelonControls& controls,
                                                                          juce::Component* first,
                                                                          juce::Component* second,
                                                                          OscilloscopeFader fader)
    : TimerSlave (serviceProvider)
    , m_view (&view)
    , m_controls (controls)
    , m_first (first)
    , m_second (second)
    , m_fader (std::move (fader))
    , m_savedViewMode (view.getViewMode())
{
    m_controls.addMouseListener (this, true);
}

EnvelopeFollowerOscilloscopeAdapter::~EnvelopeFollowerOscilloscopeAdapter()
{
    m_controls.removeMouseListener (this);
}

void EnvelopeFollowerOscilloscopeAdapter::showDetectorTrace (bool on)
{
    if (m_view == nullptr || m_view->getNumLayers() < 4)
        return;
    m_view->getLayer (3).m_visible = on;
    m_view->getLayer (0).m_visible = ! on;
}

void EnvelopeFollowerOscilloscopeAdapter::restoreView()
{
    m_over = false;
    if (m_view != nullptr)
    {
        m_view->setViewMode (m_savedViewMode);
        m_view->refresh();
    }
    showDetectorTrace (false);
}

void EnvelopeFollowerOscilloscopeAdapter::mouseEnter (const juce::MouseEvent&)
{
    if (++m_hoverCount == 1 && m_view != nullptr)
    {
        m_over = false;
        m_savedViewMode = m_view->getViewMode();
        m_view->setViewMode (2);
    }
}

void EnvelopeFollowerOscilloscopeAdapter::mouseExit (const juce::MouseEvent&)
{
    m_hoverCount = std::max (0, m_hoverCount - 1);
    if (m_hoverCount == 0)
        restoreView();
}

void EnvelopeFollowerOscilloscopeAdapter::updateHover()
{
    const auto isUnderMouse = [] (juce::Component* c) { return c != nullptr && c->isMouseOver (true); };
    m_over = isUnderMouse (m_first) || isUnderMouse (m_second);
    showDetectorTrace (m_over);
}

void EnvelopeFollowerOscilloscopeAdapter::tick()
{
    const auto step = [] (float value, bool up) { return std::clamp (value + (up ? 0.2f : -0.2f), -0.6f, 1.0f); };
    const auto a = step (m_fadeA, m_hoverCount > 0 || keepHighlight);
    const auto b = step (m_fadeB, m_over);
    if (a == m_fadeA && b == m_fadeB)
        return;
    m_fadeA = a;
    m_fadeB = b;
    const auto smooth = [] (float value)
    {
        const auto t = std::max (0.0f, value);
        return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
    };
    if (m_fader && m_view != nullptr)
        m_fader (m_view.getComponent(), smooth (a), smooth (b));
}
