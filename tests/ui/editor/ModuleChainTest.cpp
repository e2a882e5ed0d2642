#include "support/MessageLoop.h"
#include "support/engine/ProductTestInstance.h"
#include "support/ui/KitTestEditor.h"

#include "engine/ProcessingOrder.h"
#include "library/PresetManager.h"
#include "library/browser/LibraryView.h"
#include "model/PluginState.h"
#include "ui/displays/SpectrumUi.h"
#include "ui/editor/AudioEditor.h"
#include "ui/editor/BandsplitControl.h"
#include "ui/editor/FlexerButton.h"
#include "ui/editor/FlexerLine.h"
#include "ui/editor/FlexerScreen.h"
#include "ui/editor/MainScreen.h"
#include "ui/factory/ProductUiFactory.h"
#include "ui/kit/ClickControl.h"
#include "ui/kit/MouseMovable.h"
#include "ui/kit/TipView.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/elements/SvgElement.h"
#include "ui/kit/elements/TextElement.h"
#include "ui/kit/menus/FlipControl.h"
#include "ui/kit/menus/SelectControl.h"
#include "ui/modules/FlexerUi.h"
#include "ui/texts/Texts.h"

#include <gtest/gtest.h>

#include <set>

namespace ModuleChainTestDetail
{
StateUpdateContext userEdit()
{
    return StateUpdateContext::make (StateUpdateContext::userEdit);
}

std::vector<FlexerId> chainOf (const PluginState& state)
{
    return ProcessingOrder::getProcessingOrder (state);
}

/** The mouse moved onto a point of the editor, pressed and released there without moving, as JUCE hands the events
    to the component under the point (the deepest one that takes clicks). The hover state that component's control
    showed before the press is returned. */
MouseState clickInEditor (juce::Component& editor, juce::Point<int> at)
{
    auto* target = editor.getComponentAt (at);
    if (target == nullptr)
        return MouseState::NONE;
    const auto local = target->getLocalPoint (&editor, at);
    MouseDriver mouse (*target);
    mouse.enter (local);
    mouse.move (local);
    auto hovered = MouseState::NONE;
    for (auto* c = target; c != nullptr; c = c->getParentComponent())
        if (auto* control = dynamic_cast<ControlElement*> (c); control != nullptr && control->getMouseStateHandler() != nullptr)
        {
            hovered = control->getMouseState();
            break;
        }
    mouse.press (local);
    mouse.release (local);
    mouse.exit ({ -5, -5 });
    return hovered;
}

/** A click with the mouse in the middle of a control of the editor. */
void clickOn (juce::Component& editor, ClickControl& control)
{
    const auto centre = editor.getLocalPoint (&control, control.getLocalBounds().getCentre());
    EXPECT_EQ (clickInEditor (editor, centre), MouseState::OVER) << "the control under the mouse shows its hover";
}

/** A press and release without movement on a component's own mouse handlers. */
void pressAndRelease (juce::Component& component)
{
    MouseDriver mouse (component);
    mouse.press ({ 5, 5 });
    mouse.release ({ 5, 5 });
}
} // namespace ModuleChainTestDetail

using namespace ModuleChainTestDetail;

TEST (FlexerLineGeometry, ButtonWidthsDropIndicesAndSlotOrders)
{
    struct WidthCase
    {
        int chain, width;
    };
    for (const auto& c : { WidthCase{ 0, 87 }, WidthCase{ 1, 87 }, WidthCase{ 11, 87 }, WidthCase{ 12, 79 }, WidthCase{ 13, 79 } })
        EXPECT_EQ (FlexerLine::buttonWidthFor (c.chain), c.width) << c.chain << " modules";

    // Stride 90 (87 + 3): a button lands in the next slot once its x passes the middle of that slot.
    struct DropCase
    {
        int x, n, index;
    };
    for (const auto& c : { DropCase{ 0, 3, 0 }, DropCase{ 47, 3, 0 }, DropCase{ 48, 3, 1 }, DropCase{ 138, 3, 2 },
                           DropCase{ 900, 3, 2 }, DropCase{ -40, 3, 0 }, DropCase{ 50, 1, 0 } })
        EXPECT_EQ (FlexerLine::dropIndexFor (c.x, 90, c.n), c.index) << "x " << c.x << ", " << c.n << " buttons";

    const auto slots = FlexerLine::reorder ({ VolumeFlexerId, PanFlexerId, FilterFlexerId }, VolumeFlexerId, 2);
    EXPECT_EQ (slots[0], PanFlexerId);
    EXPECT_EQ (slots[1], FilterFlexerId);
    EXPECT_EQ (slots[2], VolumeFlexerId);
    EXPECT_EQ (slots[3], TimeFlexerId) << "then every other id in increasing order";
    std::set<int> all (slots.begin(), slots.end());
    EXPECT_EQ (all.size(), 16u) << "every module once";
}

