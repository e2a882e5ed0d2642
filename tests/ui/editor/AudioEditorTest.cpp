#include "support/MessageLoop.h"
#include "support/engine/ProductTestInstance.h"

#include "core/EventFactory.h"
#include "core/Preferences.h"
#include "engine/DawParameterHandler.h"
#include "tables/PreferenceKeys.h"
#include "ui/editor/AudioEditor.h"
#include "ui/editor/MainMenuBuilder.h"
#include "ui/editor/MainScreen.h"
#include "ui/kit/EditorServices.h"
#include "ui/kit/ParameterControl.h"
#include "ui/kit/TimerSlaves.h"
#include "ui/kit/dialogs/Dialogs.h"
#include "ui/kit/menus/CallbackPopupMenu.h"
#include "ui/lookandfeel/BxLookAndFeel.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace
{
/** Everything the editor registers in its domain, in the order it registers it. */
const std::vector<juce::String>& editorDomainOrder()
{
    static const std::vector<juce::String> order{ "PluginStateBase",
                                                  "DirectEventFactory",
                                                  "EventFactory",
                                                  "AbstractEventDispatcher",
                                                  "StateModelTreeTargetProvider",
                                                  "Notifications",
                                                  "TaskQueue",
                                                  "BufferedImageHandler",
                                                  "OpenGlHandler",
                                                  "UiModifierState",
                                                  "StateControls",
                                                  "Dialogs",
                                                  "MainMenuBuilder",
                                                  "BxLookAndFeel",
                                                  "BxMouse",
                                                  "UiCache",
                                                  "TimerSlaves",
                                                  "StylesCache",
                                                  "StylesBase",
                                                  "MainScreenSetupProvider",
                                                  "LibraryViewSetupProvider",
                                                  "UiFactory",
                                                  "MainScreen",
                                                  "PopupCloseClickAbsorber",
                                                  "AudioEditorBase" };
    return order;
}

/** A display lookup that always answers with one user area. */
AudioEditorBase::DisplayAreaLookup displayOf (int width, int height)
{
    return [width, height] (juce::Point<int>) { return std::optional<juce::Rectangle<int>> ({ 0, 0, width, height }); };
}

} // namespace

/** The product processor of the tests, with an editor opened on it as a host opens one. */
struct AudioEditorFixture : ::testing::Test
{
    const ServiceProvider& registry() const { return instance.processor->getProductFactory(); }

    Service* find (ServiceDomain domain, const juce::String& name) const
    {
        return registry().findServiceWithIdentifier (domain, juce::Identifier (name));
    }

    /** Records the editor domain's registrations from now on, by name. */
    void recordRegistrations()
    {
        for (const auto& name : editorDomainOrder())
            registry().addServiceListener<Service> (ServiceDomain::editor,
                                                    juce::Identifier (name),
                                                    [this, name] (Service&) { registered.push_back (name); });
    }

    std::unique_ptr<juce::AudioProcessorEditor> openEditor()
    {
        return std::unique_ptr<juce::AudioProcessorEditor> (instance.processor->createEditorIfNeeded());
    }

    static void runDeferredInitialisation (AudioEditor& editor)
    {
        ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&editor] { return editor.getContent() != nullptr; }));
    }

    /** Runs every call posted so far. */
    static void runPostedCalls()
    {
        bool reached = false;
        juce::MessageManager::callAsync ([&reached] { reached = true; });
        ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&reached] { return reached; }));
    }

    void setStoredScale (const juce::String& value)
    {
        registry().getService<Preferences> (ServiceDomain::shared)->setValue (PreferenceKeys::scaling(), value);
    }

    juce::String getStoredScale() const
    {
        return registry().getService<Preferences> (ServiceDomain::shared)->getValue (PreferenceKeys::scaling());
    }

    bool isEditorOpenFlagSet() const { return instance.message().getMetaData().editorOpen.getValue(); }

    ProductTestInstance instance;
    std::vector<juce::String> registered;
};

namespace
{
/** A control as the host query sees it. */
struct FakeParameterControl : juce::Component, ParameterControl
{
    std::optional<int> getParameterIndex() const override { return index; }
    ValueAdapter* getValueAdapter() const override { return value; }

    std::optional<int> index;
    ValueAdapter* value = nullptr;
};

struct CountingSlave : TimerSlave
{
    using TimerSlave::TimerSlave;
    void tick() override
    {
        ++ticks;
        if (onTick)
            onTick();
    }

