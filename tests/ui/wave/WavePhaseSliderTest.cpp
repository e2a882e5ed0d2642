#include "WaveControlRig.h"

#include "model/FlexerBandStateBase.h"
#include "model/FlexerSectionState.h"
#include "model/PluginState.h"
#include "ui/wave/WavePhaseSlider.h"

using namespace WaveControlRig;

namespace
{
/** The slider over a section LFO's one-shot end, with the product's look, 400 x 60, its track 392 wide. */
struct SliderRig
{
    SliderRig()
        : state (services.provider)
    {
        slider = std::make_unique<WavePhaseSlider> (services.provider, ValueAdapterCarrier (end()));
        slider->setStyle (StyleWrapper (&ProductStyles::createWavePhaseSlider));
        slider->setBounds (0, 0, 400, 60);
    }

    FloatState& end() { return state.filter.getBandState (Defs::Band::mid)->getSection (0)->lfo.oneShotEndPhase; }

    Services services;
    PluginState state;
    std::unique_ptr<WavePhaseSlider> slider;
};
} // namespace

TEST (WavePhaseSlider, TheHandleStandsAtTheEndAndNeverBelowOneThirtySecond)
{
    SliderRig rig;
    for (auto [value, marker] : std::vector<std::pair<float, int>>{ { 1.0f, 392 }, { 0.5f, 196 }, { 0.0f, 12 }, { 0.01f, 12 } })
    {
        rig.end().set (value);
        EXPECT_EQ (rig.slider->getMarkerPosition(), marker) << value;
        EXPECT_FLOAT_EQ (rig.end().getValue(), value) << "drawing never changes the value";
    }
    rig.end().set (0.5f);
    const auto handle = rig.slider->getHandleBounds();
    EXPECT_EQ (handle, juce::Rectangle<int> (196 - 20, 20, 19, 16));
    EXPECT_TRUE (rig.slider->hitTest (handle.getX(), handle.getY()));
    EXPECT_FALSE (rig.slider->hitTest (handle.getX() - 1, handle.getY())) << "one pixel outside the handle";
    EXPECT_FALSE (rig.slider->hitTest (handle.getRight(), handle.getBottom() - 1));
    EXPECT_FALSE (rig.slider->hitTest (100, 50)) << "the wave underneath keeps its clicks";

    rig.slider->setBounds (0, 0, 8, 60);
    EXPECT_EQ (rig.slider->getMarkerPosition(), 0) << "an empty track puts the marker at 0";
}

TEST (WavePhaseSlider, ADragAcrossTheTrackMovesTheValueByItsShare)
{
    SliderRig rig;
    rig.end().set (0.5f);
    const auto at = rig.slider->getHandleBounds().getCentre();
    MouseDriver mouse (*rig.slider);
    mouse.press (at);
    mouse.drag (at + juce::Point<int> (98, 0));
    EXPECT_NEAR (rig.end().getValue(), 0.75f, 1.0e-5f);
    mouse.drag (at + juce::Point<int> (1000, 40));
    EXPECT_FLOAT_EQ (rig.end().getValue(), 1.0f);
    mouse.release (at + juce::Point<int> (1000, 40));
    EXPECT_EQ (rig.slider->getMarkerPosition(), 392);
}