TEST (FlexerScreenGeometry, TilesFillFourColumnsAndTheToolColumnBesideTheSeparator)
{
    struct TileCase
    {
        bool tool;
        int index;
        juce::Rectangle<int> bounds;
    };
    for (const auto& c : { TileCase{ false, 0, { 14, 53, 199, 143 } },
                           TileCase{ false, 3, { 641, 53, 199, 143 } },
                           TileCase{ false, 4, { 14, 206, 199, 143 } },
                           TileCase{ false, 10, { 432, 359, 199, 143 } },
                           TileCase{ true, 0, { 883, 53, 143, 143 } },
                           TileCase{ true, 1, { 883, 206, 143, 143 } } })
        EXPECT_EQ (FlexerScreen::tileBounds (c.tool, c.index), c.bounds) << (c.tool ? "tool " : "module ") << c.index;
    EXPECT_EQ (FlexerScreen::separatorBounds(), juce::Rectangle<int> (859, 53, 5, 449));
}

/** The product's editor opened on an instance whose chain is empty. */
struct ModuleChainFixture : ::testing::Test
{
    ModuleChainFixture()
    {
        editor = std::make_unique<AudioEditor> (
            *instance.processor,
            [] (juce::Point<int>) { return std::optional<juce::Rectangle<int>> ({ 0, 0, 4000, 4000 }); });
        EXPECT_TRUE (TestSupport::runMessageLoopUntil ([this] { return editor->getMainScreen() != nullptr; }));
        editor->setVisible (true); // as the host's window shows it
        screen = dynamic_cast<FlexerScreen*> (editor->getModuleScreen());
        line = dynamic_cast<FlexerLine*> (editor->getModuleLine());
        editor->timerCallback();
    }

    PluginState& state() const { return instance.message(); }

    void addThroughTile (FlexerId id)
    {
        auto* tile = screen->getTile (id);
        ASSERT_NE (tile, nullptr);
        if (! screen->isVisible())
        {
            // The module line's add button opens the screen, as a user does.
            ASSERT_TRUE (line->getAddButton()->isVisible());
            clickOn (*editor, *line->getAddButton());
            ASSERT_TRUE (screen->isVisible());
        }
        clickOn (*editor, *tile->addButton);
        editor->timerCallback();
    }

    /** Adds the Filter through its tile; the crossover of its editor, or null. */
    BandsplitControl* addFilterCrossover()
    {
        addThroughTile (FilterFlexerId);
        auto* ui = dynamic_cast<FlexerUiBandSplitted*> (editor->getFlexerUi());
        return ui != nullptr && ui->getSpectrumUi() != nullptr ? ui->getSpectrumUi()->getCrossover() : nullptr;
    }

    ProductTestInstance instance;
    std::unique_ptr<AudioEditor> editor;
    FlexerScreen* screen = nullptr;
    FlexerLine* line = nullptr;
};

TEST_F (ModuleChainFixture, TheEditorPlacesTheModuleScreenAndLineWhereTheEmptyChainStoodAndLaysOutThirteenTiles)
{
    ASSERT_NE (screen, nullptr);
    ASSERT_NE (line, nullptr);
    EXPECT_EQ (screen->getBounds(), juce::Rectangle<int> (0, 92, 1040, 517));
    EXPECT_EQ (line->getBounds(), juce::Rectangle<int> (0, 44, 1040, 48));
    EXPECT_TRUE (screen->isVisible());
    ASSERT_EQ (screen->getTiles().size(), 13u) << "Delay, Shift and Limiter get no tile";
    EXPECT_EQ (screen->getTile (TimeFlexerId)->getBounds(), FlexerScreen::tileBounds (false, 0));
    EXPECT_EQ (screen->getTile (WidthFlexerId)->getBounds(), FlexerScreen::tileBounds (false, 10));
    EXPECT_EQ (screen->getTile (DynamicsFlexerId)->getBounds(), FlexerScreen::tileBounds (true, 0));
    EXPECT_EQ (screen->getTile (OscilloscopeFlexerId)->getBounds(), FlexerScreen::tileBounds (true, 1));
    EXPECT_FALSE (screen->getCloseButton()->isVisible()) << "an empty chain cannot be dismissed";
    pressAndRelease (*screen);
    EXPECT_TRUE (screen->isVisible());
    EXPECT_TRUE (line->getVisibleList().empty());
}

TEST_F (ModuleChainFixture, ClickingATileAddsTheModuleSelectsItAndItSoundsAtTheNextBlock)
{
    addThroughTile (PanFlexerId);
    EXPECT_TRUE (state().pan.visible.getValue());
    EXPECT_TRUE (state().pan.on.getValue());
    EXPECT_EQ (chainOf (state()), std::vector<FlexerId> ({ PanFlexerId }));
    EXPECT_EQ (state().moduleSlots[0].getValue(), PanFlexerId);
    EXPECT_EQ (state().selectedSection.getValue().flexerId, PanFlexerId);
    EXPECT_FALSE (screen->isVisible());
    EXPECT_EQ (editor->getShownModule(), std::optional<FlexerId> (PanFlexerId));
    EXPECT_EQ (line->getVisibleList(), std::vector<FlexerId> ({ PanFlexerId }));

    instance.run (512);
    EXPECT_TRUE (instance.audio().pan.visible.getValue()) << "the audio side follows at the next block";
    EXPECT_TRUE (instance.audio().pan.on.getValue());

    addThroughTile (VolumeFlexerId);
    EXPECT_EQ (chainOf (state()), std::vector<FlexerId> ({ PanFlexerId, VolumeFlexerId })) << "appended";
    EXPECT_EQ (state().selectedSection.getValue().flexerId, VolumeFlexerId);

    // A tile of a module in the chain selects it and loads nothing.
    state().pan.on.set (false, userEdit());
    screen->setVisible (true);
    addThroughTile (PanFlexerId);
    EXPECT_EQ (state().selectedSection.getValue().flexerId, PanFlexerId);
    EXPECT_FALSE (state().pan.on.getValue()) << "nothing was loaded";
    EXPECT_EQ (chainOf (state()), std::vector<FlexerId> ({ PanFlexerId, VolumeFlexerId }));
    EXPECT_FALSE (screen->isVisible());
}