    int ticks = 0;
    std::function<void()> onTick;
};

struct MenuEntry
{
    juce::String text;
    bool enabled;
    bool ticked;

    bool operator== (const MenuEntry& other) const
    {
        return text == other.text && enabled == other.enabled && ticked == other.ticked;
    }
};

std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.itemID > 0)
            entries.push_back ({ item.text, item.isEnabled, item.isTicked });
    }
    return entries;
}
} // namespace

TEST_F (AudioEditorFixture, OpeningRegistersTheEditorDomainInOrderAndTheProductUiServices)
{
    recordRegistrations();
    auto editor = openEditor();
    auto* product = dynamic_cast<AudioEditor*> (editor.get());
    ASSERT_NE (product, nullptr) << "the processor opens the product's editor";

    std::vector<juce::String> beforeInitialisation (editorDomainOrder().begin(), editorDomainOrder().end() - 3);
    EXPECT_EQ (registered, beforeInitialisation);
    for (const auto* borrowed : { "PluginStateBase", "EventFactory", "AbstractEventDispatcher", "Notifications" })
        EXPECT_EQ (find (ServiceDomain::editor, borrowed), find (ServiceDomain::message, borrowed)) << borrowed;
    EXPECT_TRUE (registry().getService<OpenGlHandler> (ServiceDomain::editor)->m_openGlEnabled);
    EXPECT_EQ (product->getContent(), nullptr) << "the interface is built later, on the message thread";

    runDeferredInitialisation (*product);
    EXPECT_EQ (registered, editorDomainOrder());
    EXPECT_EQ (find (ServiceDomain::editor, "AudioEditorBase"), static_cast<Service*> (product));
    EXPECT_TRUE (product->isTimerRunning());
    EXPECT_EQ (product->getTimerInterval(), 50);
    EXPECT_EQ (product->getOpenGlContext(), nullptr) << "the tests draw in software";
    EXPECT_EQ (registry()
                   .getService<BxLookAndFeel> (ServiceDomain::editor)
                   ->getMenuColour (juce::PopupMenu::highlightedBackgroundColourId),
               juce::Colour (0xffec7811))
        << "the look-and-feel took the accent";
}

TEST_F (AudioEditorFixture, EditorOpenFlagFollowsTheEditorAndReachesTheAudioSide)
{
    EXPECT_FALSE (isEditorOpenFlagSet());
    auto editor = openEditor();
    EXPECT_TRUE (isEditorOpenFlagSet());
    instance.run (64);
    EXPECT_TRUE (instance.audio().getMetaData().editorOpen.getValue());
    EXPECT_FALSE (instance.message().getMetaData().pluginStateDirty.getValue())
        << "opening an editor does not change the document";

    editor.reset();
    EXPECT_FALSE (isEditorOpenFlagSet());
    instance.run (64);
    EXPECT_FALSE (instance.audio().getMetaData().editorOpen.getValue());
}

TEST_F (AudioEditorFixture, TheFirstOpenBesidePlayingBlocksCostsTheAudioThreadNoPageFaults)
{
    // A host's audio thread plays blocks of 64 under the callback lock; the process's first editor opens on the
    // message thread. Every page the audio side writes is resident after the first blocks: a block that faults met
    // memory made for the editor's displays and first written there, or pages that a fork while the blocks played
    // write-protected (a hundred and more, each block faulting on the pages it writes).
    {
        // The host built an instance under its wrapper before, as JUCE's VST3 wrapper does: it names its type first.
        const auto previous = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_VST3;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
        const juce::ScopeGuard restore{ [previous]
                                        {
                                            juce::AudioProcessor::setTypeOfNextNewPlugin (
                                                juce::AudioProcessor::wrapperType_Undefined);
                                            juce::PluginHostType::jucePlugInClientCurrentWrapperType = previous;
                                        } };
        ProductTestInstance hosted;
    }
    std::atomic<bool> running{ true };
    std::atomic<int> played{ 0 };
    std::atomic<bool> counting{ false };
    std::atomic<long> worstFaults{ 0 }, allFaults{ 0 }, countedBlocks{ 0 };
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 64);
            juce::MidiBuffer midi;
            for (int block = 0; running.load(); ++block)
            {
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < 64; ++i)
                        buffer.setSample (channel, i, 0.4f * std::sin (0.03f * (float) (block * 64 + i)));
                rusage before{}, after{};
                {
                    const juce::ScopedLock lock (instance.processor->getCallbackLock());
                    getrusage (RUSAGE_THREAD, &before);
                    instance.processor->processBlock (buffer, midi);
                    getrusage (RUSAGE_THREAD, &after);
                }
                if (counting.load())
                {
                    const auto faults = (long) (after.ru_minflt - before.ru_minflt);
                    worstFaults = std::max (worstFaults.load(), faults);
                    allFaults += faults;
                    ++countedBlocks;
                }
                ++played;
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });
    const auto playFor = [&played] (int blocks)
    {
        const int until = played.load() + blocks;
        return TestSupport::runMessageLoopUntil ([&] { return played.load() >= until; });
    };

    const bool warmedUp = playFor (200);
    counting = true;
    auto editor = openEditor();
    runDeferredInitialisation (dynamic_cast<AudioEditor&> (*editor));
    // The audio side takes "editorOpen" at its next block and feeds the displays from then on.
    const bool playedOn = playFor (300);
    counting = false;
    running = false;
    audio.join();

    ASSERT_TRUE (warmedUp && playedOn) << "the blocks before and after the open";
    EXPECT_TRUE (instance.audio().getMetaData().editorOpen.getValue());
    EXPECT_GT (countedBlocks.load(), 300);
    // A fork faults each block on a hundred pages and more; a few pages the open's displays make and a block writes
    // first may still fault, one block at a time.
    EXPECT_LE (worstFaults.load(), 8) << "page faults of the audio thread in its worst block from the open on (in all: "
                                      << allFaults.load() << ")";
}

