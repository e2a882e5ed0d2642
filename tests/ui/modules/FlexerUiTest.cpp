#include "ModuleEditorFixture.h"

#include "engine/DawParameterHandler.h"
#include "ui/kit/EditorServices.h"
#include "ui/kit/MoveControl.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/elements/SvgElement.h"
#include "ui/kit/menus/FlipControl.h"
#include "ui/displays/EnvelopeFollowerKestrelonControls.h"
#include "ui/modules/EnvelopeFollowerFlexerWaveUi.h"
#include "ui/modules/FlexerControlFactory.h"
#include "ui/modules/FlexerTriggerLfoUi.h"
#include "ui/modules/FlexerUi.h"
#include "ui/modules/FlexerWaveUi.h"
#include "ui/modules/PitchFlexerUi.h"
#include "ui/modules/SpectrumView.h"
#include "ui/displays/SpectrumUi.h"
#include "ui/styles/StyleAttributeCatalogue.h"

namespace
{
/** The mix slider: the vertical slider at the right edge of the controls area, placed after the module's own. */
MoveControl* findMixSlider (FlexerUiBandSplitted& ui)
{
    auto* box = ui.getControlBox();
    if (box == nullptr || box->getNumChildComponents() == 0)
        return nullptr;
    auto* inner = box->getChildComponent (0);
    for (int i = inner->getNumChildComponents(); --i >= 0;)
        if (auto* slider = dynamic_cast<MoveControl*> (inner->getChildComponent (i)))
            return slider;
    return nullptr;
}

juce::String captionOf (CompositeControl& control)
{
    auto* caption = dynamic_cast<LabelElement*> (control.findPart (PartKeys::CAPTION));
    return caption != nullptr ? caption->getCurrentText() : juce::String();
}

} // namespace

struct FlexerUiTest : ModuleEditorFixture
{
    /** A module's editor as the shell builds it: through the catalogue, in the module area, after one tick. */
    std::unique_ptr<FlexerUiBandSplitted> open (FlexerId id)
    {
        const auto& config = getFlexerConfig (id);
        state().selectedSection.set (SectionId{ id, config.mainSectionIndex });
        std::unique_ptr<FlexerUi> ui (config.createUi (contextFor (id)));
        auto* split = dynamic_cast<FlexerUiBandSplitted*> (ui.get());
        if (split == nullptr)
            return {};
        ui.release();
        std::unique_ptr<FlexerUiBandSplitted> result (split);
        moduleArea.addAndMakeVisible (result.get());
        result->updateIfNeeded();
        return result;
    }
};

