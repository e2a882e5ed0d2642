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

TEST (WavePhaseSlider, ADragAcrossTheTrackMovesTheValueByItsShareAndThePointerReturnsOntoTheHandle)
{
    // At the editor's scales 100 % and 200 %: the pointer reappears on the handle where it is drawn, in screen pixels.
    for (const auto scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        SliderRig rig;
        juce::Component editor;
        editor.setTransform (juce::AffineTransform::scale (scale));
        editor.setBounds (0, 0, 400, 60);
        editor.addAndMakeVisible (*rig.slider);

        rig.end().set (0.5f);
        const auto at = rig.slider->getHandleBounds().getCentre();
        const auto screenAt = rig.slider->localPointToGlobal (at.toFloat());
        rig.services.mouse->pointer = screenAt;
        MouseDriver mouse (*rig.slider);
        mouse.listeners.push_back (&rig.slider->getMouseListener());
        mouse.press (at);
        mouse.drag (at + juce::Point<int> (1, 0)); // the first movement starts the drag
        // A quarter of the track's width on screen moves the value by a quarter.
        mouse.drag (at + juce::Point<int> (1 + juce::roundToInt (98.0f / scale), 0));
        EXPECT_NEAR (rig.end().getValue(), 0.75f, 1.0e-5f);
        EXPECT_TRUE (rig.services.mouse->hidden) << "the pointer hides while dragging";
        mouse.release (at + juce::Point<int> (1 + juce::roundToInt (98.0f / scale), 0));
        EXPECT_EQ (rig.slider->getMarkerPosition(), 294);
        ASSERT_FALSE (rig.services.mouse->warps.empty());
        EXPECT_FLOAT_EQ (rig.services.mouse->warps.back().x, screenAt.x + 98.0f * scale) << "on the handle, 98 pixels on";
        EXPECT_FLOAT_EQ (rig.services.mouse->warps.back().y, screenAt.y);

        // Below 1/32 the handle is drawn at 1/32, and the pointer lands there, not where the value would put it.
        rig.services.mouse->warps.clear();
        const auto from = rig.slider->getHandleBounds().getCentre();
        const auto screenFrom = rig.slider->localPointToGlobal (from.toFloat());
        rig.services.mouse->pointer = screenFrom;
        mouse.press (from);
        mouse.drag (from + juce::Point<int> (-1, 0));
        mouse.drag (from + juce::Point<int> (-390, 0));
        EXPECT_FLOAT_EQ (rig.end().getValue(), 0.0f);
        mouse.release (from + juce::Point<int> (-390, 0));
        EXPECT_EQ (rig.slider->getMarkerPosition(), 12);
        ASSERT_FALSE (rig.services.mouse->warps.empty());
        EXPECT_FLOAT_EQ (rig.services.mouse->warps.back().x, screenFrom.x - (294.0f - 12.0f) * scale);
        editor.removeChildComponent (rig.slider.get());
    }
}
