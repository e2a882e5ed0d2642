#include "DisplaysFixture.h"

#include "engine/DawParameterHandler.h"
#include "model/EnvelopeFollowerKestrelonState.h"
#include "model/InputMonitoringStateModel.h"
#include "ui/displays/EnvelopeFollowerKestrelonControls.h"
#include "ui/displays/OscilloscopeView.h"
#include "ui/kit/Box.h"
#include "ui/kit/EditorServices.h"
#include "ui/kit/MoveControl.h"
#include "ui/kit/RangeSliderControl.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/menus/FlipControl.h"
#include "ui/modules/EnvelopeFollowerFlexerWaveUi.h"
#include "ui/wave/WaveControl.h"
#include "ui/wave/WavePhaseSlider.h"

namespace
{

juce::String captionOf (MoveControl& slider)
{
    auto* caption = dynamic_cast<LabelElement*> (slider.findPart (PartKeys::CAPTION));
    return caption != nullptr ? caption->getCurrentText() : juce::String();
}

bool centreShown (MoveControl& slider)
{
    auto* centre = slider.findPart (PartKeys::CENTER);
    return centre != nullptr && centre->isVisible();
}
} // namespace

struct EnvelopeFollowerControlsTest : DisplaysFixture
{
    const FlexerSectionConfig& row (FlexerId id) const { return getFlexerConfig (id).sections[0]; }
    EnvelopeFollowerKestrelonState& follower (FlexerId id, Defs::Band band = Defs::Band::mid) const
    {
        return *section (id, 0, band).getEnvelopeFollowerState();
    }

    /** The panel of a module's first section in a band, built and registered as its wave panel does. */
    std::unique_ptr<EnvelopeFollowerKestrelonControls> build (FlexerId id, Defs::Band band = Defs::Band::mid)
    {
        auto controls = std::make_unique<EnvelopeFollowerKestrelonControls> (services(), state(), row (id), band, 343);
        controls->createUi (shared().getEnvelopeFollowerMeter (id, (int) band, 0), follower (id, band));
        controls->registerStateListeners (follower (id, band));
        return controls;
    }
};

TEST_F (EnvelopeFollowerControlsTest, CollapsedShowsTheAmountSliderAndExpandedShowsEverything)
{
    auto controls = build (DriveFlexerId);
    EXPECT_TRUE (controls->isVisible());
    EXPECT_EQ (controls->getWidth(), 54);
    EXPECT_EQ (controls->getAmountSlider()->getBounds(), juce::Rectangle<int> (0, 56, 54, 343 - 56));
    EXPECT_EQ (controls->getThresholdSlider()->getX(), 54) << "just outside the panel";
    EXPECT_EQ (controls->getSidechainBox()->getBounds(), juce::Rectangle<int> (111, 56, 101, 61));
    EXPECT_EQ (controls->getRowBox()->getBounds(), juce::Rectangle<int> (111, 120, 101, 343 - 62));

    controls->layout (true);
    EXPECT_EQ (controls->getWidth(), 212);
    EXPECT_EQ (controls->getThresholdSlider()->getX(), 0);
    EXPECT_EQ (controls->getAmountSlider()->getX(), 54);
    EXPECT_EQ (controls->getActiveButton()->getWidth(), 212);
    EXPECT_EQ (controls->getExpandButton()->getWidth(), 212);

    // Rows stack from y 5, 4 pixels apart: Mode, Attack, Hold, Release, Shift, Depth for the Drive.
    const auto& rows = controls->getRowBox()->getChildren();
    ASSERT_EQ (rows.size(), 6);
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ (rows[i]->getBounds(), juce::Rectangle<int> (5, 5 + i * 36, 91, 32)) << i;

    controls->m_layoutLocked = true;
    controls->layout (false);
    EXPECT_EQ (controls->getWidth(), 212) << "a locked panel stays expanded";
}