TEST_F (FlexerUiTest, EveryOfferedModuleOpensInTheFrameAndTogglesBigWave)
{
    for (const auto id : getStandardFlexerIds())
    {
        if (id == OscilloscopeFlexerId)
            continue; // always in the big wave view (ModuleEditorsTest)
        SCOPED_TRACE (getFlexerConfig (id).name.toStdString());
        auto ui = open (id);
        ASSERT_NE (ui, nullptr);
        EXPECT_EQ (ui->getBounds(), juce::Rectangle<int> (0, 0, 1040, 517));
        EXPECT_FALSE (ui->isUpdateDue());

        ASSERT_NE (ui->getSpectrumBox(), nullptr);
        EXPECT_EQ (ui->getSpectrumBox()->getBounds(), juce::Rectangle<int> (0, 0, 360, 122));
        // The spectrum panel fills the box less 10 pixels; its crossover editor lies over the spectrum.
        ASSERT_NE (ui->getSpectrumUi(), nullptr);
        EXPECT_EQ (ui->getSpectrumUi()->getBounds(), juce::Rectangle<int> (10, 10, 340, 102));
        ASSERT_NE (ui->getSpectrumView(), nullptr);
        EXPECT_EQ (ui->getSpectrumView()->getBounds(), juce::Rectangle<int> (0, 0, 340, 86 - 9));
        ASSERT_NE (ui->getControlBox(), nullptr);
        EXPECT_EQ (ui->getControlBox()->getBounds(), juce::Rectangle<int> (360, 0, 680, 122));
        ASSERT_NE (findMixSlider (*ui), nullptr);
        ASSERT_NE (ui->getWaveUi(), nullptr);
        EXPECT_EQ (ui->getWaveUi()->getBounds(), juce::Rectangle<int> (0, 122, 1040, 395));
        if (id == DynamicsFlexerId)
            continue; // its panel is the scope beside the follower, without LFO strip or zoom (ModuleEditorsTest)
        ASSERT_NE (ui->getWaveUi()->getLfoPanel(), nullptr);
        EXPECT_EQ (ui->getWaveUi()->getLfoPanel()->getPosition(), juce::Point<int> (52, 395 - 90));
        // A lane with an envelope follower gives the follower's controls the panel's right edge.
        auto* follower = dynamic_cast<EnvelopeFollowerFlexerWaveUi*> (ui->getWaveUi());
        EXPECT_EQ (follower != nullptr, ui->getWaveUi()->getRow().hasEnvelopeFollower);
        const auto controls = follower != nullptr && follower->getControls() != nullptr ? follower->getControls()->getWidth() : 0;
        EXPECT_EQ (ui->getWaveUi()->getWaveArea()->getBounds(), juce::Rectangle<int> (42, 0, 998 - controls, 305));

        // The zoom button asks for big wave; the rebuild waits for the tick.
        auto* zoom = ui->getWaveUi()->getZoomButton();
        ASSERT_NE (zoom, nullptr);
        zoom->click ({});
        EXPECT_TRUE (ui->isBigWave());
        EXPECT_TRUE (ui->isUpdateDue());
        ui->updateIfNeeded();
        EXPECT_EQ (ui->getSpectrumBox(), nullptr);
        EXPECT_EQ (ui->getControlBox(), nullptr);
        ASSERT_NE (ui->getWaveUi(), nullptr);
        EXPECT_EQ (ui->getWaveUi()->getBounds(), juce::Rectangle<int> (0, 0, 1040, 517));
        EXPECT_TRUE (ui->getWaveUi()->isBigWave());

        ui->getWaveUi()->getZoomButton()->click ({});
        ui->updateIfNeeded();
        EXPECT_FALSE (ui->isBigWave());
        ASSERT_NE (ui->getSpectrumBox(), nullptr);
        ASSERT_NE (ui->getControlBox(), nullptr);
        EXPECT_EQ (ui->getWaveUi()->getBounds(), juce::Rectangle<int> (0, 122, 1040, 395));
    }
}

TEST_F (FlexerUiTest, BigWaveClosesTheAudioTriggerPanelAndCollapseLeavesItClosed)
{
    auto ui = open (VolumeFlexerId);
    auto& setup = state().audioTriggering.setupIsVisible;
    setup.set (true);
    ui->toggleBigWave();
    EXPECT_FALSE (setup.getValue());
    ui->updateIfNeeded();

    ui->collapseWaveUi();
    ui->updateIfNeeded();
    EXPECT_FALSE (ui->isBigWave());
    EXPECT_FALSE (setup.getValue());
    EXPECT_NE (ui->getControlBox(), nullptr);
    // Collapsing a normal editor does nothing.
    ui->collapseWaveUi();
    EXPECT_FALSE (ui->isUpdateDue());
}

TEST_F (FlexerUiTest, OverlayFollowsModuleOffAndPluginBypass)
{
    auto ui = open (DriveFlexerId);
    auto& module = *state().getFlexerState (DriveFlexerId);
    struct Case
    {
        bool on, bypassed;
        FlexerUi::Overlay overlay;
    };
    for (const auto& c : { Case{ true, false, FlexerUi::Overlay::none },
                           Case{ false, false, FlexerUi::Overlay::inactive },
                           Case{ false, true, FlexerUi::Overlay::bypass },
                           Case{ true, true, FlexerUi::Overlay::bypass },
                           Case{ true, false, FlexerUi::Overlay::none } })
    {
        module.on.set (c.on);
        state().bypassed.set (c.bypassed);
        EXPECT_EQ (ui->getOverlay(), c.overlay) << c.on << c.bypassed;
    }

    // The overlay is painted over the children in the style's colour.
    module.on.set (false);
    const auto image = ui->createComponentSnapshot (ui->getLocalBounds(), true, 1.0f);
    const auto& list = ui->getStyle();
    const auto* inactive = list.get (FlexerUiAttributes::get().INACTIVE_OVERLAY);
    ASSERT_NE (inactive, nullptr);
    EXPECT_GT (inactive->getAlpha(), 0);
    module.on.set (true);
    const auto clear = ui->createComponentSnapshot (ui->getLocalBounds(), true, 1.0f);
    EXPECT_NE (image.getPixelAt (500, 300), clear.getPixelAt (500, 300));
}

