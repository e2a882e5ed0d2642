#include "ui/editor/WelcomeScreen.h"

#include "ui/kit/RegionClickControl.h"

WelcomeScreen::WelcomeScreen (const ServiceProvider& provider)
    : BxComponent (provider)
    , TimerSlave (provider)
{
    setInterceptsMouseClicks (true, true);
}

juce::URL WelcomeScreen::getWelcomePage()
{
    return juce::URL (juce::String (JucePlugin_ManufacturerWebsite) + "/welcome");
}

void WelcomeScreen::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xcc606060));
}

void WelcomeScreen::mouseUp (const juce::MouseEvent&)
{
    openWebLink (getWelcomePage().toString (true));
}
