#include "ModuleEditorFixture.h"

#include "engine/SharedObjects.h"
#include "state/FloatState.h"
#include "ui/kit/Box.h"
#include "ui/kit/EditorServices.h"
#include "ui/kit/MoveControl.h"
#include "ui/kit/RangeSliderControl.h"
#include "ui/kit/elements/BackgroundElements.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/BarElement.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/elements/SvgElement.h"
#include "ui/editor/MenuItemWithHintComponent.h"
#include "ui/kit/menus/FlipControl.h"
#include "ui/kit/menus/MenuBuilder.h"
#include "ui/kit/menus/SelectControl.h"
#include "ui/modules/FlexerControlFactory.h"
#include "ui/styles/StyleWrapper.h"

namespace
{
juce::Rectangle<int> boundsOf (CompositeControl& control, const juce::Identifier& part)
{
    auto* element = control.findPart (part);
    return element != nullptr ? element->getBounds() : juce::Rectangle<int> (-1, -1, -1, -1);
}

} // namespace

struct FlexerControlFactoryTest : ModuleEditorFixture
{
    void SetUp() override
    {
        ModuleEditorFixture::SetUp();
        parent = std::make_unique<Box> (services(), StyleWrapper());
        parent->setBounds (0, 0, 670, 102);
        factory = std::make_unique<FlexerControlFactory> (services(), VolumeFlexerId, Defs::Band::mid, parent.get());
    }

    void TearDown() override
    {
        factory.reset();
        parent.reset();
        ModuleEditorFixture::TearDown();
    }

    std::unique_ptr<Box> parent;
    std::unique_ptr<FlexerControlFactory> factory;
    FloatState own{ 0.0f };
};

TEST_F (FlexerControlFactoryTest, VerticalSliderGeometry)
{
    struct Case
    {
        int kind, height;
        float value;
        juce::Rectangle<int> bar, handle;
        const char* handleArt;
    };
    // Width 60: the bar is centred; its height is H - 42, never below 0; the handle is h + 6 square.
    for (const auto& c : { Case{ 0, 102, 1.0f, { 27, 20, 5, 60 }, { 22, 17, 15, 15 }, "slider_handle_9.8a.svg" },
                           Case{ 0, 102, 0.0f, { 27, 20, 5, 60 }, { 22, 68, 15, 15 }, "slider_handle_9.8a.svg" },
                           Case{ 1, 102, 0.5f, { 28, 20, 4, 60 }, { 23, 43, 14, 14 }, "slider_handle_8.8a.svg" },
                           Case{ 0, 42, 1.0f, { 27, 20, 5, 0 }, { 22, 17, 15, 15 }, "slider_handle_9.8a.svg" },
                           Case{ 0, 30, 0.0f, { 27, 20, 5, 0 }, { 22, 8, 15, 15 }, "slider_handle_9.8a.svg" } })
    {
        SCOPED_TRACE (juce::String (c.kind) + " " + juce::String (c.height) + " " + juce::String (c.value));
        own.set (c.value);
        auto* slider = factory->addVerticalSlider ({ 0, 0, 60, c.height }, Corners{}, c.kind, own, false, "Caption", "tip");
        EXPECT_EQ (boundsOf (*slider, PartKeys::BAR), c.bar);
        EXPECT_EQ (boundsOf (*slider, PartKeys::SLOT), c.bar);
        EXPECT_EQ (boundsOf (*slider, PartKeys::HANDLE), c.handle);
        EXPECT_EQ (boundsOf (*slider, PartKeys::CAPTION), juce::Rectangle<int> (0, 5, 60, 13));
        EXPECT_EQ (boundsOf (*slider, PartKeys::VALUE), juce::Rectangle<int> (0, c.height - 20, 60, 16));
        auto* handle = dynamic_cast<SvgElement*> (slider->findPart (PartKeys::HANDLE));
        ASSERT_NE (handle, nullptr);
        delete slider;
    }

    // A value change moves the handle only.
    own.set (1.0f);
    std::unique_ptr<MoveControl> slider (factory->addVerticalSlider ({ 0, 0, 60, 102 }, Corners{}, 0, own, false, "Caption", "tip"));
    const auto back = boundsOf (*slider, PartKeys::BACK);
    own.set (0.0f);
    EXPECT_EQ (boundsOf (*slider, PartKeys::HANDLE), juce::Rectangle<int> (22, 68, 15, 15));
    EXPECT_EQ (boundsOf (*slider, PartKeys::BACK), back);
}