TEST_F (EnvelopeFollowerControlsTest, MetersMatchTheLayoutAndTheMode)
{
    struct Case
    {
        FlexerId id;
        int mode;
        const char* amountCaption;
        bool centre;
        int rows;
    };
    // Drive: Add / Multiply; Reverb: Follow / Duck; Dynamics: the compressor layout, whatever the mode.
    for (const auto& c : { Case{ DriveFlexerId, 0, "Amount", true, 6 },
                           Case{ DriveFlexerId, 1, "Amount", false, 6 },
                           Case{ ReverbFlexerId, 0, "Amount", false, 5 },
                           Case{ DynamicsFlexerId, 0, "Ratio", false, 4 },
                           Case{ DynamicsFlexerId, 1, "Ratio", false, 4 } })
    {
        SCOPED_TRACE (getFlexerConfig (c.id).name.toStdString() + " mode " + std::to_string (c.mode));
        follower (c.id).mode.set ((EnvelopeFollowerKestrelonMode) c.mode);
        auto controls = build (c.id);
        EXPECT_EQ (captionOf (*controls->getAmountSlider()), c.amountCaption);
        EXPECT_EQ (captionOf (*controls->getThresholdSlider()), "Thresh");
        EXPECT_EQ (centreShown (*controls->getAmountSlider()), c.centre);
        EXPECT_EQ (controls->getRowBox()->getNumChildComponents(), c.rows);
        EXPECT_EQ (controls->getActiveButton()->findPart (PartKeys::LABEL) == nullptr, c.id == DynamicsFlexerId)
            << "no \"Envelope\" caption on the compressor";
    }

    // The mode change itself redraws the meter scale.
    follower (DriveFlexerId).mode.set (EnvelopeFollowerKestrelonMode::Add);
    auto controls = build (DriveFlexerId);
    EXPECT_TRUE (centreShown (*controls->getAmountSlider()));
    follower (DriveFlexerId).mode.set (EnvelopeFollowerKestrelonMode::Multiply);
    EXPECT_FALSE (centreShown (*controls->getAmountSlider()));
}

TEST_F (EnvelopeFollowerControlsTest, TheDepthRowStandsForItsHostParameterWithTheMarker)
{
    follower (DriveFlexerId).expanded.set (true);
    auto* panel = dynamic_cast<EnvelopeFollowerFlexerWaveUi*> (openModule (DriveFlexerId));
    ASSERT_NE (panel, nullptr);
    auto* row = panel->getControls()->getDepthRow();
    ASSERT_NE (row, nullptr);
    ASSERT_EQ (row->getParentComponent(), panel->getControls()->getRowBox());

    const auto* handler = services().findService<DawParameterHandler> (ServiceDomain::audio);
    ASSERT_NE (handler, nullptr);
    const auto parameter = handler->findParameterForModelId (follower (DriveFlexerId).depth.getId());
    ASSERT_TRUE (parameter.has_value());
    EXPECT_TRUE (instance.processor->getParameters()[*parameter]->getName (100).endsWith ("Depth"));

    // A host that asks which parameter is under the pointer gets the depth over the caption and over each choice.
    auto* underCaption = row->getComponentAt (juce::Point<int> (20, 8));
    ASSERT_NE (underCaption, nullptr);
    EXPECT_EQ (shell->getControlParameterIndex (*underCaption), *parameter);
    int choices = 0;
    for (auto* child : row->getChildren())
        if (auto* choice = dynamic_cast<SetControl*> (child))
        {
            ++choices;
            EXPECT_EQ (shell->getControlParameterIndex (*choice), *parameter);
        }
    EXPECT_EQ (choices, 3);

    // The marker sits at the row's top left and shows while Ctrl, Alt and Cmd are held.
    const auto markers = parameterMarkersOf (*row);
    ASSERT_EQ (markers.size(), 1u);
    EXPECT_EQ (markers[0]->getPosition(), juce::Point<int> (2, 2));
    EXPECT_FALSE (markers[0]->isVisible());
    auto& modifiers = *services().findService<UiModifierState> (ServiceDomain::editor);
    modifiers.chord.set (true);
    EXPECT_TRUE (markers[0]->isVisible());
    modifiers.chord.set (false);

    // The compressor layout has no Depth row.
    EXPECT_EQ (build (DynamicsFlexerId)->getDepthRow(), nullptr);
}

