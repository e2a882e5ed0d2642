#include "ui/svg/DrawablePaths.h"

#include <gtest/gtest.h>

TEST (DrawablePaths, EveryPathOfTheTreeIsCollectedDepthFirst)
{
    const auto square = [] (float x)
    {
        auto shape = std::make_unique<juce::DrawablePath>();
        juce::Path path;
        path.addRectangle (x, 0.0f, 1.0f, 1.0f);
        shape->setPath (path);
        return shape;
    };

    juce::DrawableComposite root;
    auto nested = std::make_unique<juce::DrawableComposite>();
    auto first = square (0.0f);
    auto inner = square (10.0f);
    auto last = square (20.0f);
    juce::DrawableText text;
    root.addAndMakeVisible (*first);
    nested->addAndMakeVisible (*inner);
    root.addAndMakeVisible (*nested);
    root.addAndMakeVisible (text);
    root.addAndMakeVisible (*last);

    juce::Path collected;
    collected.addRectangle (-5.0f, 0.0f, 1.0f, 1.0f); // kept: paths are appended
    collectDrawablePaths (root, collected);

    std::vector<float> starts;
    for (juce::Path::Iterator it (collected); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
            starts.push_back (it.x1);
    EXPECT_EQ (starts, (std::vector<float>{ -5.0f, 0.0f, 10.0f, 20.0f }));

    juce::Path single;
    collectDrawablePaths (*first, single);
    EXPECT_EQ (single.getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 1.0f, 1.0f)) << "the drawable itself counts";
}
