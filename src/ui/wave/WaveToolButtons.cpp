#include "ui/wave/WaveToolButtons.h"

#include "model/FlexerCatalogue.h"
#include "ui/kit/EditorServices.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/elements/SvgElement.h"
#include "ui/kit/menus/FlipControl.h"
#include "ui/lookandfeel/UiResources.h"
#include "ui/styles/ProductStyles.h"
#include "ui/texts/Texts.h"
#include "ui/wave/WaveControl.h"
#include "wave/WaveSettingsState.h"

WaveToolButtons::WaveToolButtons (const ServiceProvider& serviceProvider, WaveControl& control)
    : BxComponent (serviceProvider)
    , m_control (control)
    , m_keys (serviceProvider.findService<UiModifierState> (ServiceDomain::editor))
{
}

WaveToolButtons::~WaveToolButtons()
{
    m_waveListener.reset();
    while (! m_listeners.empty())
        m_listeners.pop_back();
    m_logListener.reset();
    deleteOwnedChildren();
}

ClickControl* WaveToolButtons::createControl (const ToolButton& entry, const BinaryObject* icon)
{
    auto& sp = getServiceProvider();
    ClickControl* control = nullptr;
    if (entry.kind == Kind::ToggleButton && entry.state != nullptr)
        control = new FlipControl (sp, ValueAdapterCarrier (*entry.state));
    else if (entry.kind == Kind::ChoiceButton)
        control = new SetControl (sp, ValueAdapterCarrier (m_control.getGrid().settings.editMode), nullptr, entry.value);
    else
        control = new ClickControl (sp);
    control->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&ProductStyles::createToolButtonBackground, { NoFlexerId, Defs::Band::mid })));
    if (icon != nullptr && icon->size > 0)
        control->addPart (PartKeys::FRONT, new SvgElement (sp, *icon, StyleWrapper (&ProductStyles::createToolButtonIcon, { NoFlexerId, Defs::Band::mid })));
    control->setTip (entry.tip);
    // The icon gives the button its size; a build without the icon art keeps the buttons usable at 24 x 24.
    auto size = control->getPreferredSize().value_or (ElementSize{});
    if (size.width <= 0 || size.height <= 0)
        size = { 24, 24 };
    control->setSize (size.width, size.height);
    return control;
}

void WaveToolButtons::initializeToolButtons (std::vector<ToolButton> entries,
                                             juce::Point<int> origin,
                                             int groupGap,
                                             Direction direction)
{
    int x = origin.x == ownSize ? 0 : origin.x;
    int y = origin.y == ownSize ? 0 : origin.y;
    bool previousWasSpacer = false;

    for (auto& entry : entries)
    {
        int advance = 0;
        if (entry.kind == Kind::Spacer)
        {
            advance = previousWasSpacer ? groupGap - 3 : 3;
            previousWasSpacer = true;
        }
        else
        {
            previousWasSpacer = false;
            auto* primary = createControl (entry, entry.icon);
            primary->place (*this, TopLeft (x, y));
            if (entry.onClick)
                primary->setOnClick (entry.onClick);

            ClickControl* alternate = nullptr;
            if (entry.altIcon != nullptr)
            {
                ToolButton alt = entry;
                alt.kind = Kind::ActionButton;
                alternate = createControl (alt, entry.altIcon);
                alternate->place (*this, TopLeft (x, y));
                if (entry.altOnClick)
                    alternate->setOnClick (entry.altOnClick);
                const auto shift = m_keys != nullptr && m_keys->shift.getValue();
                alternate->setVisible (shift);
                primary->setVisible (! shift);
            }
            m_buttons.emplace_back (primary, alternate);

            if (entry.kind == Kind::SelectionButton)
                m_selectionButton = primary;
            else if (entry.kind == Kind::PopupButton)
            {
                m_moreButton = primary;
                primary->m_clickOnMouseDown = true;
            }
            else if (entry.kind == Kind::ActionButton)
            {
                if (entry.hasModifier)
                    m_modifierMap[entry.modifier] = primary;
                if (alternate != nullptr && entry.hasAltModifier)
                    m_modifierMap[entry.altModifier] = alternate;
            }
            advance = direction == Direction::row ? primary->getWidth() : primary->getHeight();
        }
        if (direction == Direction::row)
            x += entry.step.x != ownSize ? entry.step.x : advance;
        else
            y += entry.step.y != ownSize ? entry.step.y : advance;
    }

    // Shift shows the alternates in place of their primaries.
    if (m_keys != nullptr)
        m_listeners.push_back (m_keys->shift.createFunctionListener (
            [this]
            {
                const auto shift = m_keys->shift.getValue();
                for (auto& [primary, alternate] : m_buttons)
                    if (alternate != nullptr)
                    {
                        alternate->setVisible (shift);
                        primary->setVisible (! shift);
                    }
            }));

    // Undo and redo follow the wave's log.
    auto* undo = findControl (WaveModifier::Undo);
    auto* redo = findControl (WaveModifier::Redo);
    if (undo != nullptr && redo != nullptr)
        if (auto* log = m_control.getWaveReference().findLog())
        {
            const auto apply = [undo, redo] (bool canRedo, bool canUndo)
            {
                undo->setEnabled (canUndo);
                redo->setEnabled (canRedo);
            };
            using Listener = StateModelModificationLog::FunctionCanRedoUndoStateChangeListener<decltype (apply)>;
            m_logListener = std::make_unique<Listener> (apply);
            log->attach (m_logListener.get());
            apply (log->canRedo(), log->canUndo());
        }

    m_waveListener = m_control.getWaveReference().wave->createFunctionListener ([this] { updateWaveEnablement(); });
    updateWaveEnablement();

    if (m_selectionButton != nullptr)
    {
        m_selectionButton->setOnClick ([this] { selectionClicked(); });
        m_listeners.push_back (
            m_control.getSelectionController().shown.createFunctionListener ([this] { applySelectionShown(); }));
        applySelectionShown();
    }
    if (m_moreButton != nullptr)
        m_moreButton->setOnClick ([this] { moreClicked(); });

    int right = 0, bottom = 0;
    for (auto* child : getChildren())
    {
        right = std::max (right, child->getRight());
        bottom = std::max (bottom, child->getBottom());
    }
    setSize (right, bottom);
}

