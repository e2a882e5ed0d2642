#include "ui/kit/BxMouse.h"

juce::Point<float> BxMouse::getPointerPosition() const
{
    return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
}

void BxMouse::setPointerPosition (juce::Point<float> screenPosition)
{
    // Without a window on screen (an editor drawn off screen, a process without a windowing system) the pointer is
    // not ours to move, and the platform may have no display to move it on.
    if (juce::ComponentPeer::getNumPeers() == 0)
        return;
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    if (source.canDoUnboundedMovement())
        source.setScreenPosition (screenPosition);
}

void BxMouse::setPointerHidden (bool hidden)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    if (hidden)
        source.hideCursor();
    else
        source.revealCursor();
}

juce::ModifierKeys BxMouse::getRealtimeModifiers() const
{
    return juce::ModifierKeys::getCurrentModifiersRealtime();
}

juce::Array<juce::Rectangle<int>> BxMouse::getDisplayAreas() const
{
    juce::Array<juce::Rectangle<int>> areas;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        areas.add (display.totalArea);
    return areas;
}

juce::int64 BxMouse::getCurrentTimeMillis() const
{
    return juce::Time::currentTimeMillis();
}

void BxMouse::post (std::function<void()> call)
{
    juce::MessageManager::callAsync (std::move (call));
}
