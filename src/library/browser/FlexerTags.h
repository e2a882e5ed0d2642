#pragma once

#include "library/filter/FilterStates.h"
#include "ui/kit/ControlElement.h"

class Svg;

/** The module dots of the preset browser: twelve modules, one dot of diameter 8 every 13 pixels from x 2, in the
    order Time, Pitch, Drive, Noise, Filter, Liquid, Crush, Volume, Pan, Reverb, Width, Dynamics. Message thread. */
namespace FlexerTagsLayout
{
inline constexpr int pitch = 13;
inline constexpr int diameter = 8;
inline constexpr int width = 12 * pitch - 1;
inline constexpr int height = 12;

/** The twelve modules that show a dot, in their order (built once). */
const std::vector<FlexerId>& getShownFlexers();
/** The thirteen offered modules read from a preset's custom column (the twelve, then Oscilloscope). */
const std::vector<FlexerId>& getReadFlexers();
/** The entry under x: floor ((x + 0.5) / 13) clamped to 0..11. */
int entryAt (float x);
/** The alpha of a float opacity attribute: absent 1, clamped to 0..1, rounded to 0..255. */
juce::uint8 alphaOf (const float* opacity);
} // namespace FlexerTagsLayout

/** The passive module row of a preset line: a dot in the module's colour for each module the preset uses, else the
    "INACTIVE" colour. The owner writes `m_active` and repaints. Message thread. */
class FlexerTags : public ControlElement
{
public:
    explicit FlexerTags (const ServiceProvider& serviceProvider);

    const ConfigurableClass& getConfigurableClass() const override;
    std::optional<ElementSize> getPreferredSize() const override;
    void paint (juce::Graphics& g) override;

    /** Sets the flags from a custom column text: each comma-separated piece that equals a module's key exactly. */
    void setFromCustomColumn (const juce::String& custom);

    std::array<bool, numFlexerIds> m_active{};
};

/** The module filter of the preset browser: a click chooses a module (presets must use it), a right click or a
    click with a modifier key denies it (presets must not use it), a second click clears it, and a drag applies the
    press's action to every dot passed. Writes the two module sets of the custom preset column filter and the hover
    text (the hovered module's name). Message thread. */
class SelectableFlexerTags : public ConfigurableElement
{
public:
    SelectableFlexerTags (const ServiceProvider& serviceProvider,
                          SimpleStateModel<FlexerIdSet>& chosen,
                          SimpleStateModel<FlexerIdSet>& denied,
                          SimpleStateModel<juce::String>& hoverText);
    ~SelectableFlexerTags() override;

    const ConfigurableClass& getConfigurableClass() const override;
    std::optional<ElementSize> getPreferredSize() const override;
    void styleChanged() override { m_styleDirty = true; repaint(); }

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    /** The module id + 1 of the hovered dot, 0 for none. */
    int getHovered() const noexcept { return m_hovered; }

private:
    enum DragAction
    {
        cleared = 0,
        chose = 1,
        denied = 2,
        nothing = 3
    };

    void hoverAt (juce::Point<float> position);
    void updateHoverText();
    static void apply (int action, FlexerId id, FlexerIdSet& chosen, FlexerIdSet& denied);
    void write (const FlexerIdSet& chosen, const FlexerIdSet& denied);

    SimpleStateModel<FlexerIdSet>& m_chosen;
    SimpleStateModel<FlexerIdSet>& m_denied;
    SimpleStateModel<juce::String>& m_hoverText;
    int m_hovered = 0;
    bool m_over = false;
    bool m_down = false;
    int m_dragStart = -1;
    int m_dragAction = nothing;
    bool m_styleDirty = true;
    std::array<std::unique_ptr<Svg>, 3> m_deniedIcons;
};
