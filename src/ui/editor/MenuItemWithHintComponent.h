#pragma once

#include "core/JuceHeaders.h"

class BxLookAndFeel;

/** A popup-menu entry of two lines: its label, and under it a hint in the disabled-text colour. It measures and
    draws with the popup metrics of a `BxLookAndFeel`. Message thread. */
class MenuItemWithHintComponent : public juce::PopupMenu::CustomComponent
{
public:
    /** The colours of the two lines. */
    struct LineColours
    {
        juce::Colour label;
        juce::Colour hint;
    };

    /** lookAndFeel: the metrics to use; null for the look-and-feel the component finds itself (the menu's). */
    MenuItemWithHintComponent (const juce::String& label,
                               const juce::String& hint,
                               BxLookAndFeel* lookAndFeel = nullptr);

    /** Width: the wider of the label and the hint measured as single items; height: twice the offered height plus 8. */
    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (juce::Graphics& g) override;

    /** Draws the entry in the given state (what paint does with the menu item's own state). */
    void paintEntry (juce::Graphics& g, bool highlighted, bool enabled, bool ticked);

    /** Label: ticked enabled text (107), the menu's text colour, or the disabled colours (108, 109 when ticked); the
        hint the disabled colour (108). Highlighted: both the highlighted text colour, the hint at alpha 0x99. */
    static LineColours
    getLineColours (const juce::LookAndFeel& lookAndFeel, bool highlighted, bool enabled, bool ticked);

    const juce::String& getLabel() const noexcept { return m_label; }
    const juce::String& getHint() const noexcept { return m_hint; }

private:
    juce::LookAndFeel& lookAndFeel() const;
    BxLookAndFeel* bxLookAndFeel() const;

    juce::String m_label;
    juce::String m_hint;
    BxLookAndFeel* m_lookAndFeel;
};