TEST_F (ModuleChainFixture, QuickPresetButtonsLoadTheirPresetIntoThatModuleOnlyAndDimWhileItIsInTheChain)
{
    FlexerScreen::FlexerBox* withPresets = nullptr;
    for (auto* tile : screen->getTiles())
        if (! tile->presetButtons.empty())
            withPresets = tile;
    ASSERT_NE (withPresets, nullptr) << "some module offers quick presets";
    state().width.visible.set (true, userEdit());
    state().width.on.set (true, userEdit());
    const auto widthBefore = state().width.on.getValue();

    clickOn (*editor, *withPresets->presetButtons.front());
    auto* module = state().getFlexerState (withPresets->id);
    EXPECT_TRUE (module->visible.getValue());
    EXPECT_EQ (module->loadedPerFlexerPresetHash.getValue(), "1") << "the second quick preset of the row";
    EXPECT_TRUE (state().width.visible.getValue()) << "the other module stays";
    EXPECT_EQ (state().width.on.getValue(), widthBefore);
    EXPECT_NEAR (withPresets->presetButtons.front()->getAlpha(), 0.4f, 0.01f) << "dimmed to 40 %";
    bool self = true, children = true;
    withPresets->presetButtons.front()->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self) << "a dimmed quick preset ignores clicks";
}

TEST_F (ModuleChainFixture, LineButtonsFollowTheChainWithTheirWidthsAndTheAddButtonHidesWhenAllAreIn)
{
    const auto standard = ProcessingOrder::getStandardIds();
    for (size_t n = 1; n <= standard.size(); ++n)
    {
        state().getFlexerState (standard[n - 1])->visible.set (true, userEdit());
        ASSERT_EQ (line->getVisibleList().size(), n);
        const int expected = FlexerLine::buttonWidthFor ((int) n);
        EXPECT_EQ (line->getButton (TimeFlexerId)->getWidth(), expected) << n << " modules";
        EXPECT_EQ (line->getButton (DynamicsFlexerId)->getWidth(), FlexerButton::toolWidth);
        EXPECT_EQ (line->getAddButton()->isVisible(), n < standard.size() && ! screen->isVisible()) << n;
    }
    EXPECT_EQ (line->getButton (TimeFlexerId)->getWidth(), 79);
    const auto& visible = line->getVisibleList();
    int x = 3;
    for (const auto id : visible)
    {
        EXPECT_EQ (line->getButton (id)->getX(), x) << "buttons follow the chain order 3 pixels apart";
        x += line->getButton (id)->getWidth() + 3;
    }
    EXPECT_FALSE (line->getAddButton()->isVisible());
}

TEST_F (ModuleChainFixture, DraggingAButtonPastItsNeighboursMiddleSwapsLiveAndTheSoundFollows)
{
    for (const auto id : { VolumeFlexerId, PanFlexerId, FilterFlexerId })
        addThroughTile (id);
    ASSERT_EQ (line->getVisibleList(), std::vector<FlexerId> ({ VolumeFlexerId, PanFlexerId, FilterFlexerId }));
    auto* volume = line->getButton (VolumeFlexerId);
    const auto slotsBefore = chainOf (state());

    MouseDriver mouse (*volume);
    mouse.press ({ 10, 10 });
    mouse.drag ({ 50, 10 });
    EXPECT_EQ (chainOf (state()), slotsBefore) << "not yet past the middle of the neighbour";
    mouse.drag ({ 60, 10 });
    EXPECT_EQ (chainOf (state()), std::vector<FlexerId> ({ PanFlexerId, VolumeFlexerId, FilterFlexerId })) << "swapped live";
    EXPECT_EQ (volume->getX(), 3 + 50) << "the dragged button follows the pointer";
    mouse.drag ({ 2000, 10 });
    EXPECT_EQ (volume->getX(), volume->maxX) << "clamped";
    EXPECT_EQ (chainOf (state()).back(), VolumeFlexerId);
    mouse.release ({ 2000, 10 });
    EXPECT_EQ (volume->getX(), 3 + 2 * 90) << "released into its slot";

    instance.run (512);
    EXPECT_EQ (ProcessingOrder::getProcessingOrder (instance.audio()), chainOf (state())) << "the sound runs in the new order";

    // A drag that comes back to where it started writes nothing.
    auto* pan = line->getButton (PanFlexerId);
    int writes = 0;
    auto counter = state().moduleSlots[0].createFunctionListener ([&writes] { ++writes; });
    MouseDriver back (*pan);
    back.press ({ 10, 10 });
    back.drag ({ 40, 10 });
    back.drag ({ -20, 10 });
    back.drag ({ 10, 10 });
    back.release ({ 10, 10 });
    EXPECT_EQ (writes, 0);
    EXPECT_EQ (pan->getX(), 3);
}

