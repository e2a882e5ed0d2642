#include "support/ui/KitTestEditor.h"

#include "model/BandSplitState.h"
#include "ui/editor/BandsplitControl.h"
#include "ui/kit/MouseMovable.h"
#include "ui/styles/ProductStyles.h"

#include <gtest/gtest.h>

namespace BandsplitControlTestDetail
{
/** Counts the gesture phases a split broadcasts. */
struct GestureLog
{
    explicit GestureLog (FloatState& state)
        : listener (state.createValueAdapterListener (false,
                                                      [this] (ValueAdapter&, StateUpdateContext context)
                                                      {
                                                          if (context.getPhase() == StateUpdateContext::gestureBegin)
                                                              ++begins;
                                                          else if (context.getPhase() == StateUpdateContext::gestureEnd)
                                                              ++ends;
                                                      }))
    {
    }

    std::unique_ptr<StateListener> listener;
    int begins = 0;
    int ends = 0;
};

/** A 600 x 100 crossover editor on a split state of its own. */
struct Rig
{
    Rig()
    {
        control = std::make_unique<BandsplitControl> (editor.provider, split);
        control->setBounds (0, 0, 600, 100);
    }

    /** Drags a part of the editor: the pointer creeps pixel by pixel until the drag begins (past its threshold),
        then moves dx pixels further in one event. */
    void drag (juce::Component& part, MouseMovable& movable, int threshold, int dx)
    {
        MouseDriver mouse (part);
        mouse.listeners.push_back (&movable.getMouseListener());
        editor.mouse->pointer = part.localPointToGlobal (juce::Point<float> (10.0f, 20.0f));
        mouse.press ({ 10, 20 });
        const int begin = 10 + threshold + 1;
        for (int x = 11; x <= begin; ++x)
            mouse.drag ({ x, 20 });
        mouse.drag ({ begin + dx, 20 });
        mouse.release ({ begin + dx, 20 });
    }

    KitTestEditor editor{ std::make_unique<ProductStyles> (std::make_unique<Colours> (Colours::Default{})) };
    BandSplitState split;
    std::unique_ptr<BandsplitControl> control;
};
} // namespace BandsplitControlTestDetail

using namespace BandsplitControlTestDetail;

TEST (BandsplitControl, HandleDragMovesItsSplitAsOneGestureAndStopsBeforeTheOther)
{
    Rig rig;
    rig.split.lowFrequencyParameter.set (0.2f);
    rig.split.highFrequencyParameter.set (0.5f);
    EXPECT_EQ (rig.control->getHandle (0).getBounds(), juce::Rectangle<int> (104, 0, 32, 100)) << "the layout follows the state";

    GestureLog log (rig.split.lowFrequencyParameter);
    rig.drag (rig.control->getHandle (0), rig.control->getSplitMovable (0), 0, 60);
    EXPECT_NEAR (rig.split.lowFrequencyParameter.getValue(), 0.3f, 1e-4f) << "1/600 per pixel";
    EXPECT_EQ (log.begins, 1);
    EXPECT_EQ (log.ends, 1);

    rig.drag (rig.control->getHandle (0), rig.control->getSplitMovable (0), 0, 300);
    EXPECT_NEAR (rig.split.lowFrequencyParameter.getValue(), 0.45f, 1e-4f) << "half an octave below the high split";
    EXPECT_EQ (log.begins, 2);
    EXPECT_EQ (log.ends, 2);
}

TEST (BandsplitControl, MiddleBandDragMovesBothSplitsAndAClickSelectsABand)
{
    Rig rig;
    rig.split.lowFrequencyParameter.set (0.2f);
    rig.split.highFrequencyParameter.set (0.9f);
    GestureLog low (rig.split.lowFrequencyParameter), high (rig.split.highFrequencyParameter);
    rig.drag (rig.control->getBand (1), rig.control->getCentreMovable(), 4, 40);
    EXPECT_NEAR (rig.split.lowFrequencyParameter.getValue(), 0.4f, 1e-4f);
    EXPECT_FLOAT_EQ (rig.split.highFrequencyParameter.getValue(), 1.0f);
    EXPECT_EQ (low.begins, 1);
    EXPECT_EQ (low.ends, 1);
    EXPECT_EQ (high.begins, 1);
    EXPECT_EQ (high.ends, 1);
    EXPECT_FALSE (rig.control->isCentreDragging());

    MouseDriver band (rig.control->getBand (2));
    rig.split.highFrequencyParameter.set (0.8f);
    band.press ({ 5, 5 }, juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier | juce::ModifierKeys::commandModifier);
    EXPECT_NE (rig.split.selectedBand.getValue(), Defs::Band::high) << "the host chord is ignored";
    band.release ({ 5, 5 });
    band.press ({ 5, 5 });
    band.release ({ 5, 5 });
    EXPECT_EQ (rig.split.selectedBand.getValue(), Defs::Band::high);
    // The spectrum panel marks the selected band; its slope shape shows while the pointer is over the editor.
    rig.control->showSelectedBand (2);
    EXPECT_FALSE (rig.control->getSlope (2).isVisible());
    MouseDriver over (*rig.control);
    over.enter ({ 300, 20 });
    EXPECT_TRUE (rig.control->getSlope (2).isVisible()) << "the selected band shows its slope shape";
    EXPECT_FALSE (rig.control->getSlope (0).isVisible());
}
