#pragma once

#include "ui/kit/ClickControl.h"

class TextElement;

/** The region logic of a region click control: hit tests, clicks and the cursor. */
class RegionClickHandler
{
public:
    virtual ~RegionClickHandler() = default;
    virtual void setCursorComponent (juce::Component* component) = 0;
    /** The region under a point in the control's coordinates. */
    virtual std::optional<int> getRegionAt (const juce::Point<int>& point) const = 0;
    virtual void regionClicked (int index, juce::ModifierKeys mods) = 0;
    virtual void regionStateChanged (std::optional<int> hovered, ControlState state) = 0;
};

/** What a text part asks its owner: which region the pointer is over. */
class RegionClickControlBase
{
public:
    virtual ~RegionClickControlBase() = default;
    virtual std::optional<int> getHoveredRegion() const { return m_hoveredRegion; }

protected:
    std::optional<int> m_regionUnderPointer;
    std::optional<int> m_hoveredRegion;
    std::unique_ptr<RegionClickHandler> m_handler;
};

/** A click control whose clicks land on regions of a text: the hovered region is handed to its parts and a click on
    it to the handler. Message thread. */
class RegionClickControl : public ClickControl, public RegionClickControlBase
{
public:
    RegionClickControl (const ServiceProvider& serviceProvider, ValueAdapterCarrier adapter = {});
    ~RegionClickControl() override;

    void setRegionClickHandler (std::unique_ptr<RegionClickHandler> handler);

    void mouseMove (const juce::MouseEvent& event) override;
    void setControlState (ControlState newState, ControlState previousState) override;

protected:
    void clicked (juce::ModifierKeys mods) override;
};

/** Makes the "link" regions of a text clickable: a click calls the callback with the region's first parameter. */
class LinkRegionClickHandler : public RegionClickHandler
{
public:
    LinkRegionClickHandler (TextElement& textElement, std::function<void (const juce::String&)> onLink);

    void setCursorComponent (juce::Component* component) override { m_cursorComponent = component; }
    std::optional<int> getRegionAt (const juce::Point<int>& point) const override;
    void regionClicked (int index, juce::ModifierKeys mods) override;
    void regionStateChanged (std::optional<int> hovered, ControlState state) override;

private:
    TextElement& m_textElement;
    juce::Component* m_cursorComponent = nullptr;
    std::function<void (const juce::String&)> m_onLink;
};

/** Opens a link in the default browser when it is an http or https address; anything else is refused (false). */
bool openWebLink (const juce::String& address);