TEST_F (ModuleChainFixture, RemovingSelectsTheNextWrappingAndTheLastEmptiesTheChainToAnInitCleanState)
{
    for (const auto id : { VolumeFlexerId, PanFlexerId, FilterFlexerId })
        addThroughTile (id);
    // Filter (rightmost) is selected: removing it selects the leftmost.
    line->removeModule (FilterFlexerId);
    EXPECT_FALSE (state().filter.visible.getValue());
    EXPECT_EQ (state().selectedSection.getValue().flexerId, VolumeFlexerId);
    // Removing an unselected module keeps the selection.
    line->removeModule (PanFlexerId);
    EXPECT_EQ (state().selectedSection.getValue().flexerId, VolumeFlexerId);
    EXPECT_EQ (line->getVisibleList(), std::vector<FlexerId> ({ VolumeFlexerId }));

    line->removeModule (VolumeFlexerId);
    EXPECT_TRUE (chainOf (state()).empty());
    EXPECT_EQ (state().metaData.programName.getValue(), "Init");
    EXPECT_FALSE (state().metaData.pluginStateDirty.getValue());
    editor->timerCallback();
    EXPECT_TRUE (screen->isVisible()) << "the empty chain shows the module screen again";
}

TEST_F (ModuleChainFixture, TheRemoveButtonIgnoresClicksWithinTheGuardTimeAndThePowerSwitchKeepsTheModule)
{
    addThroughTile (VolumeFlexerId);
    auto* button = line->getButton (VolumeFlexerId);
    MouseDriver hover (*button);
    hover.enter();
    ASSERT_TRUE (button->isHighlighted());
    ASSERT_TRUE (button->getRemoveButton()->isVisible());
    const auto start = button->getHighlightStart();

    button->handleRemoveClick (start + FlexerButton::removeGuardMs);
    EXPECT_TRUE (state().volume.visible.getValue()) << "inside the guard time nothing happens";

    clickOn (*editor, *button->getPowerSwitch());
    EXPECT_FALSE (state().volume.on.getValue()) << "the power switch switches the module off";
    EXPECT_TRUE (state().volume.visible.getValue()) << "and keeps it in the chain";

    button->handleRemoveClick (start + FlexerButton::removeGuardMs + 1);
    EXPECT_FALSE (state().volume.visible.getValue());
}

TEST_F (ModuleChainFixture, BypassCoversTheScreenAndTheLineWithTheOverlay)
{
    addThroughTile (VolumeFlexerId);
    const auto before = line->createComponentSnapshot (line->getLocalBounds());
    state().bypassed.set (true, userEdit());
    const auto after = line->createComponentSnapshot (line->getLocalBounds());
    EXPECT_NE (before.getPixelAt (1000, 40), after.getPixelAt (1000, 40)) << "the overlay darkens the line";

    screen->setVisible (true);
    const auto bypassedScreen = screen->createComponentSnapshot ({ 0, 0, 40, 40 });
    state().bypassed.set (false, userEdit());
    const auto plainScreen = screen->createComponentSnapshot ({ 0, 0, 40, 40 });
    EXPECT_NE (bypassedScreen.getPixelAt (5, 5), plainScreen.getPixelAt (5, 5));
}


namespace ModuleChainTestDetail
{
/** The bounds of the drawn (not fully transparent) pixels of a part, in its parent's coordinates. */
juce::Rectangle<int> drawnBounds (juce::Component& part)
{
    const auto image = part.createComponentSnapshot (part.getLocalBounds(), false, 1.0f);
    juce::Rectangle<int> drawn;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 8)
                drawn = drawn.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : drawn.getUnion ({ x, y, 1, 1 });
    return drawn + part.getPosition();
}

/** The text the tip strip of the main screen shows. */
juce::String shownTip (AudioEditor& editor)
{
    auto* text = dynamic_cast<TextElement*> (editor.getMainScreen()->getTipView()->findPart (PartKeys::TEXT_ELEMENT));
    return text != nullptr ? text->getText() : juce::String();
}
} // namespace ModuleChainTestDetail

TEST_F (ModuleChainFixture, EveryTilesIconNameAndQuickPresetsStandApart)
{
    for (auto* tile : screen->getTiles())
    {
        const auto& name = getFlexerConfig (tile->id).name;
        auto* icon = tile->addButton->findPart (PartKeys::FRONT);
        auto* label = tile->addButton->findPart (PartKeys::LABEL);
        ASSERT_NE (icon, nullptr) << name;
        ASSERT_NE (label, nullptr) << name;
        const auto iconArea = drawnBounds (*icon);
        const auto labelArea = drawnBounds (*label);
        ASSERT_FALSE (iconArea.isEmpty()) << name << ": the icon is drawn";
        ASSERT_FALSE (labelArea.isEmpty()) << name << ": the name is drawn";
        EXPECT_FALSE (iconArea.intersects (labelArea)) << name << ": icon " << iconArea.toString() << ", name " << labelArea.toString();
        EXPECT_TRUE (tile->getLocalBounds().contains (iconArea)) << name;
        for (auto* preset : tile->presetButtons)
            EXPECT_FALSE (preset->getBounds().intersects (iconArea)) << name << ": quick preset under the icon";
    }
}

