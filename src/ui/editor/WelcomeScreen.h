#pragma once

#include "ui/kit/BxComponent.h"
#include "ui/kit/TimerSlaves.h"

/** A translucent overlay over the whole editor that opens the maker's welcome page when clicked; the click does not
    hide it. Created hidden by the main screen. Message thread. */
class WelcomeScreen : public BxComponent, public TimerSlave
{
public:
    explicit WelcomeScreen (const ServiceProvider& provider);

    /** The maker's welcome page. */
    static juce::URL getWelcomePage();

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent&) override;
    void tick() override {}
};