TEST_F (FlexerControlFactoryTest, HorizontalSliderGeometry)
{
    struct Case
    {
        int width, height;
        float value;
        juce::Rectangle<int> track, handle, valueText;
    };
    for (const auto& c : { Case{ 120, 40, 0.0f, { 7, 18, 106, 4 }, { 4, 13, 14, 14 }, { 7, 20, 106, 16 } },
                           Case{ 120, 40, 1.0f, { 7, 18, 106, 4 }, { 102, 13, 14, 14 }, { 7, 20, 106, 16 } },
                           Case{ 120, 20, 0.5f, { 7, 8, 106, 4 }, { 53, 3, 14, 14 }, { 7, 5, 106, 11 } },
                           // Narrower than 15: the track has no width and the handle x is 7 + ceil (-8 v) - 3.
                           Case{ 12, 40, 1.0f, { 7, 18, 0, 4 }, { -4, 13, 14, 14 }, { 7, 20, -2, 16 } } })
    {
        own.set (c.value);
        std::unique_ptr<MoveControl> slider (
            factory->addHorizontalSlider ({ 0, 0, c.width, c.height }, Corners{}, 0, own, false, "Caption", "tip"));
        EXPECT_EQ (boundsOf (*slider, PartKeys::SLOT), c.track);
        EXPECT_EQ (boundsOf (*slider, PartKeys::BAR), c.track);
        EXPECT_EQ (boundsOf (*slider, PartKeys::HANDLE), c.handle) << c.width << " " << c.value;
        EXPECT_EQ (boundsOf (*slider, PartKeys::VALUE).getPosition(), c.valueText.getPosition());
        EXPECT_EQ (boundsOf (*slider, PartKeys::VALUE).getHeight(), c.valueText.getHeight());
        auto* handle = dynamic_cast<SvgElement*> (slider->findPart (PartKeys::HANDLE));
        ASSERT_NE (handle, nullptr);
    }
}

