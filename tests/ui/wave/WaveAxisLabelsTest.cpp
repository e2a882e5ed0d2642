#include "WaveControlRig.h"
#include "support/ui/ComponentPixels.h"

#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/wave/WaveAxisLabels.h"

using namespace WaveControlRig;

namespace
{
juce::Image render (juce::Component& c)
{
    return ComponentPixels::paint (c);
}

bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}
} // namespace

TEST (WaveXLabels, LabelsStandOnEqualStepsAndTheEndsStayInsideTheIndents)
{
    Services services;
    WaveXLabels labels (services.provider);
    labels.setStyle (StyleWrapper (&ProductStyles::createWaveXLabels));
    labels.setBounds (0, 0, 800, 14);
    const auto& a = WaveXLabelsAttributes::get();
    const auto left = (int) labels.getStyle().get (a.BORDERS)->getLeft();
    const auto leftIndent = *labels.getStyle().get (a.LEFT_INDENT);
    const auto rightIndent = *labels.getStyle().get (a.RIGHT_INDENT);

    labels.setLabels ({ "1", "2", "3", "4", "5" });
    auto boxes = labels.layOutLabels();
    ASSERT_EQ (boxes.size(), 5u);
    const auto step = boxes[2].first.getX() - boxes[1].first.getX();
    EXPECT_EQ (boxes[3].first.getX() - boxes[2].first.getX(), step);
    EXPECT_EQ (boxes[2].second, juce::Justification (juce::Justification::centredTop));
    // A narrow first label stays centred on the left border (its box reaches past the edge).
    EXPECT_EQ (boxes[0].second, juce::Justification (juce::Justification::centredTop));
    EXPECT_EQ (boxes[0].first.getX(), left - (int) (0.5f * (float) (800 - left - 13) / 4.0f) + 1);

    // Wide end labels: the first starts at the left indent, the last ends at the right indent.
    labels.setLabels ({ "1 bar and a half", "2", "the last bar of all" });
    boxes = labels.layOutLabels();
    EXPECT_EQ (boxes[0].first.getX(), leftIndent);
    EXPECT_EQ (boxes[0].second, juce::Justification (juce::Justification::topLeft));
    EXPECT_EQ (boxes[2].first.getRight(), 800 - rightIndent);
    EXPECT_EQ (boxes[2].second, juce::Justification (juce::Justification::topRight));

    // A single label centres on the left border unless its centre lies left of the indent.
    labels.setLabels ({ "x" });
    boxes = labels.layOutLabels();
    ASSERT_EQ (boxes.size(), 1u);
    if (left - 1 < leftIndent)
        EXPECT_EQ (boxes[0].first.getX(), leftIndent);
    else
        EXPECT_EQ (boxes[0].second, juce::Justification (juce::Justification::centredTop));

    labels.setLabels ({});
    EXPECT_TRUE (labels.layOutLabels().empty());
}

TEST (WaveYLabels, MultiLineLabelsHangCentreAndRiseByIndex)
{
    Services services;
    WaveYLabels labels (services.provider);
    labels.setBounds (0, 0, 40, 100);
    labels.setLabels ({ "a\nb", "c\nd", "e\nf", "g\nh" });
    const auto boxes = labels.layOutLabels();
    ASSERT_EQ (boxes.size(), 8u);
    // Positions 0, 1/3, 2/3, 1 of 100 px; the first line hangs, centres (up 5), rises (up 11), hangs again.
    EXPECT_EQ (boxes[0].first.getY(), 0);
    EXPECT_EQ (boxes[1].first.getY(), 11);
    EXPECT_EQ (boxes[2].first.getY(), 33 - 5);
    EXPECT_EQ (boxes[4].first.getY(), 66 - 11);
    EXPECT_EQ (boxes[6].first.getY(), 100);
    EXPECT_EQ (boxes[0].first.getHeight(), 14);

    labels.setLabels ({ "top", "bottom" });
    EXPECT_EQ (labels.layOutLabels()[1].first.getY(), 100);
    labels.setLabels ({ "only" });
    EXPECT_EQ (labels.layOutLabels()[0].first.getY(), 0);
}