TEST_F (AudioEditorFixture, ClosingClearsTheEditorDomainAndTheNextEditorGetsFreshServices)
{
    for (int opening = 0; opening < 2; ++opening)
    {
        registered.clear();
        recordRegistrations();
        auto editor = openEditor();
        runDeferredInitialisation (dynamic_cast<AudioEditor&> (*editor));
        EXPECT_EQ (registered, editorDomainOrder()) << "opening " << opening;
        auto* menu = registry().getService<MainMenuBuilder> (ServiceDomain::editor);
        EXPECT_EQ (menu->getSectionBuilders (MainMenuBuilder::scaling).size(), 1u) << "opening " << opening;

        editor.reset();
        for (const auto& name : editorDomainOrder())
            EXPECT_EQ (find (ServiceDomain::editor, name), nullptr) << name << ", opening " << opening;
        EXPECT_NE (find (ServiceDomain::message, "PluginStateBase"), nullptr) << "borrowed services stay";
    }
}

TEST_F (AudioEditorFixture, EditorClosedBeforeItsInitialisationRanBuildsNothing)
{
    recordRegistrations();
    auto editor = openEditor();
    editor.reset();
    runPostedCalls();
    EXPECT_EQ (std::count (registered.begin(), registered.end(), "AudioEditorBase"), 0);
    EXPECT_EQ (find (ServiceDomain::editor, "UiFactory"), nullptr);
    EXPECT_FALSE (isEditorOpenFlagSet());
}

TEST_F (AudioEditorFixture, TheInterfaceIsLaidOutAtTheBaseSizeAndEveryLayerTakesTheScale)
{
    setStoredScale ("125");
    AudioEditor editor (*instance.processor, displayOf (3000, 3000));
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1300, 793));
    runDeferredInitialisation (editor);

    ASSERT_NE (editor.getMainScreen(), nullptr);
    EXPECT_EQ (editor.getMainScreen()->getParentComponent(), &editor);
    for (auto* child : editor.getChildren())
    {
        EXPECT_EQ (child->getTransform(), juce::AffineTransform::scale (1.25f));
        if (child->isVisible())
            EXPECT_TRUE (child->getBounds().getWidth() == 1040 || child->getBounds().isEmpty());
    }
    EXPECT_EQ (editor.getScalePercent(), 125);
}