TEST_F (ModuleChainFixture, HoveringATileTellsWhatAClickDoesAndShowsItsTeaserInPlaceOfTheIcon)
{
    auto* tile = screen->getTile (PanFlexerId);
    ASSERT_NE (tile, nullptr);
    auto& button = *tile->addButton;
    auto* caption = dynamic_cast<LabelElement*> (button.findPart (PartKeys::CAPTION));
    ASSERT_NE (caption, nullptr);
    EXPECT_EQ (caption->getCurrentText(), texts().kestrelonFlexerScreenTeaserPan.value);
    EXPECT_TRUE (caption->getCurrentText().isNotEmpty());

    const auto hoverAndLook = [&] (const juce::String& expectedTip)
    {
        MouseDriver mouse (button);
        if (auto* tip = button.getTipClient())
            mouse.listeners.push_back (tip);
        mouse.enter ({ 60, 60 });
        mouse.move ({ 60, 60 });
        const auto tipShown = TestSupport::runMessageLoopUntil (
            [&]
            {
                instance.processor->timerCallback();
                return shownTip (*editor) == expectedTip;
            });
        EXPECT_TRUE (tipShown) << "shown: " << shownTip (*editor) << ", expected: " << expectedTip;
        const auto hovered = tile->createComponentSnapshot (tile->getLocalBounds(), false, 1.0f);
        mouse.exit();
        return hovered;
    };

    const auto normal = tile->createComponentSnapshot (tile->getLocalBounds(), false, 1.0f);
    EXPECT_TRUE (drawnBounds (*caption).isEmpty()) << "the teaser is hidden until the mouse comes";
    const auto hovered = hoverAndLook ("Add Pan to the chain.");
    const auto captionArea = caption->getBounds();
    int changed = 0;
    for (int y = captionArea.getY(); y < captionArea.getBottom(); ++y)
        for (int x = captionArea.getX(); x < captionArea.getRight(); ++x)
            changed += normal.getPixelAt (x, y) != hovered.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (changed, 200) << "the teaser is drawn on hover";

    addThroughTile (PanFlexerId);
    screen->setVisible (true);
    hoverAndLook ("Pan is in the chain: click to edit it.");
}

TEST_F (ModuleChainFixture, EveryTeaserFitsOnItsTilesCaptionLine)
{
    for (auto* tile : screen->getTiles())
    {
        auto* caption = dynamic_cast<LabelElement*> (tile->addButton->findPart (PartKeys::CAPTION));
        ASSERT_NE (caption, nullptr);
        const auto text = caption->getCurrentText();
        EXPECT_TRUE (text.isNotEmpty()) << getFlexerConfig (tile->id).name;
        // A label draws one line and shortens what does not fit.
        EXPECT_LE (caption->getFont().getStringWidthFloat (text), (float) caption->getTextArea().getWidth())
            << getFlexerConfig (tile->id).name << ": " << text;
    }
}

namespace ModuleChainTestDetail
{
/** The left button held, recorded where JUCE records a real press for the editor's mouse service (an editor without
    a window of its own reads the buttons from there); released when it goes. */
struct HeldLeftButton
{
    HeldLeftButton()
        : saved (juce::ModifierKeys::currentModifiers)
    {
        juce::ModifierKeys::currentModifiers = saved.withFlags (juce::ModifierKeys::leftButtonModifier);
    }
    ~HeldLeftButton() { juce::ModifierKeys::currentModifiers = saved; }
    juce::ModifierKeys saved;
};

/** Counts a host parameter's gestures and value changes, as a host hears them. */
struct HostLog : juce::AudioProcessorListener
{
    explicit HostLog (int watched)
        : index (watched)
    {
    }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameter, float) override
    {
        changes += parameter == index ? 1 : 0;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameter) override
    {
        begins += parameter == index ? 1 : 0;
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameter) override
    {
        ends += parameter == index ? 1 : 0;
    }
    int index;
    int changes = 0, begins = 0, ends = 0;
};

/** A press on a part of the crossover at `press`, drags through the x positions given and a release at the last
    (all in the crossover's coordinates, at the press's y: the pointer's path, whatever the part does meanwhile),
    delivered as JUCE delivers them: to the part, in its own coordinates at that moment, to the drag behaviour
    listening on it and to the crossover, which listens to all its children. `during` runs before the release. */
void dragAcross (BandsplitControl& crossover,
                 juce::Component& part,
                 MouseMovable& movable,
                 juce::Point<int> press,
                 std::initializer_list<int> xs,
                 const std::function<void()>& during = {})
{
    MouseDriver mouse (part);
    mouse.listeners = { &movable.getMouseListener(), &crossover };
    const auto local = [&] (int x) { return part.getLocalPoint (&crossover, juce::Point<int> (x, press.y)); };
    mouse.enter (local (press.x));
    int x = press.x;
    {
        HeldLeftButton held;
        mouse.press (local (press.x));
        for (const auto next : xs)
            mouse.drag (local (x = next));
        if (during)
            during();
    }
    mouse.release (local (x));
}
} // namespace ModuleChainTestDetail