TEST (ZeroBreakpointMarkerLine, OneDotPerRunOfBottomHardCornersAndTheHoveredOneLightsUp)
{
    Rig rig;
    ZeroBreakpointMarkerLine line (rig.services.provider, *rig.control, rig.wave());
    line.setStyle (StyleWrapper (&ProductStyles::createZeroBreakpointMarkerLine, { FilterFlexerId, Defs::Band::mid }));
    line.setBounds (0, 189, 800, 11);
    line.setVisible (true);

    rig.setPoints ({ { 0, 0.5f, 3 } });
    EXPECT_TRUE (line.getPositions().empty()) << "a flat wave";
    rig.setPoints ({ { 0, 1.0f, 3 }, { 1000, -1.0f, 3 }, { 2000, -1.0f, 3 }, { 4000, 1.0f, 1 }, { 6000, -1.0f, 3 } });
    EXPECT_EQ (line.getPositions(), (std::vector<int>{ 2000, 6000 }));

    EXPECT_EQ (line.findHighlighted(), -1);
    rig.move (rig.pixelOf ({ 6000, -1.0f, 3 }));
    EXPECT_EQ (line.findHighlighted(), 1);
    rig.move (rig.pixelOf ({ 2000, -1.0f, 3 }) + juce::Point<int> (0, -40));
    EXPECT_EQ (line.findHighlighted(), -1);
}

TEST (WaveTimeBackground, NothingWithoutARatioAndTheHypotenuseMeetsTheCornerAtOne)
{
    Services services;
    WaveTimeBackground background (services.provider);
    background.setStyle (StyleWrapper (&ProductStyles::createWaveTimeBackground));
    background.setBounds (0, 0, 100, 50);
    EXPECT_TRUE (isBlank (render (background)));
    background.setRatio (0.0f);
    EXPECT_TRUE (isBlank (render (background)));
    background.setRatio (1.0f);
    const auto image = render (background);
    EXPECT_FALSE (isBlank (image));
    EXPECT_EQ (image.getPixelAt (95, 3).getAlpha(), 0) << "above the diagonal";
    EXPECT_GT (image.getPixelAt (99, 49).getAlpha(), 0) << "the line ends in the bottom-right corner";
}

TEST (WaveTimeOffset, PointersFollowTheOffsetAndDrawOnlyWhilePlaying)
{
    Services services;
    WaveTimeOffset offset (services.provider);
    offset.setStyle (StyleWrapper (&ProductStyles::createWaveTimeOffset));
    offset.setBounds (0, 0, 110, 40);
    float phase = 0.5f, offsetValue = 1.0f, speed = 0.0f;
    bool playing = false, hidden = false;
    offset.phase = &phase;
    offset.offset = &offsetValue;
    offset.speed = &speed;
    offset.pointersHidden = &hidden;
    offset.ratio = 1.0f;
    offset.isPlaying = [&] { return playing; };
    offset.setTip ("the read-out's tip");
    EXPECT_EQ (offset.getTipClient()->getTip(), "the read-out's tip");

    const auto stopped = render (offset);
    playing = true;
    const auto atPosition = render (offset);
    EXPECT_NE (stopped.getPixelAt (54, 20), atPosition.getPixelAt (54, 20)) << "the current position line";
    EXPECT_EQ (stopped.getPixelAt (40, 20), atPosition.getPixelAt (40, 20)) << "offset 1: no band";

    offsetValue = 0.75f; // a quarter cycle behind: a band from the pointer to the current position
    const auto behind = render (offset);
    EXPECT_NE (behind.getPixelAt (40, 20), atPosition.getPixelAt (40, 20));

    speed = 4000.0f; // fast: the blurred trail
    EXPECT_FALSE (isBlank (render (offset)));

    // The tick repaints while the trace is live and once more after.
    WaveTimeOffset::Trace trace;
    trace.enabled = true;
    offset.trace = [&] { return &trace; };
    offset.tick();
    EXPECT_TRUE (offset.isAnimating());
    trace.enabled = false;
    offset.tick();
    EXPECT_FALSE (offset.isAnimating());

    // A read-out too small for a column or a trail image, with a live trace of no columns, draws without a fault.
    trace.enabled = true;
    trace.count = 0;
    for (auto [w, h] : std::vector<std::pair<int, int>>{ { 8, 40 }, { 110, 5 }, { 10, 6 } })
    {
        offset.setBounds (0, 0, w, h);
        for (auto s : { 0.0f, 4000.0f })
        {
            speed = s;
            EXPECT_FALSE (isBlank (render (offset))) << w << " x " << h;
        }
    }
    float minimum = -0.5f, maximum = 0.5f;
    trace.minima[0] = trace.minima[1] = &minimum;
    trace.maxima[0] = trace.maxima[1] = &maximum;
    trace.count = 1;
    offset.setBounds (0, 0, 110, 40);
    EXPECT_FALSE (isBlank (render (offset)));
}