TEST (AudioEditorScale, FittingScaleIsTheLargestOfferedScaleBelowTheFit)
{
    struct Case
    {
        const char* what;
        int width, height;
        float hostScale;
        int expected;
    };
    const Case cases[] = {
        { "fits exactly 125 %", 1040 * 5 / 4 + 10, 4000, 1.0f, 100 },
        { "fits exactly 100 %", 1040 + 10, 4000, 1.0f, 75 },
        { "height decides", 4000, 635 * 3 / 2 + 80, 1.0f, 125 },
        { "fits less than 75 %", 600, 400, 1.0f, 75 },
        { "larger than every scale", 4000, 4000, 1.0f, 200 },
        { "fits 200 % at host scale 1", 2090, 4000, 1.0f, 175 },
        { "the same screen at host scale 2 fits 100 %", 2090, 4000, 2.0f, 75 },
        { "host scale 2 on a large screen", 4000, 4000, 2.0f, 175 },
    };
    const std::vector<int> scales{ 75, 100, 125, 150, 175, 200 };
    for (const auto& c : cases)
        EXPECT_EQ (
            AudioEditorBase::computeMaxFittingScale ({ 0, 0, c.width, c.height }, c.hostScale, { 1040, 635 }, scales),
            c.expected)
            << c.what;
}

TEST_F (AudioEditorFixture, StoredScaleIsLimitedToTheScreenAndTheScalingMenuFollowsIt)
{
    // 1466 pixels wide fits 140 %: 125 % is the largest allowed.
    setStoredScale ("150");
    auto editor = std::make_unique<AudioEditor> (*instance.processor, displayOf (1466, 4000));
    EXPECT_EQ (editor->getScalePercent(), 125);
    EXPECT_EQ (editor->getWidth(), 1300);

    CallbackPopupMenu menu (registry());
    registry().getService<MainMenuBuilder> (ServiceDomain::editor)->buildSection (MainMenuBuilder::scaling, menu);
    EXPECT_EQ (entriesOf (menu),
               (std::vector<MenuEntry>{ { "75%", true, false },
                                        { "100%", true, false },
                                        { "125%", true, true },
                                        { "150%", false, false },
                                        { "175%", false, false },
                                        { "200%", false, false } }));

    // Choosing 100 % stores and applies it; choosing 150 % stores "150" and applies what fits.
    (*menu.getActions())[1]();
    EXPECT_EQ (getStoredScale(), "100");
    EXPECT_EQ (editor->getScalePercent(), 100);
    EXPECT_EQ (editor->getBounds().getWidth(), 1040);
    (*menu.getActions())[3]();
    EXPECT_EQ (getStoredScale(), "150");
    EXPECT_EQ (editor->getScalePercent(), 125);

    // The next opening limits the stored scale to the screen again; a larger screen takes it whole.
    editor.reset();
    {
        AudioEditor reopened (*instance.processor, displayOf (1466, 4000));
        EXPECT_EQ (reopened.getScalePercent(), 125);
    }
    EXPECT_EQ (getStoredScale(), "150");
    AudioEditor onLargerScreen (*instance.processor, displayOf (4000, 4000));
    EXPECT_EQ (onLargerScreen.getScalePercent(), 150);
    EXPECT_EQ (onLargerScreen.getBounds(), juce::Rectangle<int> (0, 0, 1560, 952));
}

TEST_F (AudioEditorFixture, UnknownStoredScaleOpensAtOneHundredPercent)
{
    for (const auto* stored : { "", "110", "big", "-75" })
    {
        setStoredScale (stored);
        AudioEditor editor (*instance.processor, displayOf (4000, 4000));
        EXPECT_EQ (editor.getScalePercent(), 100) << stored;
        EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1040, 635)) << stored;
    }
}

TEST_F (AudioEditorFixture, HostScaleRefitsTheUserScale)
{
    setStoredScale ("175");
    AudioEditor editor (*instance.processor, displayOf (2090, 4000));
    EXPECT_EQ (editor.getScalePercent(), 175);

    editor.setScaleFactor (2.0f);
    EXPECT_EQ (editor.getHostScale(), 2.0f);
    EXPECT_EQ (editor.getScalePercent(), 75);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 780, 476));
    EXPECT_EQ (editor.getTransform(), juce::AffineTransform::scale (2.0f)) << "JUCE's own handling comes first";
}

TEST_F (AudioEditorFixture, RefusedResizeKeepsTheScale)
{
    AudioEditor editor (*instance.processor, displayOf (4000, 4000));
    ASSERT_EQ (editor.getScalePercent(), 100);

    // A host that puts every size back.
    struct SizeKeeper : juce::ComponentListener
    {
        void componentMovedOrResized (juce::Component& c, bool, bool wasResized) override
        {
            if (wasResized && c.getWidth() != 1040)
                c.setSize (1040, 635);
        }
    } keeper;
    editor.addComponentListener (&keeper);
    editor.applyScale (150);
    editor.removeComponentListener (&keeper);
    EXPECT_EQ (editor.getScalePercent(), 100);
    EXPECT_EQ (editor.getWidth(), 1040);
}

