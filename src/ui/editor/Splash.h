#pragma once

#include "ui/kit/ImagePanel.h"

/** A picture over the editor that hides itself when clicked: the help screen. Message thread. */
class Splash : public ImagePanel
{
public:
    using ImagePanel::ImagePanel;

    void mouseUp (const juce::MouseEvent&) override { setVisible (false); }
};