TEST_F (ModuleChainFixture, CrossoverHandleDragInTheEditorMovesTheSplitTheHostAndTheSoundSee)
{
    addThroughTile (FilterFlexerId);
    auto* ui = dynamic_cast<FlexerUiBandSplitted*> (editor->getFlexerUi());
    ASSERT_NE (ui, nullptr);
    auto* crossover = ui->getSpectrumUi()->getCrossover();
    ASSERT_NE (crossover, nullptr);
    auto& split = state().filter.split;
    split.lowFrequencyParameter.set (0.3f, userEdit());
    const int w = crossover->getWidth();
    auto& handle = dynamic_cast<ControlElement&> (crossover->getHandle (0));
    EXPECT_EQ (handle.getBounds().getCentreX(), (int) (0.3f * (float) w)) << "the handle stands on the split";

    const auto index = handle.getParameterIndex();
    ASSERT_TRUE (index.has_value()) << "the handle is linked to the split's host parameter";
    auto* parameter = instance.processor->getParameters()[*index];
    HostLog host (*index);
    instance.processor->addListener (&host);

    // 34 pixels to the right past the first movement: a tenth of the 340-pixel editor.
    auto x0 = handle.getBounds().getCentreX();
    dragAcross (*crossover, handle, crossover->getSplitMovable (0), { x0, 20 }, { x0 + 1, x0 + 1 + 34 });
    EXPECT_NEAR (split.lowFrequencyParameter.getValue(), 0.4f, 1e-4f);
    EXPECT_NEAR (parameter->getValue(), split.lowFrequencyParameter.getValue(), 1e-6f) << "the host sees the new split";
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);
    EXPECT_GT (host.changes, 0);
    EXPECT_EQ (crossover->getHandle (0).getBounds().getCentreX(), (int) (0.4f * (float) w)) << "the handle follows";
    instance.run (512);
    EXPECT_NEAR (instance.audio().filter.split.lowFrequencyParameter.getValue(), 0.4f, 1e-4f)
        << "and so does the sound";

    // Out and back to where the drag began: the split ends exactly where it started, for the host too.
    const float start = split.lowFrequencyParameter.getValue();
    x0 = handle.getBounds().getCentreX();
    dragAcross (*crossover, handle, crossover->getSplitMovable (0), { x0, 20 }, { x0 + 1, x0 + 31, x0 - 12, x0 + 1 });
    EXPECT_EQ (split.lowFrequencyParameter.getValue(), start);
    EXPECT_NEAR (parameter->getValue(), start, 1e-6f);

    // A press and release without moving writes no value.
    const int changesBefore = host.changes;
    int writes = 0;
    auto counter = split.lowFrequencyParameter.createFunctionListener (
        [&writes] (StateUpdateContext context)
        { writes += context.getPhase() == StateUpdateContext::ordinary ? 1 : 0; });
    dragAcross (*crossover, handle, crossover->getSplitMovable (0), { handle.getBounds().getCentreX(), 20 }, {});
    EXPECT_EQ (writes, 0);
    EXPECT_EQ (host.changes, changesBefore);
    instance.processor->removeListener (&host);
}

TEST_F (ModuleChainFixture, CrossoverCentreDragHoldsTheMiddleBandHoveredAndTheHandlesPressed)
{
    addThroughTile (FilterFlexerId);
    auto* ui = dynamic_cast<FlexerUiBandSplitted*> (editor->getFlexerUi());
    ASSERT_NE (ui, nullptr);
    auto* crossover = ui->getSpectrumUi()->getCrossover();
    auto& split = state().filter.split;
    split.lowFrequencyParameter.set (0.2f, userEdit());
    split.highFrequencyParameter.set (0.6f, userEdit());
    const auto stateOf = [&] (juce::Component& c) { return dynamic_cast<ControlElement&> (c).getMouseState(); };

    auto& middle = crossover->getBand (1);
    bool checked = false;
    // Four pixels of threshold, then 17 pixels (0.0025 a pixel, doubled: both splits move 0.085); the last event
    // lies far outside the band, where the hidden pointer may well be.
    const int m0 = middle.getX() + 20;
    dragAcross (*crossover,
                middle,
                crossover->getCentreMovable(),
                { m0, 20 },
                { m0 + 5, m0 + 5 + 17, 900 },
                [&]
                {
                    checked = true;
                    EXPECT_TRUE (crossover->isCentreDragging());
                    EXPECT_EQ (stateOf (middle), MouseState::OVER) << "hovered, not pressed, wherever the pointer is";
                    EXPECT_EQ (stateOf (crossover->getHandle (0)), MouseState::DOWN);
                    EXPECT_EQ (stateOf (crossover->getHandle (1)), MouseState::DOWN);
                });
    EXPECT_TRUE (checked);
    EXPECT_FALSE (crossover->isCentreDragging());
    EXPECT_NE (stateOf (middle), MouseState::OVER) << "released outside: the forcing is lifted";
    EXPECT_NE (stateOf (crossover->getHandle (0)), MouseState::DOWN);
    EXPECT_GT (split.lowFrequencyParameter.getValue(), 0.2f);

    // Dragging the low band presses the low handle's look only.
    dragAcross (*crossover,
                crossover->getBand (0),
                crossover->getSplitMovable (1),
                { 10, 20 },
                { 11 },
                [&]
                {
                    EXPECT_EQ (stateOf (crossover->getHandle (0)), MouseState::DOWN);
                    EXPECT_NE (stateOf (crossover->getHandle (1)), MouseState::DOWN);
                });
}