TEST_F (AudioEditorFixture, SharedTickKeepsTickingWhenASlaveGoes)
{
    auto editor = openEditor();
    auto& base = dynamic_cast<AudioEditorBase&> (*editor);
    CountingSlave stays (registry());
    auto leaves = std::make_unique<CountingSlave> (registry());
    auto leavesInsideTick = std::make_unique<CountingSlave> (registry());
    leavesInsideTick->onTick = [&leavesInsideTick] { leavesInsideTick.reset(); };

    base.timerCallback();
    leaves.reset();
    base.timerCallback();
    base.timerCallback();
    EXPECT_EQ (stays.ticks, 3);
    EXPECT_EQ (leavesInsideTick, nullptr);
}

TEST_F (AudioEditorFixture, ControlParameterIndexComesFromTheControlOrItsValue)
{
    auto editor = openEditor();
    auto& base = dynamic_cast<AudioEditorBase&> (*editor);
    juce::Component plain;
    EXPECT_EQ (base.getControlParameterIndex (plain), -1);

    FakeParameterControl control;
    EXPECT_EQ (base.getControlParameterIndex (control), -1) << "no index, no value";
    control.index = 42;
    EXPECT_EQ (base.getControlParameterIndex (control), 42);

    control.index.reset();
    control.value = &instance.message().masterMix;
    auto* handler = registry().getService<DawParameterHandler> (ServiceDomain::audio);
    const auto expected = handler->findParameterForModel (instance.audio().masterMix);
    ASSERT_TRUE (expected.has_value());
    EXPECT_EQ (base.getControlParameterIndex (control), *expected);
    EXPECT_EQ (instance.processor->getParameters()[*expected]->getName (64), "Master Mix");

    FloatState unbound{ 0.5f };
    control.value = &unbound;
    EXPECT_EQ (base.getControlParameterIndex (control), -1);
}

TEST_F (AudioEditorFixture, ChordComponentsFollowTheModifiersReadWhileTheProcessorDrainsItsQueue)
{
    auto editor = openEditor();
    auto* modifiers = registry().getService<UiModifierState> (ServiceDomain::editor);
    juce::Component chordOnly;
    modifiers->addChordComponent (chordOnly);
    const auto held = juce::ModifierKeys::currentModifiers;

    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (
        juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier | juce::ModifierKeys::commandModifier);
    instance.processor->timerCallback();
    EXPECT_TRUE (chordOnly.isVisible());

    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    instance.processor->timerCallback();
    EXPECT_FALSE (chordOnly.isVisible());
    juce::ModifierKeys::currentModifiers = held;
}

TEST_F (AudioEditorFixture, UserMessagesHeldWithoutAnEditorAppearOverTheShell)
{
    auto* events = registry().getService<EventFactory> (ServiceDomain::message);
    events->post (StringEvent (EventIds::errorText, "Load failed\nThe file is damaged."), nullptr);
    instance.processor->timerCallback();

    auto editor = openEditor();
    auto& shell = dynamic_cast<AudioEditor&> (*editor);
    runDeferredInitialisation (shell);
    auto* layer = shell.getDialogLayer();
    ASSERT_NE (layer, nullptr);
    EXPECT_EQ (layer->getBounds(), shell.getContent()->getBounds());
    EXPECT_EQ (shell.getIndexOfChildComponent (layer), shell.getNumChildComponents() - 1) << "above the content";
    ASSERT_TRUE (TestSupport::runMessageLoopUntil (
        [&]
        {
            instance.processor->timerCallback();
            return layer->getNumChildComponents() == 1;
        }));

    // A second message waits for the first to close: one dialog at a time.
    events->post (StringEvent (EventIds::errorText, "Save failed\nThe folder is read-only."), nullptr);
    auto* dialogs = registry().getService<Dialogs> (ServiceDomain::editor);
    ASSERT_TRUE (TestSupport::runMessageLoopUntil (
        [&]
        {
            instance.processor->timerCallback();
            return dialogs->getNumWaitingDialogs() == 1;
        }));
    EXPECT_EQ (layer->getNumChildComponents(), 1);
    delete layer->getChildComponent (0);
    ASSERT_TRUE (TestSupport::runMessageLoopUntil (
        [&]
        {
            instance.processor->timerCallback();
            return dialogs->getNumWaitingDialogs() == 0 && layer->getNumChildComponents() == 1;
        }));
}
