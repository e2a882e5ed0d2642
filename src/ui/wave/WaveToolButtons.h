#pragma once

#include "model/FlexerId.h"
#include "model/ModuleDefs.h"
#include "state/IntBasedState.h"
#include "ui/kit/BxComponent.h"
#include "ui/styles/StyleWrapper.h"
#include "ui/wave/WaveEditUtil.h"
#include "ui/wave/WaveEdits.h"

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <vector>

class ClickControl;
class CompositeControl;
class UiModifierState;
class WaveControl;
struct BinaryObject;
struct FlexerSectionConfig;

/** A bar of wave tool buttons built from a list of entries, laid out in a row or a column: toggles, choices, the
    selection button, one-shot actions (with alternates shown while Shift is held) and the More button. The actions'
    enabling follows the wave (move, pattern and random need a point), its selection and its undo log. Message
    thread. */
class WaveToolButtons : public BxComponent
{
public:
    enum class Kind : int
    {
        Spacer = 0,
        SelectionButton = 2,
        ActionButton = 3,
        ToggleButton = 4,
        ChoiceButton = 5,
        PopupButton = 6
    };

    enum class Direction
    {
        row,
        column
    };

    static constexpr int ownSize = std::numeric_limits<int>::min();

    /** One entry of a bar's description. */
    struct ToolButton
    {
        Kind kind = Kind::Spacer;
        juce::String tip;
        const BinaryObject* icon = nullptr;
        std::function<void()> onClick;
        WaveModifier modifier = WaveModifier::None;
        bool hasModifier = false;
        BoolState* state = nullptr;
        int value = 0;
        const BinaryObject* altIcon = nullptr;
        std::function<void()> altOnClick;
        WaveModifier altModifier = WaveModifier::None;
        bool hasAltModifier = false;
        juce::Point<int> step{ ownSize, ownSize };
    };

    WaveToolButtons (const ServiceProvider& serviceProvider, WaveControl& control);
    ~WaveToolButtons() override;

    /** Builds the controls of the list from the origin (a coordinate of the smallest int counts as 0). */
    void initializeToolButtons (std::vector<ToolButton> entries, juce::Point<int> origin, int groupGap, Direction direction);
    /** Styles the buttons' "FRONT" and "BACK" parts; the selection button takes the selection styles. */
    void setStyles (const StyleWrapper& front,
                    const StyleWrapper& back,
                    const StyleWrapper& selectionFront,
                    const StyleWrapper& selectionBack);

    /** Performs a tool action through the wave control's edit operations. */
    virtual void applyModifier (WaveModifier modifier);

    /** The control whose click performs the action, or null. */
    ClickControl* findControl (WaveModifier modifier) const;
    ClickControl* getSelectionButton() const noexcept { return m_selectionButton; }
    ClickControl* getMoreButton() const noexcept { return m_moreButton; }
    /** The created buttons in description order: (primary, alternate or null). */
    const std::vector<std::pair<ClickControl*, ClickControl*>>& getButtons() const noexcept { return m_buttons; }
    WaveControl& getWaveControl() const noexcept { return m_control; }

protected:
    WaveControl& m_control;

private:
    ClickControl* createControl (const ToolButton& entry, const BinaryObject* icon);
    void selectionClicked();
    void moreClicked();
    void updateWaveEnablement();
    void applySelectionShown();

    UiModifierState* m_keys;
    ClickControl* m_selectionButton = nullptr;
    ClickControl* m_moreButton = nullptr;
    std::vector<std::pair<ClickControl*, ClickControl*>> m_buttons;
    std::map<WaveModifier, ClickControl*> m_modifierMap;
    std::vector<std::unique_ptr<StateModel::Broadcaster::Listener>> m_listeners;
    std::unique_ptr<AbstractBroadcaster<StateModelModificationLogListener>::Listener> m_logListener;
    std::unique_ptr<StateModel::Broadcaster::Listener> m_waveListener;
};

/** The product's two bars of a module section's wave panel: the tool bar (a column: point mode, snap, selection and
    the three pens) or the action bar (a row: delete, random, pattern, move left and right, undo, redo, More). Delete
    without a selection resets the wave to the section's reset level. Message thread. */
class WaveToolButtonsKestrelon : public WaveToolButtons
{
public:
    WaveToolButtonsKestrelon (const ServiceProvider& serviceProvider,
                              Defs::Band band,
                              const FlexerSectionConfig& section,
                              WaveControl& control,
                              bool actions);

    void applyModifier (WaveModifier modifier) override;

    /** The tool bar's and action bar's entries. */
    void createToolsUi();
    void createActionsUi();

    /** The section's reset level: 0 top, 1 middle, 2 bottom, anything else none. */
    int resetLevel = -1;

private:
    FlexerId m_module;
    Defs::Band m_band;
};