TEST_F (FlexerControlFactoryTest, ValuesSliderSpreadsItsMarkersAndSnapsToThem)
{
    auto& choice = state().pitch.mode; // four named values
    auto* adapter = static_cast<ValueAdapter*> (&choice);
    ASSERT_EQ (adapter->getNumChoices(), 4);
    std::unique_ptr<MoveControl> slider (factory->addHorizontalValuesSlider ({ 0, 0, 200, 40 },
                                                                             Corners{},
                                                                             0,
                                                                             *adapter,
                                                                             { "A", "B", "C", "D" },
                                                                             "Mode",
                                                                             "tip"));
    const auto& markers = slider->getIndexedParts();
    ASSERT_EQ (markers.size(), 4u);
    // The 7-pixel dots run from the track's left end to its right end.
    const auto track = boundsOf (*slider, PartKeys::SLOT);
    EXPECT_EQ (track.getY(), 22);
    EXPECT_EQ (track.getHeight(), 3);
    std::vector<int> dotLefts;
    for (auto* marker : markers)
    {
        auto* composite = dynamic_cast<CompositeControl*> (marker);
        ASSERT_NE (composite, nullptr);
        const auto dot = boundsOf (*composite, PartKeys::HANDLE);
        EXPECT_EQ (dot.getY(), 20);
        EXPECT_EQ (dot.getWidth(), 7);
        dotLefts.push_back (marker->getX() + dot.getX());
        bool clicks = true, children = true;
        marker->getInterceptsMouseClicks (clicks, children);
        EXPECT_FALSE (clicks);
    }
    EXPECT_NEAR (dotLefts.front(), track.getX(), 1);
    EXPECT_NEAR (dotLefts.back() + 7, track.getRight(), 2);
    const auto step = (float) (dotLefts.back() - dotLefts.front()) / 3.0f;
    for (int i = 1; i < 3; ++i)
        EXPECT_NEAR ((float) dotLefts[(size_t) i], (float) dotLefts.front() + step * (float) i, 1.0f);

    // Drags snap to i / (n - 1); a double-click does not reset.
    EXPECT_TRUE (slider->isSnapEnabled());
    EXPECT_FLOAT_EQ (slider->findSnapPoint (0, 0.40f), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ (slider->findSnapPoint (0, 0.90f), 1.0f);
    choice.set (static_cast<PitchFlexerMode> (2));
    slider->resetToDefault (0.0f);
    EXPECT_EQ ((int) choice.getValue(), 2);
    // The marker shows on while the value is its index.
    EXPECT_TRUE (markers[2]->isOn());
    EXPECT_FALSE (markers[1]->isOn());
}

TEST_F (FlexerControlFactoryTest, MenuArrowsSitTopRightAndStopAtTheEnds)
{
    auto& choice = state().pitch.mode;
    std::unique_ptr<SelectControl> menu (factory->addMenu ({ 0, 0, 150, 46 }, Corners{}, choice, "Mode", "tip"));
    auto* left = dynamic_cast<FlipControl*> (menu->findPart (PartKeys::LEFT));
    auto* right = dynamic_cast<FlipControl*> (menu->findPart (PartKeys::RIGHT));
    ASSERT_NE (left, nullptr);
    ASSERT_NE (right, nullptr);
    const auto rightSize = right->getPreferredSize().value_or (ElementSize{});
    const auto leftSize = left->getPreferredSize().value_or (ElementSize{});
    EXPECT_EQ (right->getBounds(), juce::Rectangle<int> (147 - rightSize.width, 3, rightSize.width, rightSize.height));
    EXPECT_EQ (left->getBounds(), juce::Rectangle<int> (147 - rightSize.width - leftSize.width, 3, leftSize.width, leftSize.height));
    EXPECT_EQ (boundsOf (*menu, PartKeys::CAPTION), juce::Rectangle<int> (7, 5, 136, 13));
    EXPECT_EQ (boundsOf (*menu, PartKeys::VALUE), juce::Rectangle<int> (7, 23, 136, 16));

    choice.set (static_cast<PitchFlexerMode> (0));
    EXPECT_FALSE (left->isEnabled());
    EXPECT_TRUE (right->isEnabled());
    right->click ({});
    EXPECT_EQ ((int) choice.getValue(), 1);
    EXPECT_TRUE (left->isEnabled());
    choice.set (static_cast<PitchFlexerMode> (3));
    EXPECT_FALSE (right->isEnabled());
    left->click ({});
    EXPECT_EQ ((int) choice.getValue(), 2);

    // Without menu arrows (the MIDI set-up dialog's factory) there are no step parts.
    factory->withStepButtons = false;
    std::unique_ptr<SelectControl> plain (factory->addMenu ({ 0, 0, 150, 46 }, Corners{}, choice, "Mode", "tip"));
    EXPECT_EQ (plain->findPart (PartKeys::LEFT), nullptr);
    EXPECT_EQ (plain->findPart (PartKeys::RIGHT), nullptr);
}

TEST_F (FlexerControlFactoryTest, LargeEnvelopeSliderMeters)
{
    AtomicPeakValue first, second;
    struct Case
    {
        bool twoMeters;
        juce::Rectangle<int> left, right;
    };
    for (const auto& c : { Case{ false, { 33, 9, 14, 149 }, {} }, Case{ true, { 33, 9, 7, 149 }, { 41, 9, 6, 149 } } })
    {
        std::unique_ptr<MoveControl> slider (factory->createLargeEnvSlider ("Amount",
                                                                            ValueAdapterCarrier (own),
                                                                            MeterElement::vertical (0.0f, 1.0f),
                                                                            first,
                                                                            c.twoMeters ? &second : nullptr,
                                                                            StyleWrapper(),
                                                                            StyleWrapper(),
                                                                            true,
                                                                            true));
        own.set (1.0f);
        slider->setBounds (0, 0, 80, 200);
        EXPECT_EQ (boundsOf (*slider, PartKeys::SLOT), juce::Rectangle<int> (33, 9, 14, 149));
        EXPECT_EQ (boundsOf (*slider, PartKeys::LEFT), c.left);
        EXPECT_EQ (slider->findPart (PartKeys::RIGHT) != nullptr, c.twoMeters);
        if (c.twoMeters)
            EXPECT_EQ (boundsOf (*slider, PartKeys::RIGHT), c.right);
        EXPECT_EQ (boundsOf (*slider, PartKeys::CENTER), juce::Rectangle<int> (33, 83, 14, 1));
        EXPECT_EQ (boundsOf (*slider, PartKeys::HANDLE), juce::Rectangle<int> (48, 5, 8, 9));
        own.set (0.0f);
        EXPECT_EQ (boundsOf (*slider, PartKeys::HANDLE), juce::Rectangle<int> (48, 154, 8, 9));
    }
}

TEST_F (FlexerControlFactoryTest, OptionRowEndsAtTheRightEdge)
{
    auto& choice = state().pitch.mode;
    struct Case
    {
        int parentWidth;
        juce::StringArray texts;
        std::vector<int> values;
    };
    for (const auto& c : { Case{ 300, { "One", "Two", "Three" }, { 2, 0, 1 } },
                           Case{ 300, { "One", "Two", "Three" }, { 3 } },
                           Case{ 300, { "Only" }, {} },
                           Case{ 40, { "Wider", "Than", "Parent" }, {} } })
    {
        Box row (services(), StyleWrapper());
        row.setSize (c.parentWidth, 40);
        const auto buttons = factory->addOptionRow (row, choice, "Caption", c.texts, c.values, "tip", true);
        ASSERT_EQ ((int) buttons.size(), c.texts.size());
        EXPECT_EQ (buttons.front()->getY(), 15);
        EXPECT_EQ (buttons.back()->getRight(), c.parentWidth - 1);
        if (buttons.size() > 1)
            EXPECT_EQ (buttons.front()->getX(), 1);
        // The values: from the list, else the text's index.
        for (size_t i = 0; i < buttons.size(); ++i)
        {
            const auto expected = i < c.values.size() ? c.values[i] : (int) i;
            choice.set (static_cast<PitchFlexerMode> (expected));
            EXPECT_TRUE (buttons[i]->isOn()) << i;
        }
        row.deleteAllChildren();
    }
}

TEST_F (FlexerControlFactoryTest, HostParameterMarkerOnlyForControlsThatDriveOne)
{
    auto& mix = state().volume.getBandState (Defs::Band::mid)->mix;
    std::unique_ptr<MoveControl> automated (factory->addVerticalSlider ({ 0, 0, 77, 102 }, Corners{}, 0, mix, false, "Mix", "tip"));
    std::unique_ptr<MoveControl> free (factory->addVerticalSlider ({ 80, 0, 77, 102 }, Corners{}, 0, own, false, "Own", "tip"));

    const auto markers = parameterMarkersOf (*automated);
    ASSERT_EQ (markers.size(), 1u);
    EXPECT_EQ (markers[0]->getPosition(), juce::Point<int> (2, 2));
    EXPECT_TRUE (parameterMarkersOf (*free).empty());
    EXPECT_FALSE (free->getParameterIndex().has_value());

    // Holding Ctrl, Alt and Command shows the markers; letting go hides them.
    auto& modifiers = *services().findService<UiModifierState> (ServiceDomain::editor);
    EXPECT_FALSE (markers[0]->isVisible());
    modifiers.chord.set (true);
    EXPECT_TRUE (markers[0]->isVisible());
    modifiers.chord.set (false);
    EXPECT_FALSE (markers[0]->isVisible());

    // A control without an adapter qualifies through the model it is given.
    ClickControl plain (services());
    EXPECT_FALSE (factory->attachParameter (plain, nullptr, TopLeft (2, 2)));
    EXPECT_TRUE (factory->attachParameter (plain, &mix, TopLeft (2, 2)));
    EXPECT_EQ (parameterMarkersOf (plain).size(), 1u);
    plain.deleteAllChildren();
}

TEST_F (FlexerControlFactoryTest, RangeHandlesKeepTheirDistanceAndTriggerSliderHandle)
{
    // The band slider's style: handle size 6, minimum middle 10, minimum distance 0.05, borders 8 left and right.
    FloatState low{ 0.0f }, high{ 1.0f };
    std::unique_ptr<RangeSliderControl> band (
        factory->addHorizontalBandSlider ({ 0, 0, 200, 40 }, Corners{}, "Band", low, "Low", high, "High", "tip"));
    const int span = 200 - (2 * 6 + 10 + 16);
    struct Case
    {
        float low, high;
        float drawnLow, drawnHigh;
    };
    for (const auto& c : { Case{ 0.0f, 1.0f, 0.0f, 1.0f },
                           Case{ 0.5f, 0.52f, 0.5f, 0.55f },  // high below low + distance: drawn at low + distance
                           Case{ 0.99f, 1.0f, 0.95f, 1.0f } }) // low above 1 - distance: drawn at 1 - distance
    {
        low.set (c.low);
        high.set (c.high);
        const auto [xL, xH] = FlexerControlFactory::rangeHandlePositions (*band);
        EXPECT_EQ (xL, 8 + 3 + (int) ((float) span * c.drawnLow / 0.95f)) << c.low;
        EXPECT_EQ (xH, 6 + 10 + 3 + 8 + (int) ((float) span * (c.drawnHigh - 0.05f) / 0.95f)) << c.high;
        auto* lowPart = dynamic_cast<CompositeControl*> (band->findPart (PartKeys::LEFT));
        auto* highPart = dynamic_cast<CompositeControl*> (band->findPart (PartKeys::RIGHT));
        ASSERT_NE (lowPart, nullptr);
        ASSERT_NE (highPart, nullptr);
        EXPECT_EQ (boundsOf (*lowPart, PartKeys::HANDLE), juce::Rectangle<int> (xL - 7, 13, 14, 14));
        EXPECT_EQ (boundsOf (*highPart, PartKeys::HANDLE), juce::Rectangle<int> (xH - 7, 13, 14, 14));
    }

    // The envelope band slider sits in a 24-pixel strip at its parent's bottom; without handles it has none.
    Box holder (services(), StyleWrapper());
    holder.setSize (212, 100);
    auto* envelope = factory->addEnvBandSlider (holder, high, low, false);
    EXPECT_EQ (envelope->getBounds(), juce::Rectangle<int> (0, 75, 212, 24));
    EXPECT_EQ (dynamic_cast<CompositeControl*> (envelope->findPart (PartKeys::LEFT))->findPart (PartKeys::HANDLE), nullptr);
    holder.deleteAllChildren();

    // The vertical trigger slider: at 1 the handle's top is 6 above the track's top, at 0 6 above its last row.
    MoveControl trigger (services(), ValueAdapterCarrier (own), FlexerControlFactory::createVerticalTriggerSliderLayout());
    for (const auto& part : { PartKeys::BACK, PartKeys::SLOT, PartKeys::BAR, PartKeys::HANDLE })
        trigger.addPart (part, new BackgroundElement (services(), StyleWrapper()));
    own.set (1.0f);
    trigger.setBounds (0, 0, 40, 200);
    const auto track = boundsOf (trigger, PartKeys::SLOT);
    EXPECT_EQ (track, juce::Rectangle<int> (17, 40, 5, 155));
    EXPECT_EQ (boundsOf (trigger, PartKeys::HANDLE).getY(), track.getY() - 6);
    own.set (0.0f);
    trigger.layOutParts();
    EXPECT_EQ (boundsOf (trigger, PartKeys::HANDLE).getY(), track.getBottom() - 1 - 6);
}

TEST_F (FlexerControlFactoryTest, MenuItemsWithHintsShowTheEnumerationsTextOverTheHint)
{
    auto& mode = state().pitch.mode;
    {
        // Without a look-and-feel of its own the entries measure with the builder's (the editor's).
        MenuBuilder builder (services(), {});
        ASSERT_NE (builder.getLookAndFeel(), nullptr);
        const FlexerControlFactory::HintMenu menu{ builder, mode, nullptr };
        const juce::StringArray hints{ "first hint", "second hint", "third hint", "fourth hint" };
        for (int i = 0; i < hints.size(); ++i)
            FlexerControlFactory::addMenuItemWithHint (menu, i, hints[i]);
        const auto popup = builder.takeMenu();

        std::vector<const juce::PopupMenu::Item*> items;
        for (juce::PopupMenu::MenuItemIterator it (popup); it.next();)
            items.push_back (&it.getItem());
        ASSERT_EQ (items.size(), 6u) << "top marker, four entries, bottom marker";
        EXPECT_EQ (items.front()->customComponent, nullptr) << "the marker comes before the first entry";
        for (int i = 0; i < hints.size(); ++i)
        {
            const auto& item = *items[(size_t) i + 1];
            EXPECT_EQ (item.itemID, i + 1);
            auto* entry = dynamic_cast<MenuItemWithHintComponent*> (item.customComponent.get());
            ASSERT_NE (entry, nullptr);
            EXPECT_EQ (entry->getLabel(), mode.getTextForIndex (i));
            EXPECT_EQ (entry->getHint(), hints[i]);
            int width = 0, height = 16; // offered the height of a plain entry
            entry->getIdealSize (width, height);
            EXPECT_GT (width, 0);
            EXPECT_EQ (height, 2 * 16 + 8) << "two lines";
        }
    }
}

TEST_F (FlexerControlFactoryTest, AttachLayoutFollowsTheLastChildWhileItLives)
{
    juce::Component box;
    box.setSize (300, 100);
    juce::Component first, second;
    box.addChildComponent (first);
    {
        AttachLayout layout (box);
        EXPECT_EQ (layout.lastChild, &first) << "the last child at the start";
        EXPECT_EQ (layout.gapX, 10);
        EXPECT_EQ (layout.initialWidth, 300);
        box.addChildComponent (second);
        EXPECT_EQ (layout.lastChild, &second);
        box.removeAllChildren();
        // A module editor places the next control right of the last one.
        auto* slider = factory->addVerticalSlider ({ 0, 0, 77, 102 }, Corners{}, 0, own, false, "A", "tip");
        parent->removeChildComponent (slider);
        box.addAndMakeVisible (slider);
        EXPECT_EQ (layout.lastChild, slider);
        box.deleteAllChildren();
    }
    // Gone, it no longer listens: changing the children afterwards touches nothing (the address sanitizer's check).
    box.addChildComponent (first);
    box.removeAllChildren();
}

TEST_F (FlexerControlFactoryTest, FlipButtonLabelUsesTheFontOfItsSizeIndex)
{
    BoolState flag{ false };
    for (const auto& [large, height] : { std::pair{ false, 11.0f }, std::pair{ true, 15.0f } })
    {
        auto* button = factory->createFlipButton ({ 0, 0, 75, 16 }, Corners{}, 1, flag, large, "MIDI Switch", "tip");
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button->getParentComponent(), parent.get());
        auto* label = dynamic_cast<LabelElement*> (button->findPart (PartKeys::LABEL));
        ASSERT_NE (label, nullptr);
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), height) << large;
        EXPECT_EQ (label->getStyle().get (LabelElement::justificationAttribute())->getFlags(), 36);
        if (! large)
        {
            const auto preferred = label->getPreferredSize();
            ASSERT_TRUE (preferred.has_value());
            EXPECT_LE (preferred->width, 75) << "the label fits its button";
        }
        button->click ({});
        EXPECT_EQ (flag.getValue(), ! large) << "a click flips the value";
        delete button;
    }
}
