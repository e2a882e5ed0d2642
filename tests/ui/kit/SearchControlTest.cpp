#include "support/ui/KitTestEditor.h"

#include "ui/kit/SearchControl.h"
#include "ui/styles/StyleAttributeCatalogue.h"

#include <gtest/gtest.h>

TEST (ProgressBar, FillsTheDoneFraction)
{
    KitTestEditor editor;
    AttributeList style;
    style.set (ProgressBarAttributes::get().COLOUR, juce::Colours::white);
    ProgressBar bar (editor.provider, {});
    bar.applyStyle ({ style });
    bar.setSize (101, 4);

    struct ProgressCase
    {
        float progress;
        int lastFilled; // -1: nothing
    };
    for (const auto c : { ProgressCase{ 0.0f, -1 }, ProgressCase{ 0.5f, 49 }, ProgressCase{ 1.0f, 100 } })
    {
        bar.m_progress = c.progress;
        const auto image = renderComponent (bar);
        if (c.lastFilled >= 0)
            EXPECT_EQ (image.getPixelAt (c.lastFilled, 2).getAlpha(), 255) << c.progress;
        if (c.lastFilled < 100)
            EXPECT_EQ (image.getPixelAt (c.lastFilled + 1, 2).getAlpha(), 0) << c.progress;
    }

    ProgressBar unstyled (editor.provider, {});
    unstyled.setSize (10, 4);
    unstyled.m_progress = 1.0f;
    EXPECT_EQ (renderComponent (unstyled).getPixelAt (5, 2).getAlpha(), 0);
}

TEST (SearchControl, FieldModelAndClearButtonFollowEachOther)
{
    KitTestEditor editor;
    SimpleStateModel<juce::String> model (juce::String ("start"));
    BxComponent parent (editor.provider);
    SearchControl search (editor.provider, model);
    search.createUi (&parent, "Search", 20);
    search.setBounds (0, 0, 120, 30);
    EXPECT_EQ (search.getEditor()->getEditor().getText(), "start") << "the field starts with the model's value";
    EXPECT_EQ (search.getClearButton()->getPosition(), juce::Point<int> (120 - 14 - 8, 8));

    search.getEditor()->getEditor().setText ({}, true);
    pumpMessagesUntil ([&] { return model.getValue().isEmpty(); }); // the field settles before the user types
    search.getEditor()->getEditor().insertTextAtCaret ("ab_c*d");
    pumpMessagesUntil ([&] { return model.getValue() == "abcd"; });
    EXPECT_EQ (model.getValue(), "abcd") << "only name characters are typed";
    EXPECT_TRUE (search.getClearButton()->isVisible());

    search.getClearButton()->click ({});
    pumpMessagesUntil ([&] { return model.getValue().isEmpty(); });
    EXPECT_TRUE (model.getValue().isEmpty());
    EXPECT_FALSE (search.getClearButton()->isVisible());

    model.set ("from elsewhere");
    EXPECT_EQ (search.getEditor()->getEditor().getText(), "from elsewhere");
    parent.removeChildComponent (&search);
}
