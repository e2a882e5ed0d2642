#include "ui/kit/ClickControl.h"

namespace ClickControlDetail
{
bool isHostChord (juce::ModifierKeys modifiers)
{
    return modifiers.isCtrlDown() && modifiers.isAltDown() && modifiers.isCommandDown();
}
} // namespace ClickControlDetail

ClickControl::ClickControl (const ServiceProvider& serviceProvider, ValueAdapterCarrier adapter)
    : CompositeControl (serviceProvider, std::move (adapter))
{
}

ClickControl::~ClickControl()
{
    m_onClick = nullptr;
}

void ClickControl::mouseDown (const juce::MouseEvent& event)
{
    juce::Component::SafePointer<juce::Component> self (this);
    CompositeControl::mouseDown (event);
    if (self != nullptr && m_clickOnMouseDown && ! ClickControlDetail::isHostChord (event.mods))
        click (event.mods);
}

void ClickControl::mouseUp (const juce::MouseEvent& event)
{
    juce::Component::SafePointer<juce::Component> self (this);
    CompositeControl::mouseUp (event);
    if (self != nullptr && ! m_clickOnMouseDown && getMouseState() == MouseState::OVER
        && ! ClickControlDetail::isHostChord (event.mods))
        click (event.mods);
}

void ClickControl::click (juce::ModifierKeys modifiers)
{
    if (! isEnabled())
        return;

    juce::Component::SafePointer<juce::Component> self (this);
    clicked (modifiers);
    if (self != nullptr && m_onClick)
    {
        // The callback may delete the control: call a copy.
        auto callback = m_onClick;
        callback (modifiers);
    }
}