void WaveToolButtons::updateWaveEnablement()
{
    const auto count = m_control.getWaveReference().wave->getPoints().size();
    for (auto& [modifier, control] : m_modifierMap)
        if ((int) modifier <= (int) WaveModifier::RandomY)
            control->setEnabled (count >= 1);
    if (m_selectionButton != nullptr)
        m_selectionButton->setEnabled (count >= 2 || m_control.getSelectionController().shown.getValue());
}

void WaveToolButtons::applySelectionShown()
{
    const auto shown = m_control.getSelectionController().shown.getValue();
    for (const auto* key : { &PartKeys::FRONT, &PartKeys::BACK })
        if (auto* part = m_selectionButton->findPart (*key))
            if (part->getNumStyles() > 1 && part->getSelectedStyleIndex() != (shown ? 1 : 0))
                part->selectStyle (shown ? 1 : 0);
    m_selectionButton->setTip (shown ? texts().waveClearSelection.value : texts().waveSelection.value);
    updateWaveEnablement();
}

void WaveToolButtons::selectionClicked()
{
    auto& controller = m_control.getSelectionController();
    if (controller.getSelection() != nullptr)
    {
        controller.clearSelection();
        return;
    }
    m_control.getEditUtil().selectAll();
}

void WaveToolButtons::moreClicked()
{
    m_control.getPointsController().applyPendingFactorChange();
    juce::Component* anchor = m_moreButton;
    if (anchor == nullptr)
        anchor = this;
    m_control.getEditUtil().showPopup (std::nullopt, *anchor);
}

void WaveToolButtons::setStyles (const StyleWrapper& front,
                                 const StyleWrapper& back,
                                 const StyleWrapper& selectionFront,
                                 const StyleWrapper& selectionBack)
{
    const auto styleControl = [] (ClickControl* control, const StyleWrapper& f, const StyleWrapper& b)
    {
        if (control == nullptr)
            return;
        if (auto* part = control->findPart (PartKeys::FRONT))
            part->setStyle (f);
        if (auto* part = control->findPart (PartKeys::BACK))
            part->setStyle (b);
    };
    for (auto& [primary, alternate] : m_buttons)
    {
        if (primary == m_selectionButton)
            styleControl (primary, selectionFront, selectionBack);
        else
            styleControl (primary, front, back);
        styleControl (alternate, front, back);
    }
    if (m_selectionButton != nullptr)
        applySelectionShown();
}

void WaveToolButtons::applyModifier (WaveModifier modifier)
{
    m_control.getEditUtil().applyModifier (modifier);
}

ClickControl* WaveToolButtons::findControl (WaveModifier modifier) const
{
    const auto found = m_modifierMap.find (modifier);
    return found != m_modifierMap.end() ? found->second : nullptr;
}

//==============================================================================
WaveToolButtonsKestrelon::WaveToolButtonsKestrelon (const ServiceProvider& serviceProvider,
                                                    Defs::Band band,
                                                    const FlexerSectionConfig& section,
                                                    WaveControl& control,
                                                    bool actions)
    : WaveToolButtons (serviceProvider, control)
    , resetLevel (section.waveVariant)
    , m_module ((FlexerId) section.sectionId.flexerId)
    , m_band (band)
{
    if (actions)
        createActionsUi();
    else
        createToolsUi();
    setStyles (StyleWrapper (&ProductStyles::createToolButtonIcon, { m_module, m_band }),
               StyleWrapper (&ProductStyles::createToolButtonBackground, { m_module, m_band }),
               StyleWrapper (&ProductStyles::createToolButtonIconPair, { m_module, m_band }),
               StyleWrapper (&ProductStyles::createToolButtonBackgroundPair, { m_module, m_band }));
}