TEST_F (ModuleChainFixture, CrossoverHandleIconStandsOnItsFootAndAlwaysTakesTheMouse)
{
    addThroughTile (FilterFlexerId);
    auto* ui = dynamic_cast<FlexerUiBandSplitted*> (editor->getFlexerUi());
    ASSERT_NE (ui, nullptr);
    auto* crossover = ui->getSpectrumUi()->getCrossover();
    // Low split off: its handle stands centred on the editor's left edge, at x = -16.
    auto& handle = crossover->getHandle (0);
    ASSERT_EQ (handle.getX(), -16);
    const int h = handle.getHeight();
    juce::Component* icon = nullptr;
    for (auto* child : handle.getChildren())
        if (dynamic_cast<SvgElement*> (child) != nullptr)
            icon = child;
    ASSERT_NE (icon, nullptr) << "the grip icon";
    ASSERT_TRUE (icon->isVisible());
    EXPECT_EQ (icon->getBottom(), h) << "touching the foot";
    EXPECT_EQ (icon->getBounds().getCentreX(), handle.getWidth() / 2);
    const int iconTop = icon->getY();

    struct HitCase
    {
        int x, y;
        bool hit;
    };
    // The 12 pixels at the editor's edge (local x below 15) are left to the band, except in the icon's rows.
    for (const auto& c : { HitCase{ 12, iconTop - 2, false },
                           HitCase{ 15, iconTop - 2, true },
                           HitCase{ 12, iconTop, true },
                           HitCase{ 12, h - 1, true },
                           HitCase{ 20, h - 5, true } })
        EXPECT_EQ (handle.hitTest (c.x, c.y), c.hit) << c.x << ", " << c.y;
}

TEST_F (ModuleChainFixture, CrossoverMiddleBandDoubleClickIsOneGesturePerSplitWhateverTheEventOrder)
{
    auto* crossover = addFilterCrossover();
    ASSERT_NE (crossover, nullptr);
    auto& split = state().filter.split;
    const auto lowIndex = dynamic_cast<ControlElement&> (crossover->getHandle (0)).getParameterIndex();
    const auto highIndex = dynamic_cast<ControlElement&> (crossover->getHandle (1)).getParameterIndex();
    ASSERT_TRUE (lowIndex.has_value() && highIndex.has_value());

    // JUCE calls mouseDoubleClick after the second release; a host window may hand it over before that release.
    for (const bool beforeRelease : { false, true })
    {
        split.lowFrequencyParameter.set (0.2f, userEdit());
        split.highFrequencyParameter.set (0.7f, userEdit());
        auto& middle = crossover->getBand (1);
        MouseDriver mouse (middle);
        mouse.listeners = { &crossover->getCentreMovable().getMouseListener(), crossover };
        mouse.enter ({ 20, 20 });
        mouse.press ({ 20, 20 });
        mouse.release ({ 20, 20 });

        HostLog low (*lowIndex), high (*highIndex);
        instance.processor->addListener (&low);
        instance.processor->addListener (&high);
        {
            HeldLeftButton held;
            mouse.press ({ 20, 20 });
            if (beforeRelease)
                mouse.doubleClick ({ 20, 20 });
        }
        mouse.release ({ 20, 20 });
        if (! beforeRelease)
            mouse.doubleClick ({ 20, 20 });
        instance.processor->removeListener (&low);
        instance.processor->removeListener (&high);

        EXPECT_EQ (split.lowFrequencyParameter.getValue(), 0.0f) << "no low band";
        EXPECT_EQ (split.highFrequencyParameter.getValue(), 1.0f) << "no high band";
        // After the release the second press was a gesture of its own (no change) and the reset is one more; before
        // it, the press's gesture carries the reset. Every begin has its end.
        const int gestures = beforeRelease ? 1 : 2;
        for (const auto* log : { &low, &high })
        {
            EXPECT_EQ (log->begins, gestures)
                << (beforeRelease ? "double-click before the release" : "after the release");
            EXPECT_EQ (log->ends, gestures)
                << (beforeRelease ? "double-click before the release" : "after the release");
        }
        EXPECT_FALSE (crossover->isCentreDragging());
    }
}