TEST_F (EnvelopeFollowerControlsTest, TheFilterSetUpChoosesBetweenTheBandSliderAndTheRangeDisplay)
{
    auto& ef = follower (DriveFlexerId);
    ef.filterSetupIsFree.set (false);
    auto controls = build (DriveFlexerId);
    ASSERT_NE (controls->getBandSlider(), nullptr);
    EXPECT_FALSE (controls->getBandSlider()->isVisible());
    EXPECT_TRUE (controls->getBandRangeSlider()->isVisible());
    ef.filterSetupIsFree.set (true);
    EXPECT_TRUE (controls->getBandSlider()->isVisible());
    EXPECT_FALSE (controls->getBandRangeSlider()->isVisible());

    // The range display shows where the crossover puts the band.
    auto& split = state().getFlexerState (DriveFlexerId)->split;
    split.lowFrequencyParameter.set (0.3f);
    split.highFrequencyParameter.set (0.7f);
    struct Case
    {
        Defs::Band band;
        float low, high;
    };
    for (const auto& c : { Case{ Defs::Band::low, 0.0f, 0.3f },
                           Case{ Defs::Band::mid, 0.3f, 0.7f },
                           Case{ Defs::Band::high, 0.7f, 1.0f } })
    {
        auto banded = build (DriveFlexerId, c.band);
        auto* range = banded->getBandRangeSlider();
        EXPECT_FLOAT_EQ (range->getLowAdapter()->getValueNormalised(), c.low) << (int) c.band;
        EXPECT_FLOAT_EQ (range->getHighAdapter()->getValueNormalised(), c.high) << (int) c.band;
    }
}

TEST_F (EnvelopeFollowerControlsTest, OneSoloAtATimeAndSwitchingTheFollowerOffEndsIt)
{
    auto& monitoring = state().inputMonitoring;
    follower (DriveFlexerId, Defs::Band::low).active.set (true);
    follower (DriveFlexerId, Defs::Band::mid).active.set (true);
    auto low = build (DriveFlexerId, Defs::Band::low);
    auto mid = build (DriveFlexerId, Defs::Band::mid);
    EXPECT_EQ (mid->getMonitoringId(), (9 << 16) | (1 << 8));

    click (*low->getSoloButton());
    EXPECT_EQ (monitoring.getMode(), 2);
    EXPECT_EQ (monitoring.getSource(), 1);
    EXPECT_EQ (monitoring.instanceId.getValue(), low->getMonitoringId());

    click (*mid->getSoloButton());
    EXPECT_EQ (monitoring.instanceId.getValue(), mid->getMonitoringId());
    EXPECT_EQ (low->getSoloButton()->getValueAdapter()->getValueIndex(), 0) << "the other band's switch went off";
    EXPECT_EQ (mid->getSoloButton()->getValueAdapter()->getValueIndex(), 1);

    // Switching solo off on a panel whose monitoring was taken elsewhere leaves the monitoring alone.
    monitoring.instanceId.set (12345);
    EXPECT_EQ (mid->getSoloButton()->getValueAdapter()->getValueIndex(), 0);
    monitoring.instanceId.set (mid->getMonitoringId());
    follower (DriveFlexerId, Defs::Band::mid).active.set (false);
    EXPECT_EQ (mid->getSoloButton()->getValueAdapter()->getValueIndex(), 0);
    EXPECT_EQ (monitoring.getMode(), 2) << "switching the follower off changes only the switch";

    mid.reset();
    EXPECT_EQ (monitoring.getMode(), 0) << "a panel that goes away ends its monitoring";
}

TEST_F (EnvelopeFollowerControlsTest, TheMetersMoveWithTheLevelThroughTheProcessor)
{
    auto& ef = follower (PanFlexerId);
    ef.active.set (true);
    auto* panel = dynamic_cast<EnvelopeFollowerFlexerWaveUi*> (openModule (PanFlexerId));
    ASSERT_NE (panel, nullptr);
    auto* controls = panel->getControls();
    ASSERT_NE (controls, nullptr);
    controls->layout (true);

    const auto meterPixels = [this, controls]
    {
        tickEditor();
        const auto image = render (*controls->getThresholdSlider());
        return image;
    };
    play ([] (int) { return 0.0f; }, 9600);
    const auto quiet = meterPixels();
    play (sine (0.9f, 1000.0f), 9600);
    const auto loud = meterPixels();
    int differing = 0;
    for (int y = 0; y < quiet.getHeight(); ++y)
        for (int x = 0; x < quiet.getWidth(); ++x)
            differing += quiet.getPixelAt (x, y) != loud.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 100) << "the input meters rose with the sine";
}