TEST_F (FlexerUiTest, MixSliderCaptionsAndHostParameterMarker)
{
    for (const auto id : getStandardFlexerIds())
    {
        if (id == OscilloscopeFlexerId)
            continue; // always in the big wave view: no controls strip
        auto ui = open (id);
        auto* mix = findMixSlider (*ui);
        ASSERT_NE (mix, nullptr);
        const auto expected = getFlexerConfig (id).mixIsDryWet ? "Dry/Wet" : "Mix";
        EXPECT_EQ (captionOf (*mix), expected) << getFlexerConfig (id).name;
        EXPECT_EQ (mix->getBounds(), juce::Rectangle<int> (680 - 10 - 77, 0, 77, 102));
        // Where the band's mix drives a host parameter the slider carries the hidden marker; otherwise none.
        auto& mixState = state().getFlexerState (id)->getBandState (ui->getControlBand())->mix;
        const auto parameter = services().findService<DawParameterHandler> (ServiceDomain::audio)->findParameterForModel (mixState);
        const auto markers = parameterMarkersOf (*mix);
        ASSERT_EQ (markers.size(), parameter.has_value() ? 1u : 0u) << getFlexerConfig (id).name;
        EXPECT_EQ (mix->getParameterIndex(), parameter);
        if (! markers.empty())
        {
            EXPECT_FALSE (markers[0]->isVisible());
            EXPECT_EQ (markers[0]->getPosition(), juce::Point<int> (2, 2));
        }
    }
}

TEST_F (FlexerUiTest, EffectiveBandCountsMissingBandsAsMid)
{
    auto ui = open (FilterFlexerId);
    auto& split = state().getFlexerState (FilterFlexerId)->split;
    struct Case
    {
        Defs::Band selected;
        float low, high;
        Defs::Band effective;
    };
    for (const auto& c : { Case{ Defs::Band::low, 0.0f, 1.0f, Defs::Band::mid },
                           Case{ Defs::Band::low, 0.3f, 1.0f, Defs::Band::low },
                           Case{ Defs::Band::high, 0.3f, 1.0f, Defs::Band::mid },
                           Case{ Defs::Band::high, 0.3f, 0.7f, Defs::Band::high },
                           Case{ Defs::Band::mid, 0.0f, 1.0f, Defs::Band::mid } })
    {
        split.lowFrequencyParameter.set (c.low);
        split.highFrequencyParameter.set (c.high);
        split.selectedBand.set (c.selected);
        EXPECT_EQ (ui->getEffectiveBand(), c.effective);
        ui->updateIfNeeded();
        EXPECT_EQ (ui->getControlBand(), c.effective);
        EXPECT_EQ (ui->getWaveUi()->getBand(), c.effective);
        EXPECT_EQ (ui->getFactory()->getBand(), c.effective);
    }
}

TEST_F (FlexerUiTest, SelectingAnotherSectionRebuildsWaveAndSpectrumButKeepsControls)
{
    auto ui = open (CrushFlexerId);
    ASSERT_GE (getFlexerConfig (CrushFlexerId).sections.size(), 2u);
    state().selectedSection.set (SectionId{ CrushFlexerId, 0 });
    ui->updateIfNeeded();
    const juce::Component::SafePointer<juce::Component> controls (ui->getControlBox());
    const juce::Component::SafePointer<juce::Component> wave (ui->getWaveUi());

    state().selectedSection.set (SectionId{ CrushFlexerId, 1 });
    EXPECT_TRUE (ui->isUpdateDue());
    EXPECT_TRUE (ui->isWaveDirty());
    EXPECT_TRUE (ui->isSpectrumDirty());
    EXPECT_FALSE (ui->isControlsDirty());
    EXPECT_NE (wave.getComponent(), nullptr); // nothing is rebuilt inside the notification

    ui->updateIfNeeded();
    EXPECT_EQ (wave.getComponent(), nullptr);
    EXPECT_EQ (controls.getComponent(), ui->getControlBox());
    EXPECT_EQ (ui->getWaveUi()->getRow().sectionId.localSectionIndex, 1);
}

