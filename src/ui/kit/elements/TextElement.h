#pragma once

#include "ui/kit/ControlElement.h"

#include <unordered_map>

class StyleWrapper;
class RegionClickControlBase;

/** Cuts marked-up text into regions: "[" display "|" kind "|" parameter ... "]", with "^" making the next character
    literal. Unbalanced markup stops the parse and keeps what came before. */
struct RegionParser
{
    struct Region
    {
        int start = 0; ///< first code point in the display text
        int end = 0;   ///< one past the last
        juce::String text;
        juce::String kind;
        juce::StringArray params;
    };

    static std::vector<Region> parse (const juce::String& text);
    /** Outside text (server replies, messages, paths) made literal: every markup character gets a "^". */
    static juce::String escape (const juce::String& text);
};

/** Word-wrapped, multi-line text with inline regions whose kinds have styles of their own; a hovered region can be
    drawn in its kind's second style. Passive part; keeps the on-screen rectangles of every region for hit tests.
    Message thread. */
class TextElement : public ControlElement
{
public:
    TextElement (const ServiceProvider& serviceProvider, const StyleWrapper& style);

    void setText (const juce::String& text);
    const juce::String& getText() const noexcept { return m_text; }
    /** The style set of a kind (entry 0 normal, entry 1 hovered). */
    void setKindStyle (const juce::String& kind, const AttributeListSet& styles);
    /** Runs the pipeline up to the region bounds; returns the content area. */
    juce::Rectangle<float> ensureLayout();

    const std::vector<RegionParser::Region>& getRegions() const noexcept { return m_regions; }
    const std::vector<std::vector<juce::Rectangle<int>>>& getRegionBounds() const noexcept { return m_regionBounds; }
    const juce::TextLayout& getLayout() const noexcept { return m_layout; }
    const std::vector<int>& getRegionStates() const noexcept { return m_regionStates; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void moved() override;
    std::optional<ElementSize> getPreferredSize() const override;
    void setOwnerControl (ControlElement* owner) override;
    void controlStateChanged() override;
    void styleChanged() override;
    const ConfigurableClass& getConfigurableClass() const override;

private:
    void runSteps (int upTo, float width);
    void lowerValidSteps (int atMost) { m_validSteps = std::min (m_validSteps, atMost); }
    void resolveKindStyles();
    void buildAttributedString();
    void computeRegionBounds();
    juce::BorderSize<float> getBorders() const;

    juce::String m_text;
    std::unordered_map<juce::String, AttributeListSet> m_kindStyles;
    RegionClickControlBase* m_regionSource = nullptr;
    int m_validSteps = 0;
    std::vector<RegionParser::Region> m_regions;
    std::vector<int> m_regionStates;
    juce::AttributedString m_attributedString;
    juce::TextLayout m_layout;
    std::vector<const AttributeListSet*> m_regionKindStyles;
    std::vector<std::vector<juce::Rectangle<int>>> m_regionBounds;
    AttributeList m_defaultRunStyle;
    std::optional<int> m_hoveredRegion;
};
