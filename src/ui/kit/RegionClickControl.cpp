#include "ui/kit/RegionClickControl.h"

#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/TextElement.h"

RegionClickControl::RegionClickControl (const ServiceProvider& serviceProvider, ValueAdapterCarrier adapter)
    : ClickControl (serviceProvider, std::move (adapter))
{
}

RegionClickControl::~RegionClickControl()
{
    m_handler.reset();
}

void RegionClickControl::setRegionClickHandler (std::unique_ptr<RegionClickHandler> handler)
{
    m_handler = std::move (handler);
    if (m_handler != nullptr)
    {
        m_handler->setCursorComponent (this);
        m_handler->regionStateChanged (m_hoveredRegion, getControlState());
    }
}

void RegionClickControl::mouseMove (const juce::MouseEvent& event)
{
    if (m_handler == nullptr)
        return;
    m_regionUnderPointer = m_handler->getRegionAt (event.getPosition());
    updateControlState();
}

void RegionClickControl::setControlState (ControlState newState, ControlState previousState)
{
    bool changed;
    if (newState == ControlState::NORMAL || newState == ControlState::ON)
    {
        m_regionUnderPointer.reset();
        changed = m_hoveredRegion.has_value();
    }
    else
        changed = m_regionUnderPointer != m_hoveredRegion;

    m_hoveredRegion = m_regionUnderPointer;
    juce::Component::SafePointer<juce::Component> self (this);
    if (newState != previousState)
    {
        m_controlState = newState;
        controlStateChanged();
    }
    else if (changed)
        controlStateChanged();

    if (self != nullptr && m_handler != nullptr)
        m_handler->regionStateChanged (m_hoveredRegion, newState);
}

void RegionClickControl::clicked (juce::ModifierKeys mods)
{
    if (m_hoveredRegion.has_value() && m_handler != nullptr)
        m_handler->regionClicked (*m_hoveredRegion, mods);
}

//==============================================================================
LinkRegionClickHandler::LinkRegionClickHandler (TextElement& textElement,
                                                std::function<void (const juce::String&)> onLink)
    : m_textElement (textElement)
    , m_onLink (std::move (onLink))
{
}

std::optional<int> LinkRegionClickHandler::getRegionAt (const juce::Point<int>& point) const
{
    m_textElement.ensureLayout();
    const auto& regions = m_textElement.getRegions();
    const auto& bounds = m_textElement.getRegionBounds();
    const auto local = m_cursorComponent != nullptr ? m_textElement.getLocalPoint (m_cursorComponent, point) : point;
    for (size_t i = 0; i < bounds.size() && i < regions.size(); ++i)
    {
        if (regions[i].kind != linkRegionName.toString())
            continue;
        for (const auto& r : bounds[i])
            if (r.contains (local))
                return (int) i;
    }
    return {};
}

void LinkRegionClickHandler::regionClicked (int index, juce::ModifierKeys)
{
    const auto& regions = m_textElement.getRegions();
    if (index < 0 || index >= (int) regions.size() || regions[(size_t) index].params.isEmpty())
        return;
    if (m_onLink)
        m_onLink (regions[(size_t) index].params[0]);
}

void LinkRegionClickHandler::regionStateChanged (std::optional<int> hovered, ControlState)
{
    if (m_cursorComponent != nullptr)
        m_cursorComponent->setMouseCursor (hovered.has_value() ? juce::MouseCursor::PointingHandCursor
                                                               : juce::MouseCursor::ParentCursor);
}

bool openWebLink (const juce::String& address)
{
    const juce::URL url (address.trim());
    const auto scheme = url.getScheme().toLowerCase();
    if ((scheme != "http" && scheme != "https") || url.getDomain().isEmpty())
        return false;
    return url.launchInDefaultBrowser();
}