TEST_F (FlexerUiTest, SectionSelectorsSelectTheirSectionAndFollowTheSelection)
{
    auto ui = open (CrushFlexerId);
    state().selectedSection.set (SectionId{ CrushFlexerId, 0 });
    ui->updateIfNeeded();
    auto& factory = *ui->getFactory();
    const auto own = ui->getSelectorButtons().size(); // the Crush editor's own two lanes
    const auto [first, firstSelector] = ui->addSectionSlider ({ 0, 0 }, { 60, 102 }, Corners{}, 0, 0, false, {}, "first", false);
    const auto [second, secondSelector] = ui->addSectionSlider ({ 70, 0 }, { 60, 102 }, Corners{}, 0, 1, false, {}, "second", false);
    ASSERT_EQ (ui->getSelectorButtons().size(), own + 2u);
    EXPECT_EQ (first->getParentComponent(), factory.getParent());
    // Below the slider's centre, at the controls area's bottom edge less 10.
    const auto centre = ui->getLocalArea (first->getParentComponent(), first->getBounds()).getCentreX();
    EXPECT_EQ (firstSelector->getPosition(), juce::Point<int> (centre - 9, 112));
    // A section slider's own value has no host parameter: no marker.
    EXPECT_TRUE (parameterMarkersOf (*first).empty());

    EXPECT_TRUE (firstSelector->isOn());
    EXPECT_FALSE (secondSelector->isOn());
    secondSelector->click ({});
    EXPECT_EQ (state().selectedSection.getValue().localSectionIndex, 1);
    EXPECT_FALSE (firstSelector->isOn());
    EXPECT_TRUE (secondSelector->isOn());
}

TEST_F (FlexerUiTest, PitchModeChangeRebuildsControlsOnTheNextTick)
{
    auto ui = open (PitchFlexerId);
    ASSERT_NE (dynamic_cast<PitchFlexerUi*> (ui.get()), nullptr);
    const juce::Component::SafePointer<juce::Component> controls (ui->getControlBox());
    auto& mode = state().pitch.mode;

    state().selectedSection.set (SectionId{ PitchFlexerId, 1 });
    ui->updateIfNeeded();
    const auto other = static_cast<PitchFlexerMode> (1);
    mode.set (other);
    // Inside the change (the menu's callback) nothing is torn down.
    EXPECT_EQ (controls.getComponent(), ui->getControlBox());
    EXPECT_TRUE (ui->isControlsDirty());
    ui->updateIfNeeded();
    EXPECT_EQ (controls.getComponent(), nullptr);
    EXPECT_NE (ui->getControlBox(), nullptr);
    EXPECT_EQ (state().selectedSection.getValue().localSectionIndex, 1);

    for (const int withoutSecondLane : { 0, 3 })
    {
        state().selectedSection.set (SectionId{ PitchFlexerId, 1 });
        mode.set (static_cast<PitchFlexerMode> (withoutSecondLane));
        EXPECT_EQ (state().selectedSection.getValue().localSectionIndex, 0) << withoutSecondLane;
        mode.set (other);
    }
}

TEST_F (FlexerUiTest, OpeningEditorsWritesNothingToTheState)
{
    // Values whose mirrors do not round-trip exactly in single precision.
    for (const auto id : getStandardFlexerIds())
        for (const auto& row : getFlexerConfig (id).sections)
        {
            auto& lfo = section (id, row.sectionId.localSectionIndex).lfo;
            lfo.speed.set (0.1f);
            lfo.pitchOffset.set (7.3f);
        }
    state().getMetaData().pluginStateDirty.set (false);

    std::vector<std::unique_ptr<BroadcastCounter>> counters;
    for (const auto id : getStandardFlexerIds())
        for (const auto& row : getFlexerConfig (id).sections)
        {
            auto& lfo = section (id, row.sectionId.localSectionIndex).lfo;
            for (StateModel* leaf : std::initializer_list<StateModel*>{ &lfo.speed, &lfo.pitchOffset, &lfo.timingMode, &lfo.length, &lfo.triggerMode, &lfo.triggerSource, &lfo.wave, &lfo.oneShotEndPhase, &lfo.smoothing })
                counters.push_back (std::make_unique<BroadcastCounter> (*leaf));
        }

    for (const auto id : getStandardFlexerIds())
    {
        auto ui = open (id);
        ui->toggleBigWave();
        ui->updateIfNeeded();
    }
    runPostedCalls();
    for (const auto& counter : counters)
        EXPECT_TRUE (counter->kinds.empty());
    EXPECT_FALSE (state().getMetaData().pluginStateDirty.getValue());
}