TEST_F (ModuleChainFixture, CrossoverSlopeMenuHoldsTheThreeSlopesInTheModuleEditorsLook)
{
    auto* crossover = addFilterCrossover();
    ASSERT_NE (crossover, nullptr);
    auto* factory = dynamic_cast<ProductUiFactory*> (
        instance.processor->getProductFactory().findService<UiFactory> (ServiceDomain::editor));
    ASSERT_NE (factory, nullptr);
    for (int i = 0; i < 2; ++i)
    {
        auto& selector = crossover->getSlopeSelector (i);
        EXPECT_EQ (&selector.getLookAndFeel(), &factory->getFirstLookAndFeel());
        juce::StringArray rows;
        // Rows marked "##" are the look-and-feel's top and bottom margins, not entries.
        for (juce::PopupMenu::MenuItemIterator it (selector.getMenu()); it.next();)
            if (! it.getItem().text.startsWith ("##"))
                rows.add ((it.getItem().isSectionHeader ? "header " : "") + it.getItem().text);
        EXPECT_EQ (rows.joinIntoString ("|"), "6dB|12dB|24dB");
    }
}

TEST_F (ModuleChainFixture, WithTheBrowserOpenTheLineShowsTheModuleScreenOrEditor)
{
    addThroughTile (VolumeFlexerId);
    addThroughTile (PanFlexerId);
    auto* browser = editor->getLibraryView();
    ASSERT_NE (browser, nullptr);
    auto* main = editor->getMainScreen();
    const auto openBrowser = [&]
    {
        browser->setLibraryVisible (true);
        ASSERT_TRUE (browser->isVisible());
        ASSERT_FALSE (main->isVisible());
        ASSERT_TRUE (line->isVisible()) << "the line stays over the browser";
    };
    const auto editorShows = [&] (FlexerId id, const char* what)
    {
        editor->timerCallback();
        EXPECT_FALSE (browser->isVisible()) << what;
        EXPECT_TRUE (main->isVisible()) << what;
        EXPECT_FALSE (screen->isVisible()) << what;
        EXPECT_EQ (editor->getShownModule(), std::optional<FlexerId> (id)) << what;
    };

    // The add button is offered over the browser, and opens the module screen.
    openBrowser();
    EXPECT_TRUE (line->getAddButton()->isVisible());
    clickOn (*editor, *line->getAddButton());
    EXPECT_FALSE (browser->isVisible());
    EXPECT_TRUE (main->isVisible());
    EXPECT_TRUE (screen->isVisible());
    EXPECT_FALSE (line->getAddButton()->isVisible()) << "the screen is open";
    screen->fadeOut();

    openBrowser();
    pressAndRelease (*line->getButton (VolumeFlexerId));
    editorShows (VolumeFlexerId, "a click on a module button");

    openBrowser();
    MouseDriver mouse (*line->getButton (PanFlexerId));
    mouse.press ({ 10, 10 });
    mouse.drag ({ 14, 10 });
    mouse.release ({ 14, 10 });
    editorShows (PanFlexerId, "a drag of a module button");

    // While the trigger set-up covers the line's place, the line hides.
    state().audioTriggering.setupIsVisible.set (true, userEdit());
    EXPECT_FALSE (line->isVisible());
    state().audioTriggering.setupIsVisible.set (false, userEdit());
    EXPECT_TRUE (line->isVisible());
}

TEST_F (ModuleChainFixture, EmptyingTheChainForgetsTheLibraryPresetAndADragBackLeavesTheDocumentClean)
{
    for (const auto id : { VolumeFlexerId, PanFlexerId, FilterFlexerId })
        addThroughTile (id);
    auto& meta = state().metaData;
    const StateUpdateContext quiet (StateUpdateContext::noDirtyBit);
    meta.pluginStateDirty.set (false, quiet);
    const auto order = chainOf (state());

    // Past the neighbour's middle and back again: reordered live twice, the same order in the end.
    auto* volume = line->getButton (VolumeFlexerId);
    MouseDriver mouse (*volume);
    mouse.press ({ 10, 10 });
    mouse.drag ({ 70, 10 });
    ASSERT_NE (chainOf (state()), order) << "swapped on the way";
    mouse.drag ({ 10, 10 });
    mouse.release ({ 10, 10 });
    EXPECT_EQ (chainOf (state()), order);
    EXPECT_FALSE (meta.pluginStateDirty.getValue()) << "nothing changed in the document";

    // A drag that ends in another order is a change.
    MouseDriver moved (*volume);
    moved.press ({ 10, 10 });
    moved.drag ({ 70, 10 });
    moved.release ({ 70, 10 });
    EXPECT_TRUE (meta.pluginStateDirty.getValue());

    auto* manager = instance.processor->getProductFactory().findService<PresetManager> (ServiceDomain::shared);
    ASSERT_NE (manager, nullptr);
    manager->setCurrentPreset (PresetManager::getDefaultPresetHash(), PackFilter{});
    for (const auto id : chainOf (state()))
        line->removeModule (id);
    EXPECT_TRUE (chainOf (state()).empty());
    EXPECT_EQ (manager->getCurrentPresetHash().getValue(), juce::String()) << "no library preset stands for the sound";
    EXPECT_FALSE (meta.programTag.getValue().contains (PresetManager::getDefaultPresetHash()));
    EXPECT_EQ (meta.programName.getValue(), "Init");
    EXPECT_FALSE (meta.pluginStateDirty.getValue());
}