TEST_F (EnvelopeFollowerControlsTest, TheWavePanelMakesRoomForTheControlsAndCouplesTheScope)
{
    auto& ef = follower (DriveFlexerId);
    ef.expanded.set (false);
    ef.active.set (false);
    auto* panel = dynamic_cast<EnvelopeFollowerFlexerWaveUi*> (openModule (DriveFlexerId));
    ASSERT_NE (panel, nullptr);
    auto* controls = panel->getControls();
    ASSERT_NE (controls, nullptr);
    const auto w = panel->getWidth();
    EXPECT_EQ (controls->getBounds(), juce::Rectangle<int> (w - 54, 0, 54, 343));
    EXPECT_EQ (panel->getWaveArea()->getWidth(), w - 96);
    EXPECT_EQ (panel->getWaveControl()->getWidth(), w - 96);

    ef.expanded.set (true);
    EXPECT_EQ (panel->getWaveArea()->getWidth(), w - 254);
    EXPECT_EQ (panel->getControls()->getX(), w - 212);
    const auto oneShotRight = panel->getOneShotSlider()->getRight();
    ef.expanded.set (false);
    EXPECT_EQ (panel->getOneShotSlider()->getRight(), oneShotRight + 158) << "the one-shot slider follows";

    // The follower's threshold is the modulation layer's level; the layer shows while the follower is on.
    auto* view = panel->getOscilloscope();
    ASSERT_NE (view, nullptr);
    ef.threshold.set (0.25f);
    EXPECT_FLOAT_EQ (view->getLayer (4).m_threshold, 0.25f);
    section (DriveFlexerId, 0).lfo.smoothing.set (0.0f);
    EXPECT_FALSE (view->getLayer (4).m_visible);

    // Switching on rebuilds the controls and the adapter; the scope's own mode comes back first.
    view->setViewMode (1);
    auto* adapter = panel->getAdapter();
    ASSERT_NE (adapter, nullptr);
    MouseDriver mouse (*controls);
    mouse.listeners.push_back (adapter);
    mouse.enter();
    EXPECT_EQ (view->getViewMode(), 2) << "the follower's view while the mouse is over the panel";
    ef.active.set (true);
    EXPECT_EQ (view->getViewMode(), 1);
    EXPECT_NE (panel->getControls(), nullptr);
    EXPECT_TRUE (view->getLayer (4).m_visible);
}

TEST_F (EnvelopeFollowerControlsTest, AShortHoverShowsNoHighlight)
{
    auto* panel = dynamic_cast<EnvelopeFollowerFlexerWaveUi*> (openModule (DriveFlexerId));
    ASSERT_NE (panel, nullptr);
    auto* adapter = panel->getAdapter();
    ASSERT_NE (adapter, nullptr);
    MouseDriver mouse (*panel->getControls());
    mouse.listeners.push_back (adapter);
    mouse.enter();
    adapter->tick();
    EXPECT_FLOAT_EQ (adapter->getFadeA(), -0.4f);
    mouse.exit();
    adapter->tick();
    adapter->tick();
    EXPECT_FLOAT_EQ (adapter->getFadeA(), -0.6f);

    mouse.enter();
    for (int i = 0; i < 8; ++i)
        adapter->tick();
    EXPECT_FLOAT_EQ (adapter->getFadeA(), 1.0f) << "full strength after eight ticks";
}

TEST_F (EnvelopeFollowerControlsTest, TheSmoothingFilterShowsTheLayerOnlyWhenAudible)
{
    struct Case
    {
        float smoothing, hertz;
        bool audible;
    };
    // The filter's corner is 8192^(1 - s) x 2.575 Hz: 2.575 Hz at s = 1, about 21 kHz at s = 0.
    for (const auto& c : { Case{ 1.0f, 0.02f, true },
                           Case{ 1.0f, 0.012f, false },
                           Case{ 0.5f, 1.2f, true },
                           Case{ 0.5f, 1.1f, false } })
        EXPECT_EQ (EnvelopeFollowerFlexerWaveUi::smoothingAudible (c.smoothing, c.hertz), c.audible)
            << c.smoothing << " " << c.hertz;
}

