#pragma once

#include "engine/QuickPresetDescriptor.h"
#include "model/FlexerCatalogue.h"
#include "state/StateListener.h"
#include "ui/kit/ImagePanel.h"
#include "ui/kit/menus/FlipControl.h"

#include <array>
#include <vector>

class ClickControl;
class PluginState;
class Box;

/** The catalogue of modules, "FLEXERS & TOOLS": one tile per offered module with its quick presets. A click on a
    tile adds the module to the chain (or selects it when it is in the chain already) and closes the screen. While
    the chain is empty the screen cannot be closed. Message thread. */
class FlexerScreen : public ImagePanel
{
public:
    static constexpr int gridX = 14, gridY = 53, columns = 4, tileWidth = 199, tileHeight = 143, toolSize = 143,
                         tileGap = 10, toolColumnX = 883;

    /** The face of a tile: the module's name, icon, add mark and teaser over its background, ON while the module is
        in the chain (a flag of its own, no part of the plug-in state). */
    class FlexerAddButton : public FlipControl
    {
    public:
        FlexerAddButton (const ServiceProvider& provider, FlexerId id);

        const FlexerId id;
        const FlexerConfig& config;
    };

    /** One tile: the add button filling it and the buttons of its quick presets after the first. */
    class FlexerBox : public BxComponent
    {
    public:
        FlexerBox (FlexerScreen& owner, FlexerId id, const std::vector<QuickPresetDescriptor>& presets);
        void addModule (const QuickPresetDescriptor* preset);
        void setInChain (bool inChain);
        void resized() override;

        FlexerId id;
        FlexerAddButton* addButton = nullptr;
        std::vector<ClickControl*> presetButtons;

    private:
        FlexerScreen& m_owner;
        const std::vector<QuickPresetDescriptor>& m_presets;
    };

    explicit FlexerScreen (const ServiceProvider& provider);
    ~FlexerScreen() override;

    /** The place of the module tile k or tool tile t (counted separately) on the screen. */
    static juce::Rectangle<int> tileBounds (bool tool, int index) noexcept;
    /** The separator between the module grid and the tool column. */
    static juce::Rectangle<int> separatorBounds() noexcept { return { toolColumnX - 24, gridY, 5, 3 * tileHeight + 2 * tileGap }; }

    void updateModuleBoxes();
    void fadeOut();
    /** The section last selected in a module (its default section until one was). */
    SectionId getLastSection (FlexerId id) const;

    const std::vector<FlexerBox*>& getTiles() const noexcept { return m_tiles; }
    FlexerBox* getTile (FlexerId id) const noexcept;
    ClickControl* getCloseButton() const noexcept { return m_close; }
    Box* getSeparator() const noexcept { return m_separator; }
    bool anyInChain() const;

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void visibilityChanged() override;

private:
    PluginState* m_state = nullptr;
    juce::Colour m_bypassOverlay{ 0x00000000 };
    std::vector<QuickPresetDescriptor> m_noPresets;
    ClickControl* m_close = nullptr;
    Box* m_separator = nullptr;
    std::vector<FlexerBox*> m_tiles;
    std::array<SectionId, 16> m_lastSection{};
    std::vector<std::unique_ptr<StateListener>> m_listeners;
};