void WaveToolButtonsKestrelon::applyModifier (WaveModifier modifier)
{
    if (modifier == WaveModifier::DeletePoints && ! m_control.hasSelection() && resetLevel >= 0 && resetLevel <= 2)
        modifier = (WaveModifier) (14 - resetLevel);
    WaveToolButtons::applyModifier (modifier);
}

namespace WaveToolButtonsDetail
{
using Entry = WaveToolButtons::ToolButton;
using Kind = WaveToolButtons::Kind;

Entry spacer()
{
    return {};
}

const BinaryObject* icon (const char* name)
{
    return &UiResources::find (name);
}
} // namespace WaveToolButtonsDetail

void WaveToolButtonsKestrelon::createToolsUi()
{
    using namespace WaveToolButtonsDetail;
    const auto choice = [] (const Text& tip, const char* iconName, int value)
    {
        Entry e;
        e.kind = Kind::ChoiceButton;
        e.tip = tip.value;
        e.icon = icon (iconName);
        e.value = value;
        return e;
    };
    auto& settings = m_control.getGrid().settings;
    Entry snap;
    snap.kind = Kind::ToggleButton;
    snap.tip = texts().waveSnap.value;
    snap.icon = icon ("icon_snap.1a.svg");
    snap.state = &settings.isSnapped;
    Entry selection;
    selection.kind = Kind::SelectionButton;
    selection.icon = icon ("icon_selection.8a.svg");
    auto tall = spacer();
    tall.step = { ownSize, 28 };

    initializeToolButtons ({ choice (texts().wavePointButton, "icon_points.1a.svg", 0),
                             spacer(),
                             snap,
                             spacer(),
                             selection,
                             tall,
                             choice (texts().wavePenLine, "icon_points_line.1a.svg", 1),
                             spacer(),
                             choice (texts().wavePenTriangle, "icon_points_bow.1a.svg", 2),
                             spacer(),
                             choice (texts().wavePenDucking, "icon_points_ducking.1a.svg", 3) },
                           { 0, 0 },
                           10,
                           Direction::column);
}

void WaveToolButtonsKestrelon::createActionsUi()
{
    using namespace WaveToolButtonsDetail;
    const auto action = [this] (const Text& tip,
                                const char* iconName,
                                WaveModifier modifier,
                                const char* altIconName = nullptr,
                                WaveModifier altModifier = WaveModifier::None)
    {
        Entry e;
        e.kind = Kind::ActionButton;
        e.tip = tip.value;
        e.icon = icon (iconName);
        e.modifier = modifier;
        e.hasModifier = true;
        e.onClick = [this, modifier] { applyModifier (modifier); };
        if (altIconName != nullptr)
        {
            e.altIcon = icon (altIconName);
            e.altModifier = altModifier;
            e.hasAltModifier = true;
            e.altOnClick = [this, altModifier] { applyModifier (altModifier); };
        }
        return e;
    };
    Entry more;
    more.kind = Kind::PopupButton;
    more.tip = texts().waveMore.value;
    more.icon = icon ("icon_more.1a.svg");

    initializeToolButtons (
        { action (texts().waveDeletePoints, "icon_trash.1a.svg", WaveModifier::DeletePoints),
          spacer(),
          spacer(),
          action (texts().waveRandom, "icon_random.1a.svg", WaveModifier::Random, "icon_random_vertical.1a.svg", WaveModifier::RandomY),
          spacer(),
          action (texts().waveDoublePattern,
                  "icon_double_pattern.1a.svg",
                  WaveModifier::DoublePattern,
                  "icon_triple_pattern.1a.svg",
                  WaveModifier::TriplePattern),
          spacer(),
          spacer(),
          action (texts().waveMoveLeft,
                  "icon_move_left.1a.svg",
                  WaveModifier::MoveLeft,
                  "icon_move_left_slow.1a.svg",
                  WaveModifier::MoveLeftSlow),
          spacer(),
          action (texts().waveMoveRight,
                  "icon_move_right.1a.svg",
                  WaveModifier::MoveRight,
                  "icon_move_right_slow.1a.svg",
                  WaveModifier::MoveRightSlow),
          spacer(),
          spacer(),
          action (texts().waveUndo, "icon_undo.1a.svg", WaveModifier::Undo),
          spacer(),
          action (texts().waveRedo, "icon_redo.1a.svg", WaveModifier::Redo),
          spacer(),
          spacer(),
          more },
        { 0, 0 },
        8,
        Direction::row);
}
