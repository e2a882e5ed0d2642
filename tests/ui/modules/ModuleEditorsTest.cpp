#include "ModuleEditorFixture.h"
#include "support/dsp/SpectrumPeak.h"
#include "support/ui/KitTestEditor.h"

#include "engine/DawParameterHandler.h"
#include "engine/SharedObjects.h"
#include "engine/NoiseFlexerNoiseDefinition.h"
#include "engine/NoiseDefinitionLoader.h"
#include "tables/FilePathProviderIds.h"
#include "model/FlexerCatalogue.h"
#include "model/EnvelopeFollowerKestrelonState.h"
#include "ui/displays/EnvelopeFollowerKestrelonControls.h"
#include "ui/displays/DriveTransferCurveDisplay.h"
#include "ui/displays/FilterTransferFunctionDisplay.h"
#include "ui/displays/ImpulseResponseView.h"
#include "ui/displays/OscilloscopeView.h"
#include "ui/kit/Box.h"
#include "ui/kit/MoveControl.h"
#include "ui/kit/RangeSliderControl.h"
#include "ui/kit/SliderWaveConnector.h"
#include "ui/kit/TimerSlaves.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/BackgroundElements.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/elements/SvgElement.h"
#include "ui/kit/menus/FlipControl.h"
#include "ui/kit/menus/SelectControl.h"
#include "ui/lookandfeel/UiResources.h"
#include "ui/modules/EnvelopeFollowerFlexerWaveUi.h"
#include "ui/modules/FlexerControlFactory.h"
#include "ui/modules/FlexerTriggerLfoUi.h"
#include "ui/modules/FlexerWaveUi.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/wave/WaveCurve.h"
#include "ui/modules/ModuleFlexerUis.h"
#include "ui/modules/PitchFlexerUi.h"
#include "ui/modules/VectorScopeView.h"
#include "ui/texts/Texts.h"
#include "ui/wave/WaveControl.h"
#include "ui/wave/WavePointsController.h"
#include "ui/wave/WaveAxisLabels.h"
#include "wave/WaveStateModel.h"

namespace
{
/** The caption of a control (its "CAPTION" part, the "LABEL" of a button, or the title of an icon button); empty for
    anything else. */
juce::String textOf (juce::Component& component)
{
    if (auto* control = dynamic_cast<CompositeControl*> (&component))
    {
        for (const auto& key : { PartKeys::CAPTION, PartKeys::LABEL })
            if (auto* label = dynamic_cast<LabelElement*> (control->findPart (key)))
                return label->getCurrentText();
        return control->getTitle();
    }
    return {};
}

/** The value read-out of a control (its "VALUE" part). */
juce::String valueOf (CompositeControl& control)
{
    auto* label = dynamic_cast<LabelElement*> (control.findPart (PartKeys::VALUE));
    return label != nullptr ? label->getCurrentText() : juce::String();
}

/** The colour of a control's caption (or button label) in its normal state: what its active or inactive look sets. */
juce::Colour captionColour (CompositeControl& control)
{
    for (const auto& key : { PartKeys::CAPTION, PartKeys::LABEL })
        if (auto* label = dynamic_cast<LabelElement*> (control.findPart (key)))
            return label->stateValue (ControlState::NORMAL, LabelElement::colours()).withMultipliedAlpha (control.getAlpha());
    return {};
}

/** The box that holds the module's controls. */
juce::Component* controlsOf (FlexerUiBandSplitted& ui)
{
    auto* box = ui.getControlBox();
    return box != nullptr && box->getNumChildComponents() > 0 ? box->getChildComponent (0) : nullptr;
}

/** The control of the row whose caption is `text`, the first in placing order ("text#2": the second). */
CompositeControl* find (FlexerUiBandSplitted& ui, const juce::String& text)
{
    const auto caption = text.upToFirstOccurrenceOf ("#", false, false);
    auto skip = text.contains ("#") ? text.fromFirstOccurrenceOf ("#", false, false).getIntValue() - 1 : 0;
    if (auto* box = controlsOf (ui))
        for (auto* child : box->getChildren())
            if (textOf (*child) == caption && skip-- == 0)
                return dynamic_cast<CompositeControl*> (child);
    return nullptr;
}

template <typename T>
T* findOfType (FlexerUiBandSplitted& ui)
{
    if (auto* box = controlsOf (ui))
        for (auto* child : box->getChildren())
            if (auto* found = dynamic_cast<T*> (child))
                return found;
    return nullptr;
}

/** The item ids of a popup menu with their texts, sub-menus included. */
std::vector<std::pair<int, juce::String>> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<std::pair<int, juce::String>> items;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID > 0 && it.getItem().isEnabled)
            items.emplace_back (it.getItem().itemID, it.getItem().text);
    return items;
}

/** The section headers of a popup menu and the number of items under each. */
std::vector<std::pair<juce::String, int>> groupsOf (const juce::PopupMenu& menu)
{
    std::vector<std::pair<juce::String, int>> groups;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader && ! item.text.startsWith ("##"))
            groups.emplace_back (item.text, 0);
        else if (item.itemID > 0 && ! groups.empty())
            ++groups.back().second;
    }
    return groups;
}

/** Replaces a lane's points as an edit elsewhere (a preset, the host) does: listeners hear of it. */
void setWave (WaveStateModel& wave, std::vector<WavePoint> points)
{
    wave.setPointValues (std::move (points));
    wave.notifyListeners (StateUpdateContext{});
}

double rms (const juce::AudioBuffer<float>& buffer)
{
    double sum = 0.0;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            sum += (double) buffer.getSample (c, i) * buffer.getSample (c, i);
    return std::sqrt (sum / std::max (1, buffer.getNumChannels() * buffer.getNumSamples()));
}

/** Replaces a lane's points through the wave's modifier, as an edit in the editor does: the audio side follows. */
void editWave (WaveStateModel& wave, const std::vector<WavePoint>& points)
{
    auto& modifier = wave.getWaveModifier();
    modifier.clear ({});
    for (const auto& point : points)
        modifier.addPoint (point, {});
}

/** What the mouse does to a control in the table below. */
enum class Gesture
{
    wheel,  // a slider: one wheel step up
    click,  // a button: a click
    choose, // a menu: a click opens the popup, the user picks another entry
    lane    // a section slider: one wheel step moves the lane's wave
};

struct ControlCase
{
    FlexerId id;
    const char* text;
    Gesture gesture;
    /** The state the control edits (null for a lane). */
    std::function<ValueAdapter*(PluginState&)> state;
};

} // namespace

struct ModuleEditorsTest : ModuleEditorFixture
{
    void SetUp() override
    {
        ModuleEditorFixture::SetUp();
        // As a host shows it (without a window): the mouse finds the controls under its position.
        editor->setVisible (true);
        moduleArea.setVisible (true);
    }

    /** The module shown in the product editor, as selecting it on the module line shows it. */
    FlexerUiBandSplitted* show (FlexerId id)
    {
        ProductTestInstance::showOnly (state(), id);
        state().selectedSection.set (SectionId{ id, getFlexerConfig (id).mainSectionIndex });
        shell->timerCallback();
        auto* ui = dynamic_cast<FlexerUiBandSplitted*> (shell->getFlexerUi());
        if (ui != nullptr)
            ui->updateIfNeeded();
        return ui;
    }

    /** A hidden module's editor, built through its catalogue record as a build that offered it would. */
    FlexerUiBandSplitted* openHidden (FlexerId id)
    {
        state().selectedSection.set (SectionId{ id, getFlexerConfig (id).mainSectionIndex });
        hidden.reset (getFlexerConfig (id).createUi (contextFor (id)));
        moduleArea.addAndMakeVisible (hidden.get());
        hidden->updateIfNeeded();
        return dynamic_cast<FlexerUiBandSplitted*> (hidden.get());
    }

    FlexerUiBandSplitted* open (FlexerId id) { return getFlexerConfig (id).available ? show (id) : openHidden (id); }

    void TearDown() override
    {
        hidden.reset();
        ModuleEditorFixture::TearDown();
    }

    /** One gesture of the table on a control. */
    static void act (CompositeControl& control, Gesture gesture)
    {
        MouseDriver mouse (control);
        switch (gesture)
        {
            case Gesture::wheel:
            case Gesture::lane:
            {
                // Up, unless the value is at the top already.
                auto* movable = dynamic_cast<MoveControl*> (&control);
                if (movable == nullptr)
                    break;
                mouse.listeners.push_back (&movable->getMouseListener());
                mouse.wheel (movable->getValueAdapter()->getValueNormalised() > 0.9f ? -0.5f : 0.5f);
                break;
            }
            case Gesture::click:
                mouse.enter();
                mouse.press ({ 5, 5 });
                mouse.release ({ 5, 5 });
                break;
            case Gesture::choose:
            {
                auto& menu = dynamic_cast<SelectControl&> (control);
                const auto current = menu.getValueAdapter() != nullptr ? menu.getValueAdapter()->getValueIndex() : 0;
                const auto items = itemsOf (menu.createPopupMenu());
                for (const auto& [id, text] : items)
                    if (id - 1 != current)
                    {
                        SelectControl::menuItemChosen (id, &menu);
                        break;
                    }
                break;
            }
        }
    }

    /** The output level of a second of two sines through the processor. */
    double renderLevel (int blocks = 24)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        double level = 0.0;
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < 512; ++i)
            {
                const auto t = (double) (b * 512 + i) / 48000.0;
                const auto v = (float) (0.3 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t)
                                        + 0.2 * std::sin (juce::MathConstants<double>::twoPi * 5300.0 * t));
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, 0.6f * v);
            }
            instance.processor->processBlock (buffer, midi);
            if (b >= blocks / 2)
                level += rms (buffer);
        }
        return level / (blocks - blocks / 2);
    }

    /** The sources a module's sound needs: for the Noise module the noise on the message side (white noise unless
        `noise` is given), handed to the audio side as the loader hands it over; the standard hall for the Reverb
        (which its worker prepares while blocks run). */
    void prepareSources (FlexerId id, NoiseDefinitionPtr noise = {})
    {
        if (id == NoiseFlexerId)
        {
            if (noise == nullptr)
                noise = NoiseDefinitionLoader::makeGenerated (NoiseDefinitionLoader::whiteName);
            for (auto* tree : { &state(), &instance.audio() })
                tree->noise.getBand (Defs::Band::mid)->noiseDefinition.set (noise);
        }
        if (id != ReverbFlexerId)
            return;
        state().reverb.getBand (Defs::Band::mid)->impulseResponseFile.set (FilePathProviderIds::reverbStandardHallEntry,
                                                                            StateUpdateContext::make (StateUpdateContext::userEdit));
        awaitResponse();
    }

    /** Runs silent blocks and the message loop until the Reverb's mid band holds a response its worker prepared
        (one other than `previous` when that is given) and the response stays the same for a while. */
    void awaitResponse (const void* previous = nullptr)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        auto& band = *instance.audio().reverb.getBand (Defs::Band::mid);
        const void* last = nullptr;
        int unchanged = 0;
        ASSERT_TRUE (TestSupport::runMessageLoopUntil (
            [&]
            {
                buffer.clear();
                instance.processor->processBlock (buffer, midi);
                if (! band.impulseResponse.hasValue() || ! band.delayBuffer.hasValue())
                    return false;
                const void* current = band.impulseResponse.getValue().get();
                if (previous != nullptr && current == previous)
                    return false;
                unchanged = current == last ? unchanged + 1 : 0;
                last = current;
                return unchanged >= 40;
            }));
    }

    std::unique_ptr<FlexerUi> hidden;
};

//==============================================================================
TEST_F (ModuleEditorsTest, ControlsSitAtTheirRectangles)
{
    struct Case
    {
        FlexerId id;
        const char* text;
        juce::Rectangle<int> bounds;
    };
    const Case cases[] = {
        // Noise and Liquid: the rectangles their layout rules give in a row 102 high.
        { NoiseFlexerId, "Type", { 0, 0, 150, 46 } },
        { NoiseFlexerId, "Volume", { 160, 0, 77, 102 } },
        { NoiseFlexerId, "Trim", { 237, 0, 58, 102 } },
        { NoiseFlexerId, "Pitch", { 305, 0, 77, 102 } },
        { NoiseFlexerId, "Mono\nNoise", { 392, 0, 64, 46 } },
        { NoiseFlexerId, "Noise\nOnly", { 392, 56, 64, 46 } },
        { LiquidFlexerId, "Type", { 0, 0, 107, 46 } },
        { LiquidFlexerId, "Mode", { 107, 0, 40, 46 } },
        { LiquidFlexerId, "Stages", { 0, 56, 147, 46 } },
        { LiquidFlexerId, "Center", { 157, 0, 77, 102 } },
        { LiquidFlexerId, "Stereo", { 234, 0, 50, 102 } },
        { LiquidFlexerId, "Feedback", { 294, 0, 77, 102 } },
        // Drive: the style menu over Accent and Tone, Input, the curve display and Output as one group.
        { DriveFlexerId, "Drive", { 0, 0, 77, 102 } },
        { DriveFlexerId, "Grip", { 77, 0, 50, 102 } },
        { DriveFlexerId, "Push", { 127, 0, 50, 102 } },
        { DriveFlexerId, "Style", { 187, 0, 138, 46 } },
        { DriveFlexerId, "Accent", { 187, 56, 64, 46 } },
        { DriveFlexerId, "Tone", { 261, 56, 64, 46 } },
        { DriveFlexerId, "Input", { 335, 0, 50, 102 } },
        { DriveFlexerId, "Output", { 487, 0, 50, 102 } },
        // Volume, Width, Pan, Time, Pitch.
        { VolumeFlexerId, "Volume", { 0, 0, 77, 102 } },
        { VolumeFlexerId, "Trim", { 77, 0, 58, 102 } },
        { VolumeFlexerId, "Show Ext.\nSidechain", { 145, 0, 74, 46 } },
        { WidthFlexerId, "Width", { 0, 0, 77, 102 } },
        { WidthFlexerId, "Gain", { 77, 0, 58, 102 } },
        { TimeFlexerId, "Time Range", { 0, 0, 150, 46 } },
        { TimeFlexerId, "Step Mode", { 160, 0, 125, 46 } },
        { PitchFlexerId, "Mode", { 0, 0, 138, 46 } },
        { PitchFlexerId, "Grain Size", { 0, 56, 138, 46 } },
        { PitchFlexerId, "Pitch", { 148, 0, 77, 102 } },
        // The hidden modules.
        { LimiterFlexerId, "Lookahead", { 10, 0, 58, 102 } },
        { LimiterFlexerId, "Release", { 78, 0, 58, 102 } },
        { LimiterFlexerId, "Auto", { 136, 0, 40, 46 } },
        { LimiterFlexerId, "Trans Atk", { 186, 0, 58, 102 } },
        { LimiterFlexerId, "Clip", { 244, 0, 107, 46 } },
        { ShiftFlexerId, "Stages", { 0, 0, 138, 46 } },
        { ShiftFlexerId, "Range", { 0, 56, 138, 46 } },
        { ShiftFlexerId, "Shift", { 148, 0, 77, 102 } },
        { ShiftFlexerId, "Spread", { 225, 0, 60, 46 } },
        { ShiftFlexerId, "Anti-alias", { 225, 56, 60, 46 } },
        { ShiftFlexerId, "Feedback", { 295, 0, 77, 102 } },
        { ShiftFlexerId, "Delay", { 372, 0, 80, 46 } },
        { ShiftFlexerId, "Sync on trigger", { 462, 0, 104, 46 } },
        { DelayFlexerId, "Time Center", { 0, 0, 125, 46 } },
        { DelayFlexerId, "Stereo Offset", { 135, 0, 74, 46 } },
        { DelayFlexerId, "Ping-Pong", { 135, 56, 74, 46 } },
        { DelayFlexerId, "Time", { 219, 0, 77, 102 } },
        { DelayFlexerId, "Send", { 306, 0, 77, 102 } },
        { DelayFlexerId, "Volume", { 393, 0, 77, 102 } },
        { DelayFlexerId, "Mod. Depth", { 480, 0, 74, 46 } },
        { DelayFlexerId, "Feedback", { 480, 56, 74, 46 } },
        // Reverb: the menu over its impulse response, Decay over Gate, Size over Width, Pre-Delay over Clear Tails,
        // whose bottom lines up with the bottom row.
        { ReverbFlexerId, "Reverb Send", { 0, 0, 77, 102 } },
        { ReverbFlexerId, "Reverb", { 87, 0, 150, 46 } },
        { ReverbFlexerId, "Reverb Volume", { 247, 0, 77, 102 } },
        { ReverbFlexerId, "Decay", { 334, 0, 49, 46 } },
        { ReverbFlexerId, "Gate", { 334, 56, 45, 46 } },
        { ReverbFlexerId, "Size", { 393, 0, 74, 46 } },
        { ReverbFlexerId, "Width", { 393, 56, 74, 46 } },
        { ReverbFlexerId, "Clear Tails", { 477, 86, 20, 16 } },
        { ReverbFlexerId, "Pre-Delay", { 477, 0, 74, 46 } },
        // Filter: the type menu over its transfer function, two lanes each with a knob, the switches over each other.
        { FilterFlexerId, "Filter Type", { 0, 0, 150, 46 } },
        { FilterFlexerId, "Cutoff", { 160, 0, 77, 102 } },
        { FilterFlexerId, "Stereo", { 237, 0, 58, 102 } },
        { FilterFlexerId, "Resonance", { 305, 0, 77, 102 } },
        { FilterFlexerId, "Dist", { 382, 0, 58, 102 } },
        { FilterFlexerId, "Safe\nRes", { 450, 0, 64, 46 } },
        { FilterFlexerId, "Hard\nDist", { 450, 56, 64, 46 } },
        // Crush: two groups of a lane joined to a slider over a button, then Treble.
        { CrushFlexerId, "Bits", { 0, 0, 77, 102 } },
        { CrushFlexerId, "Push", { 77, 0, 74, 46 } },
        { CrushFlexerId, "Dither", { 77, 56, 74, 46 } },
        { CrushFlexerId, "Resample", { 161, 0, 77, 102 } },
        { CrushFlexerId, "Jitter", { 238, 0, 74, 46 } },
        { CrushFlexerId, "Pre\nFilter", { 238, 56, 74, 46 } },
        { CrushFlexerId, "Treble", { 322, 0, 74, 46 } },
        // Pan: the lane, the law menu over the Pan/Haas mix, the Haas range.
        { PanFlexerId, "Pan", { 0, 0, 77, 102 } },
        { PanFlexerId, "Law", { 87, 0, 150, 46 } },
        { PanFlexerId, "Pan#2", { 87, 56, 150, 46 } },
        { PanFlexerId, "Haas Range", { 247, 0, 74, 102 } },
    };
    state().pitch.mode.setValueIndex (0, {});
    for (const auto& c : cases)
    {
        SCOPED_TRACE (getFlexerConfig (c.id).name + " " + c.text);
        auto* ui = open (c.id);
        ASSERT_NE (ui, nullptr);
        auto* control = find (*ui, c.text);
        ASSERT_NE (control, nullptr);
        EXPECT_EQ (control->getBounds(), c.bounds);
        // Nothing of the row reaches under the mix slider at the right edge.
        EXPECT_LE (control->getRight(), controlsOf (*ui)->getWidth() - 77);
    }

    // The range sliders sit under the menu they belong to, at its size.
    for (const auto& [id, bounds] : { std::pair{ NoiseFlexerId, juce::Rectangle<int> (0, 56, 150, 46) },
                                      std::pair{ DelayFlexerId, juce::Rectangle<int> (0, 56, 125, 46) } })
    {
        auto* range = findOfType<RangeSliderControl> (*open (id));
        ASSERT_NE (range, nullptr);
        EXPECT_EQ (range->getBounds(), bounds);
    }

    // Reverb: Decay is as wide as the Clear Tails icon plus 29, the button exactly the icon's size and drawing it.
    {
        const auto& icon = UiResources::find ("button_clear_tails.1a.svg");
        const auto svg = juce::XmlDocument::parse (juce::String::fromUTF8 (icon.data, icon.size));
        ASSERT_NE (svg, nullptr);
        const auto iconSize = juce::Point<int> (svg->getIntAttribute ("width"), svg->getIntAttribute ("height"));
        auto* ui = open (ReverbFlexerId);
        auto* tails = find (*ui, "Clear Tails");
        ASSERT_NE (tails, nullptr);
        EXPECT_EQ (tails->getBounds().getBottomRight() - tails->getPosition(), iconSize);
        EXPECT_EQ (find (*ui, "Decay")->getWidth(), iconSize.x + 29);
        EXPECT_EQ (tails->getBottom(), find (*ui, "Gate")->getBottom());
        auto* drawing = dynamic_cast<SvgElement*> (tails->findPart (PartKeys::FRONT));
        ASSERT_NE (drawing, nullptr);
        EXPECT_EQ (drawing->getBounds(), tails->getLocalBounds());

        // The impulse response under the menu, as wide as its column and 56 high, down to the row's bottom.
        auto* view = findOfType<ImpulseResponseView> (*ui);
        ASSERT_NE (view, nullptr);
        EXPECT_EQ (view->getBounds(), juce::Rectangle<int> (87, 46, 150, 56));
        EXPECT_EQ (view->getBottom(), controlsOf (*ui)->getHeight());
    }

    // Filter's transfer function sits under its menu after the gap; Pan's scope after the Haas range.
    auto* filterDisplay = findOfType<FilterTransferFunctionDisplay> (*open (FilterFlexerId));
    ASSERT_NE (filterDisplay, nullptr);
    EXPECT_EQ (filterDisplay->getBounds(), juce::Rectangle<int> (0, 56, 150, 46));
    auto* pan = dynamic_cast<PanFlexerUi*> (open (PanFlexerId));
    ASSERT_NE (pan, nullptr);
    ASSERT_NE (pan->getVectorScope(), nullptr);
    EXPECT_EQ (pan->getVectorScope()->getBounds(), juce::Rectangle<int> (331, 0, 180, 102));

    // Width's vector scope: after the gap, as tall as the row and twice as wide less 24.
    auto* width = dynamic_cast<WidthFlexerUi*> (open (WidthFlexerId));
    ASSERT_NE (width, nullptr);
    ASSERT_NE (width->getVectorScope(), nullptr);
    EXPECT_EQ (width->getVectorScope()->getBounds(), juce::Rectangle<int> (145, 0, 180, 102));
    EXPECT_EQ (width->getVectorScope()->getDrawingBox(), juce::Rectangle<float> (12.0f, 12.0f, 156.0f, 78.0f));
}

TEST_F (ModuleEditorsTest, EveryControlMovesItsStateAndHostParameter)
{
    using G = Gesture;
    const ControlCase cases[] = {
        { VolumeFlexerId, "Volume", G::lane, {} },
        { VolumeFlexerId, "Trim", G::wheel, [] (PluginState& s) -> ValueAdapter* { return &s.volume.getBand (Defs::Band::mid)->gain; } },
        { VolumeFlexerId, "Show Ext.\nSidechain", G::click, [] (PluginState& s) -> ValueAdapter* { return &s.volume.showSidechain; } },
        { WidthFlexerId, "Width", G::lane, {} },
        { WidthFlexerId, "Gain", G::wheel, [] (PluginState& s) -> ValueAdapter* { return &s.width.getBand (Defs::Band::mid)->gain; } },
        { PanFlexerId, "Pan", G::lane, {} },
        { PanFlexerId, "Law", G::choose, [] (PluginState& s) -> ValueAdapter* { return &s.pan.getBand (Defs::Band::mid)->panMode; } },
        { PanFlexerId, "Pan#2", G::wheel, [] (PluginState& s) -> ValueAdapter* { return &s.pan.getBand (Defs::Band::mid)->haasMix; } },
        { PanFlexerId, "Haas Range", G::wheel, [] (PluginState& s) -> ValueAdapter* { return &s.pan.getBand (Defs::Band::mid)->haasTime; } },
        { CrushFlexerId, "Bits", G::lane, {} },
        { CrushFlexerId, "Push", G::wheel, [] (PluginState& s) -> ValueAdapter* { return &s.crush.getBand (Defs::Band::mid)->bitsDcOffset; } },
        { CrushFlexerId, "Dither", G::click, [] (PluginState& s) -> ValueAdapter* { return &s.crush.getBand (Defs::Band::mid)->dither; } },
        { CrushFlexerId, "Resample", G::lane, {} },
        { CrushFlexerId, "Jitter", G::wheel, [] (PluginState& s) -> ValueAdapter* { return &s.crush.getBand (Defs::Band::mid)->jitter; } },
        { CrushFlexerId, "Pre\nFilter", G::click, [] (PluginState& s) -> ValueAdapter* { return &s.crush.getBand (Defs::Band::mid)->damp; } },
        { CrushFlexerId, "Treble", G::wheel, [] (PluginState& s) -> ValueAdapter* { return &s.crush.getBand (Defs::Band::mid)->treble; } },
        { NoiseFlexerId, "Volume", G::lane, {} },
        { NoiseFlexerId, "Trim", G::wheel, [] (PluginState& s) -> ValueAdapter* { return &s.noise.getBand (Defs::Band::mid)->gain; } },
        { NoiseFlexerId, "Pitch", G::lane, {} },
        { NoiseFlexerId, "Mono\nNoise", G::click, [] (PluginState& s) -> ValueAdapter* { return &s.noise.getBand (Defs::Band::mid)->isMono; } },
        { NoiseFlexerId, "Noise\nOnly", G::click, [] (PluginState& s) -> ValueAdapter* { return &s.noise.getBand (Defs::Band::mid)->solo; } },
        { FilterFlexerId, "Filter Type", G::choose, [] (PluginState& s) -> ValueAdapter* { return &s.filter.getBand (Defs::Band::mid)->typeWithoutBypass; } },
        { FilterFlexerId, "Cutoff", G::lane, {} },
        { FilterFlexerId, "Stereo", G::wheel, [] (PluginState& s) -> ValueAdapter* { return &s.filter.getBand (Defs::Band::mid)->stereoOffset; } },
        { FilterFlexerId, "Resonance", G::lane, {} },
        { FilterFlexerId, "Dist", G::wheel, [] (PluginState& s) -> ValueAdapter* { return &s.filter.getBand (Defs::Band::mid)->drive; } },
        { FilterFlexerId, "Safe\nRes", G::click, [] (PluginState& s) -> ValueAdapter* { return &s.filter.getBand (Defs::Band::mid)->safeResonance; } },
        { FilterFlexerId, "Hard\nDist", G::click, [] (PluginState& s) -> ValueAdapter* { return &s.filter.getBand (Defs::Band::mid)->clippingCurve; } },
        { LiquidFlexerId, "Type", G::choose, [] (PluginState& s) -> ValueAdapter* { return &s.liquid.getBand (Defs::Band::mid)->typeWithBypass; } },
        { LiquidFlexerId, "Mode", G::click, [] (PluginState& s) -> ValueAdapter* { return &s.liquid.getBand (Defs::Band::mid)->mode; } },
        { LiquidFlexerId, "Stages", G::wheel, [] (PluginState& s) -> ValueAdapter* { return &s.liquid.getBand (Defs::Band::mid)->phaserStages; } },
        { LiquidFlexerId, "Center", G::lane, {} },
        { LiquidFlexerId, "Stereo", G::wheel, [] (PluginState& s) -> ValueAdapter* { return &s.liquid.getBand (Defs::Band::mid)->stereoOffset; } },
        { LiquidFlexerId, "Feedback", G::lane, {} },
        { ReverbFlexerId, "Reverb Send", G::lane, {} },
        { ReverbFlexerId, "Decay", G::wheel, [] (PluginState& s) -> ValueAdapter* { return &s.reverb.getBand (Defs::Band::mid)->decayTime; } },
        { ReverbFlexerId, "Gate", G::click, [] (PluginState& s) -> ValueAdapter* { return &s.reverb.getBand (Defs::Band::mid)->gatedMode; } },
        { ReverbFlexerId, "Reverb Volume", G::lane, {} },
        { ReverbFlexerId, "Size", G::wheel, [] (PluginState& s) -> ValueAdapter* { return &s.reverb.getBand (Defs::Band::mid)->stretchFactor; } },
        { ReverbFlexerId, "Width", G::wheel, [] (PluginState& s) -> ValueAdapter* { return &s.reverb.getBand (Defs::Band::mid)->width; } },
        { ReverbFlexerId, "Pre-Delay", G::wheel, [] (PluginState& s) -> ValueAdapter* { return &s.reverb.getBand (Defs::Band::mid)->delayTime; } },
        { ReverbFlexerId, "Clear Tails", G::click, [] (PluginState& s) -> ValueAdapter* { return &s.reverb.getBand (Defs::Band::mid)->clearTailAtZeroOutput; } },
        { DriveFlexerId, "Drive", G::lane, {} },
        { DriveFlexerId, "Grip", G::wheel, [] (PluginState& s) -> ValueAdapter* { return &s.drive.getBand (Defs::Band::mid)->grip; } },
        { DriveFlexerId, "Push", G::wheel, [] (PluginState& s) -> ValueAdapter* { return &s.drive.getBand (Defs::Band::mid)->push; } },
        { DriveFlexerId, "Style", G::choose, [] (PluginState& s) -> ValueAdapter* { return &s.drive.getBand (Defs::Band::mid)->style; } },
        { DriveFlexerId, "Accent", G::wheel, [] (PluginState& s) -> ValueAdapter* { return &s.drive.getBand (Defs::Band::mid)->accent; } },
        { DriveFlexerId, "Tone", G::wheel, [] (PluginState& s) -> ValueAdapter* { return &s.drive.getBand (Defs::Band::mid)->tone; } },
        { DriveFlexerId, "Input", G::wheel, [] (PluginState& s) -> ValueAdapter* { return &s.drive.getBand (Defs::Band::mid)->inputGain; } },
        { DriveFlexerId, "Output", G::wheel, [] (PluginState& s) -> ValueAdapter* { return &s.drive.getBand (Defs::Band::mid)->outputGain; } },
        { TimeFlexerId, "Time Range", G::choose, [] (PluginState& s) -> ValueAdapter* { return &s.time.getBand (Defs::Band::mid)->delayTimeMax; } },
        { TimeFlexerId, "Step Mode", G::choose, [] (PluginState& s) -> ValueAdapter* { return &s.time.getBand (Defs::Band::mid)->stepMode; } },
        { PitchFlexerId, "Grain Size", G::wheel, [] (PluginState& s) -> ValueAdapter* { return &s.pitch.getBand (Defs::Band::mid)->grainSizeWsola; } },
        { PitchFlexerId, "Pitch", G::lane, {} },
        { PitchFlexerId, "Mode", G::choose, [] (PluginState& s) -> ValueAdapter* { return &s.pitch.mode; } },
        // The hidden modules, in the editor a build that offers them shows (no host parameters there).
        { DelayFlexerId, "Time Center", G::choose, [] (PluginState& s) -> ValueAdapter* { return &s.delay.getBand (Defs::Band::mid)->delayTimeCenter; } },
        { DelayFlexerId, "Stereo Offset", G::wheel, [] (PluginState& s) -> ValueAdapter* { return &s.delay.getBand (Defs::Band::mid)->stereoOffset; } },
        { DelayFlexerId, "Ping-Pong", G::click, [] (PluginState& s) -> ValueAdapter* { return &s.delay.getBand (Defs::Band::mid)->pingPong; } },
        { DelayFlexerId, "Mod. Depth", G::wheel, [] (PluginState& s) -> ValueAdapter* { return &s.delay.getBand (Defs::Band::mid)->modulationIntensity; } },
        { DelayFlexerId, "Feedback", G::wheel, [] (PluginState& s) -> ValueAdapter* { return &s.delay.getBand (Defs::Band::mid)->feedback; } },
        { DelayFlexerId, "Time", G::lane, {} },
        { ShiftFlexerId, "Stages", G::choose, [] (PluginState& s) -> ValueAdapter* { return &s.shift.getBand (Defs::Band::mid)->numStages; } },
        { ShiftFlexerId, "Range", G::choose, [] (PluginState& s) -> ValueAdapter* { return &s.shift.getBand (Defs::Band::mid)->shiftRange; } },
        { ShiftFlexerId, "Spread", G::wheel, [] (PluginState& s) -> ValueAdapter* { return &s.shift.getBand (Defs::Band::mid)->spread; } },
        { ShiftFlexerId, "Anti-alias", G::click, [] (PluginState& s) -> ValueAdapter* { return &s.shift.getBand (Defs::Band::mid)->antiAlias; } },
        { ShiftFlexerId, "Delay", G::wheel, [] (PluginState& s) -> ValueAdapter* { return &s.shift.getBand (Defs::Band::mid)->delayTime; } },
        { ShiftFlexerId, "Sync on trigger", G::click, [] (PluginState& s) -> ValueAdapter* { return &s.shift.getBand (Defs::Band::mid)->syncOnTrigger; } },
        { LimiterFlexerId, "Lookahead", G::wheel, [] (PluginState& s) -> ValueAdapter* { return &s.limiter.getBand (Defs::Band::mid)->lookahead; } },
        { LimiterFlexerId, "Release", G::wheel, [] (PluginState& s) -> ValueAdapter* { return &s.limiter.getBand (Defs::Band::mid)->release; } },
        { LimiterFlexerId, "Auto", G::click, [] (PluginState& s) -> ValueAdapter* { return &s.limiter.getBand (Defs::Band::mid)->autoRelease; } },
        { LimiterFlexerId, "Trans Atk", G::wheel, [] (PluginState& s) -> ValueAdapter* { return &s.limiter.getBand (Defs::Band::mid)->transientAttack; } },
        { LimiterFlexerId, "Clip", G::choose, [] (PluginState& s) -> ValueAdapter* { return &s.limiter.getBand (Defs::Band::mid)->transientBoost; } },
    };
    auto* handler = services().findService<DawParameterHandler> (ServiceDomain::audio);
    ASSERT_NE (handler, nullptr);
    state().pitch.mode.setValueIndex (0, {});
    for (const auto& c : cases)
    {
        SCOPED_TRACE (getFlexerConfig (c.id).name + " " + juce::String (c.text).replace ("\n", " "));
        auto* ui = open (c.id);
        ASSERT_NE (ui, nullptr);
        auto* control = find (*ui, c.text);
        ASSERT_NE (control, nullptr);
        if (c.gesture == Gesture::lane)
        {
            // A lane's slider shifts the section's wave: its level follows the wheel.
            auto* slider = dynamic_cast<MoveControl*> (control);
            ASSERT_NE (slider, nullptr);
            const auto before = slider->getValueAdapter()->getValueNormalised();
            act (*control, c.gesture);
            EXPECT_NE (slider->getValueAdapter()->getValueNormalised(), before);
            continue;
        }
        auto* adapter = c.state (state());
        const auto before = adapter->getValueNormalised();
        act (*control, c.gesture);
        const auto after = adapter->getValueNormalised();
        EXPECT_NE (after, before);
        // The host sees the same value through the control's parameter, where the module offers one.
        const auto parameter = handler->findParameterForModel (*adapter);
        if (! getFlexerConfig (c.id).available)
            EXPECT_FALSE (parameter.has_value()) << "a module that is not offered declares no host parameters";
        if (parameter.has_value())
            EXPECT_FLOAT_EQ (instance.processor->getParameters()[*parameter]->getValue(), after);
    }
}

TEST_F (ModuleEditorsTest, HiddenModulesAreNotOfferedButTheirEditorsAreComplete)
{
    for (const auto id : { DelayFlexerId, ShiftFlexerId, LimiterFlexerId })
    {
        SCOPED_TRACE (getFlexerConfig (id).name);
        EXPECT_FALSE (getFlexerConfig (id).available);
        auto* ui = openHidden (id);
        ASSERT_NE (ui, nullptr);
        EXPECT_GT (controlsOf (*ui)->getNumChildComponents(), 5);
    }
    // The Limiter's wave panel: the large "Thres" slider on the band's threshold at its right, no drawn wave.
    {
        auto* limiter = openHidden (LimiterFlexerId);
        auto* wave = limiter->getWaveUi();
        ASSERT_NE (wave, nullptr);
        CompositeControl* threshold = nullptr;
        for (auto* child : wave->getChildren())
            if (textOf (*child) == "Thres")
                threshold = dynamic_cast<CompositeControl*> (child);
        ASSERT_NE (threshold, nullptr);
        EXPECT_EQ (threshold->getWidth(), 58);
        EXPECT_EQ (threshold->getRight(), wave->getWaveArea()->getRight() + 58);
        EXPECT_FALSE (wave->getWaveControl()->getCurve().isVisible());
        EXPECT_EQ (wave->getLfoPanel(), nullptr);
        auto& value = state().limiter.getBand (Defs::Band::mid)->threshold;
        const auto before = value.getValueNormalised();
        act (*threshold, Gesture::wheel);
        EXPECT_NE (value.getValueNormalised(), before);
    }
    // The Limiter dims "Release" under auto release and "Trans Atk" while the clip mode is "Off".
    auto* ui = openHidden (LimiterFlexerId);
    auto& band = *state().limiter.getBand (Defs::Band::mid);
    band.autoRelease.set (true);
    band.transientBoost.setValueIndex (0, {});
    EXPECT_NEAR (find (*ui, "Release")->getAlpha(), 0.5f, 0.01f);
    EXPECT_NEAR (find (*ui, "Trans Atk")->getAlpha(), 0.5f, 0.01f);
    band.autoRelease.set (false);
    band.transientBoost.setValueIndex (2, {});
    EXPECT_EQ (find (*ui, "Release")->getAlpha(), 1.0f);
    EXPECT_EQ (find (*ui, "Trans Atk")->getAlpha(), 1.0f);
}

TEST_F (ModuleEditorsTest, FilterTypeMenuOffersEveryTypeAndTheSoundFollowsEachChoice)
{
    auto* ui = show (FilterFlexerId);
    ASSERT_NE (ui, nullptr);
    auto* menu = dynamic_cast<SelectControl*> (find (*ui, "Filter Type"));
    ASSERT_NE (menu, nullptr);
    const auto popup = menu->createPopupMenu();
    EXPECT_EQ (groupsOf (popup), (std::vector<std::pair<juce::String, int>>{ { "LOW-PASS", 5 }, { "HIGH-PASS", 5 }, { "BAND-PASS", 4 }, { "NOTCH", 4 }, { "PEAK", 2 } }));
    const auto items = itemsOf (popup);
    ASSERT_EQ (items.size(), 20u);
    EXPECT_EQ (items.front(), (std::pair<int, juce::String>{ 1, "Clean LP 6dB" }));
    EXPECT_EQ (items.back(), (std::pair<int, juce::String>{ 20, "Clean Peak 24dB" }));

    // Cutoff low and resonance high, so that every type sounds different on two sines (220 Hz and 5.3 kHz).
    auto& band = *state().filter.getBand (Defs::Band::mid);
    setWave (band.cutoff.lfo.wave, { { 0, -0.2f, 1 } });
    setWave (band.resonance.lfo.wave, { { 0, 0.3f, 1 } });
    band.typeWithoutBypass.setValueIndex (19, {});
    menu = dynamic_cast<SelectControl*> (find (*ui, "Filter Type"));
    auto previous = renderLevel();
    for (const auto& [id, text] : items)
    {
        SCOPED_TRACE (text);
        SelectControl::menuItemChosen (id, menu);
        EXPECT_EQ (band.typeWithoutBypass.getValueIndex(), id - 1);
        EXPECT_EQ (menu->getValueAdapter()->getValueText(), text);
        const auto level = renderLevel();
        EXPECT_GT (std::abs (level - previous), 1.0e-4) << "the sound changes with the type";
        previous = level;
    }
}

TEST_F (ModuleEditorsTest, DriveStyleMenuOffersTwelveStylesAndTheSoundFollowsEachChoice)
{
    auto* ui = show (DriveFlexerId);
    ASSERT_NE (ui, nullptr);
    auto* menu = dynamic_cast<SelectControl*> (find (*ui, "Style"));
    ASSERT_NE (menu, nullptr);
    const auto popup = menu->createPopupMenu();
    EXPECT_EQ (groupsOf (popup), (std::vector<std::pair<juce::String, int>>{ { "CLIP", 3 }, { "SQUARE", 2 }, { "RECTIFY", 2 }, { "WAVEFOLDING", 5 } }));
    const auto items = itemsOf (popup);
    ASSERT_EQ (items.size(), 12u);
    EXPECT_EQ (items[0], (std::pair<int, juce::String>{ 1, "Soft Clip" }));
    EXPECT_EQ (items[6], (std::pair<int, juce::String>{ 7, "Hard Rectify" }));

    auto& band = *state().drive.getBand (Defs::Band::mid);
    setWave (band.drive.lfo.wave, { { 0, 0.4f, 1 } });
    band.push.set (0.4f);
    band.style.setValueIndex (11, {});
    auto previous = renderLevel();
    for (const auto& [id, text] : items)
    {
        SCOPED_TRACE (text);
        SelectControl::menuItemChosen (id, menu);
        EXPECT_EQ (band.style.getValueIndex(), id - 1);
        const auto level = renderLevel();
        EXPECT_GT (std::abs (level - previous), 1.0e-4) << "the sound changes with the style";
        previous = level;
    }
}

TEST_F (ModuleEditorsTest, ControlsShapeTheSoundOfTheirModule)
{
    // One control per module whose effect a level measurement shows, moved by the mouse.
    struct Case
    {
        FlexerId id;
        const char* text;
        Gesture gesture;
        int steps;
    };
    for (const auto& c : { Case{ VolumeFlexerId, "Trim", Gesture::wheel, 6 }, Case{ WidthFlexerId, "Gain", Gesture::wheel, 6 },
                           Case{ DriveFlexerId, "Output", Gesture::wheel, 6 },
                           Case{ FilterFlexerId, "Stereo", Gesture::wheel, 6 } })
    {
        SCOPED_TRACE (getFlexerConfig (c.id).name + " " + c.text);
        auto* ui = show (c.id);
        ASSERT_NE (ui, nullptr);
        for (int section = 0; section < (int) getFlexerConfig (c.id).sections.size(); ++section)
            setWave (this->section (c.id, section).lfo.wave, { { 0, 0.0f, 1 } });
        ui->updateIfNeeded();
        const auto before = renderLevel();
        for (int i = 0; i < c.steps; ++i)
            act (*find (*ui, c.text), c.gesture);
        EXPECT_GT (std::abs (renderLevel() - before), 1.0e-4);
    }
}

TEST_F (ModuleEditorsTest, ReadOutsAndLooksFollowTheirStates)
{
    // Crush: "Max" for a flat full-depth wave, a number of bits otherwise; the resampling lane in hertz.
    {
        auto* ui = show (CrushFlexerId);
        auto& bits = section (CrushFlexerId, 0).lfo.wave;
        setWave (bits, { { 0, 1.0f, 1 } });
        EXPECT_EQ (valueOf (*find (*ui, "Bits")), "Max");
        setWave (bits, { { 0, 0.0f, 1 } });
        EXPECT_EQ (valueOf (*find (*ui, "Bits")), "4.00");
        setWave (bits, { { 0, 1.0f, 1 }, { 4096, 1.0f, 1 }, { 6000, 0.99999f, 1 } });
        EXPECT_NE (valueOf (*find (*ui, "Bits")), "Max") << "a wave that moves shows a number at its top too";
        // Button captions are written in the factory's small text (11 px), not a one-pixel font.
        auto* dither = dynamic_cast<LabelElement*> (find (*ui, "Dither")->findPart (PartKeys::LABEL));
        ASSERT_NE (dither, nullptr);
        EXPECT_FLOAT_EQ (dither->getFont().getHeight(), 11.0f);
        setWave (section (CrushFlexerId, 1).lfo.wave, { { 0, 1.0f, 1 } });
        EXPECT_EQ (valueOf (*find (*ui, "Resample")), "44.1kHz");
    }
    // Filter: the warm-only controls look active only for the warm types.
    {
        auto* ui = show (FilterFlexerId);
        auto& type = state().filter.getBand (Defs::Band::mid)->typeWithoutBypass;
        type.setValueIndex (1, {}); // "Clean LP 12dB"
        const auto inactiveDist = captionColour (*find (*ui, "Dist"));
        const auto inactiveSafe = captionColour (*find (*ui, "Safe\nRes"));
        type.setValueIndex (17, {}); // "Warm Notch 24dB": warm, not self-oscillating
        EXPECT_NE (captionColour (*find (*ui, "Dist")), inactiveDist);
        EXPECT_NE (captionColour (*find (*ui, "Hard\nDist")), inactiveSafe);
        EXPECT_EQ (captionColour (*find (*ui, "Safe\nRes")), inactiveSafe);
        type.setValueIndex (4, {}); // "Warm LP 24dB": self-oscillating
        EXPECT_NE (captionColour (*find (*ui, "Safe\nRes")), inactiveSafe);
        // "Stereo" reads how far the two channels' cutoffs lie apart, in semitones either way, as the Liquid's does.
        auto& stereo = state().filter.getBand (Defs::Band::mid)->stereoOffset;
        for (const auto& [value, text] :
             { std::pair{ 0.5f, "0.00" }, { 0.75f, "15.0" }, { 0.0f, "-60.0" }, { 1.0f, "60.0" } })
        {
            stereo.set (value);
            EXPECT_EQ (valueOf (*find (*ui, "Stereo")), text) << value;
        }
    }
    // Liquid: "Off" dims Mode and Stages, "Flanger" only Stages, "Phaser" neither.
    {
        auto* ui = show (LiquidFlexerId);
        auto& type = state().liquid.getBand (Defs::Band::mid)->typeWithBypass;
        type.setValueIndex (2, {});
        const auto activeMode = captionColour (*find (*ui, "Mode"));
        const auto activeStages = captionColour (*find (*ui, "Stages"));
        type.setValueIndex (1, {});
        EXPECT_EQ (captionColour (*find (*ui, "Mode")), activeMode);
        EXPECT_NE (captionColour (*find (*ui, "Stages")), activeStages);
        type.setValueIndex (0, {});
        EXPECT_NE (captionColour (*find (*ui, "Mode")), activeMode);
        // The polarity shows a plus icon for value 0 and a minus icon for value 1: a cross as tall as it is wide,
        // then a flat bar.
        auto& polarity = state().liquid.getBand (Defs::Band::mid)->mode;
        auto* option = find (*ui, "Mode");
        auto* icon = dynamic_cast<SvgElement*> (option->findPart (PartKeys::FRONT));
        ASSERT_NE (icon, nullptr);
        EXPECT_EQ (icon->getBounds(), juce::Rectangle<int> (0, 18, 40, 28));
        const auto inkHeight = [&] (int value)
        {
            polarity.setValueIndex (value, {});
            const auto image = icon->createComponentSnapshot (icon->getLocalBounds(), false);
            int top = image.getHeight(), bottom = -1;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    if (image.getPixelAt (x, y).getAlpha() > 64)
                    {
                        top = std::min (top, y);
                        bottom = std::max (bottom, y);
                    }
            return bottom - top + 1;
        };
        EXPECT_GE (inkHeight (0), 6) << "plus";
        EXPECT_LE (inkHeight (1), 3) << "minus";
        EXPECT_EQ (textOf (*option), "Mode");
        const auto popup = dynamic_cast<SelectControl*> (find (*ui, "Type"))->createPopupMenu();
        EXPECT_EQ (itemsOf (popup), (std::vector<std::pair<int, juce::String>>{ { 1, "Off" }, { 2, "Flanger" }, { 3, "Phaser" } }));
    }
    // Noise: the pitch lane looks active only for a pitchable sample; none is loaded yet.
    {
        auto* ui = show (NoiseFlexerId);
        EXPECT_EQ (valueOf (*find (*ui, "Type")), "Off");
        auto& definition = state().noise.getBand (Defs::Band::mid)->noiseDefinition;
        definition.set (nullptr);
        const auto dimmed = captionColour (*find (*ui, "Pitch"));
        auto sample = std::make_shared<NoiseFlexerNoiseDefinition>();
        sample->source = NoiseFlexerNoiseDefinition::Samples{};
        definition.set (sample);
        EXPECT_NE (captionColour (*find (*ui, "Pitch")), dimmed);
        auto basic = std::make_shared<NoiseFlexerNoiseDefinition>();
        basic->source = NoiseFlexerNoiseDefinition::Samples{};
        basic->basic = true;
        definition.set (basic);
        EXPECT_EQ (captionColour (*find (*ui, "Pitch")), dimmed);
        // The pitch lane has the knob sliders' kind: its slot looks like the Trim knob's.
        definition.set (sample);
        const auto slotColour = [ui] (const char* caption)
        {
            auto* slot = find (*ui, caption)->findPart (PartKeys::SLOT);
            const auto image = slot->createComponentSnapshot (slot->getLocalBounds());
            return image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2);
        };
        EXPECT_EQ (slotColour ("Pitch"), slotColour ("Trim"));
    }
    // Drive: "Off" at a drive of 0 only while the band is entirely at rest.
    {
        auto* ui = dynamic_cast<DriveFlexerUi*> (show (DriveFlexerId));
        auto& band = *state().drive.getBand (Defs::Band::mid);
        setWave (band.drive.lfo.wave, { { 0, -1.0f, 1 } });
        band.inputGain.set (0.5f);
        band.grip.set (0.0f);
        band.push.set (0.3f);
        band.style.setValueIndex (2, {});
        EXPECT_TRUE (ui->isSectionAtRest());
        EXPECT_EQ (valueOf (*find (*ui, "Drive")), "Off");
        band.style.setValueIndex (6, {});
        EXPECT_FALSE (ui->isSectionAtRest());
        EXPECT_EQ (valueOf (*find (*ui, "Drive")), "0%");

        // A drive lane standing above its bottom shapes the sound with nothing else set: the transfer curves show
        // the drive stage, while the read-out keeps its "Off" at 0 for a band at rest.
        auto* display = dynamic_cast<DriveFlexerUi*> (ui)->getCurveDisplay();
        ASSERT_NE (display, nullptr);
        band.style.setValueIndex (2, {});
        EXPECT_FALSE (display->m_driveActive) << "flat at the bottom";
        setWave (band.drive.lfo.wave, { { 0, 0.16f, 1 } }); // 58 %
        EXPECT_TRUE (display->m_driveActive);
        EXPECT_TRUE (ui->isSectionAtRest());
        EXPECT_EQ (valueOf (*find (*ui, "Drive")), "58%");
        setWave (band.drive.lfo.wave, {});
        EXPECT_TRUE (display->m_driveActive) << "a lane without points counts as raised";
        setWave (band.drive.lfo.wave, { { 0, -1.0f, 1 } });
        EXPECT_FALSE (display->m_driveActive);
    }
    // Pan: the mix slider shows both shares; at Haas Mix 1 no level panning remains (the law looks inactive), at 0
    // no Haas delay (the range looks inactive).
    {
        auto* ui = show (PanFlexerId);
        auto& mix = state().pan.getBand (Defs::Band::mid)->haasMix;
        mix.set (0.5f);
        const auto activeLaw = captionColour (*find (*ui, "Law"));
        const auto activeRange = captionColour (*find (*ui, "Haas Range"));
        mix.set (1.0f);
        EXPECT_EQ (valueOf (*find (*ui, "Pan#2")), "100%");
        EXPECT_NE (captionColour (*find (*ui, "Law")), activeLaw);
        EXPECT_EQ (captionColour (*find (*ui, "Haas Range")), activeRange);
        mix.set (0.0f);
        EXPECT_EQ (valueOf (*find (*ui, "Pan#2")), "0%");
        EXPECT_EQ (captionColour (*find (*ui, "Law")), activeLaw);
        EXPECT_NE (captionColour (*find (*ui, "Haas Range")), activeRange);
        EXPECT_EQ (PanFlexerUi::panShareText (1.0f), "0%");
        EXPECT_EQ (PanFlexerUi::panShareText (0.5f), "100%");
        // The mix slider's track is a gradient led by the handle: the band colour throughout at 0.5, fading to the
        // dim colour at the far end towards either side.
        auto* gradient = dynamic_cast<GradientElement*> (find (*ui, "Pan#2")->findPart (PartKeys::FRONT));
        ASSERT_NE (gradient, nullptr);
        mix.set (0.2f);
        find (*ui, "Pan#2")->createComponentSnapshot (find (*ui, "Pan#2")->getLocalBounds());
        EXPECT_TRUE (gradient->hasFill()) << "drawn with the gradient";
        const juce::Rectangle<float> track (0.0f, 0.0f, 108.0f, 4.0f);
        const auto band = juce::Colours::orange, dim = juce::Colours::grey;
        const auto atCentre = FlexerControlFactory::mixGradient (0.5f, track, band, dim);
        EXPECT_EQ (atCentre.getColourAtPosition (0.0), band);
        EXPECT_EQ (atCentre.getColourAtPosition (1.0), band);
        const auto atLeft = FlexerControlFactory::mixGradient (0.0f, track, band, dim);
        EXPECT_EQ (atLeft.point1.x, 0.0f) << "from the handle";
        EXPECT_EQ (atLeft.getColourAtPosition (0.0), band);
        EXPECT_EQ (atLeft.getColourAtPosition (1.0), dim);
        const auto atRight = FlexerControlFactory::mixGradient (1.0f, track, band, dim);
        EXPECT_EQ (atRight.point2.x, 100.0f) << "to the handle";
        EXPECT_EQ (atRight.getColourAtPosition (0.0), dim);
        EXPECT_EQ (atRight.getColourAtPosition (1.0), band);
        EXPECT_FALSE (atRight.isRadial);
        const auto law = dynamic_cast<SelectControl*> (find (*ui, "Law"))->createPopupMenu();
        EXPECT_EQ (groupsOf (law), (std::vector<std::pair<juce::String, int>>{ { "STEREO BALANCE", 4 }, { "STEREO COMBINED", 1 } }));
        EXPECT_EQ (itemsOf (law).back(), (std::pair<int, juce::String>{ 5, "Combined" }));
    }
    // Reverb and Filter settings read in a musician's units.
    {
        auto* ui = show (ReverbFlexerId);
        auto& band = *state().reverb.getBand (Defs::Band::mid);
        EXPECT_EQ (valueOf (*find (*ui, "Decay")), "100%");
        EXPECT_EQ (valueOf (*find (*ui, "Size")), "100%");
        EXPECT_EQ (valueOf (*find (*ui, "Width")), "100%");
        band.width.set (0.0f);
        EXPECT_EQ (valueOf (*find (*ui, "Width")), "Mono");
        band.stretchFactor.set (1.0f);
        EXPECT_EQ (valueOf (*find (*ui, "Size")), "200%");
        band.delayTime.set (0.25f); // 0.15 s x (2 x 0.25)^2
        EXPECT_EQ (valueOf (*find (*ui, "Pre-Delay")), "37.5ms");
        band.delayTime.set (0.7f);
        EXPECT_EQ (valueOf (*find (*ui, "Pre-Delay")), "1/8");
        auto* filter = show (FilterFlexerId);
        EXPECT_EQ (valueOf (*find (*filter, "Dist")), "18%");
    }
    // Width: "Mono" at 0, twice the percentage above.
    {
        auto* ui = show (WidthFlexerId);
        setWave (section (WidthFlexerId, 0).lfo.wave, { { 0, -1.0f, 1 } });
        EXPECT_EQ (valueOf (*find (*ui, "Width")), "Mono");
        setWave (section (WidthFlexerId, 0).lfo.wave, { { 0, 0.0f, 1 } });
        EXPECT_EQ (valueOf (*find (*ui, "Width")), "100%");
    }
}

TEST_F (ModuleEditorsTest, PitchModeRebuildsTheControlsAndMovesTheSelectionOffTheFormantLane)
{
    auto& mode = state().pitch.mode;
    mode.setValueIndex (1, {});
    auto* ui = show (PitchFlexerId);
    ASSERT_NE (ui, nullptr);
    state().selectedSection.set (SectionId{ PitchFlexerId, 1 });
    ui->updateIfNeeded();
    EXPECT_NE (find (*ui, "Formant\nLink"), nullptr);
    EXPECT_NE (find (*ui, "Density"), nullptr);
    EXPECT_NE (find (*ui, "Formant"), nullptr);

    auto* menu = dynamic_cast<SelectControl*> (find (*ui, "Mode"));
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (itemsOf (menu->createPopupMenu()).size(), 4u);
    EXPECT_EQ (valueOf (*menu), mode.getValueText()) << "the menu names the mode";
    EXPECT_FALSE (valueOf (*menu).isEmpty());
    SelectControl::menuItemChosen (1, menu); // WSOLA
    ui->updateIfNeeded();
    EXPECT_EQ (state().selectedSection.getValue(), (SectionId{ PitchFlexerId, 0 }));
    EXPECT_EQ (find (*ui, "Formant"), nullptr);
    EXPECT_EQ (find (*ui, "Density"), nullptr);
    auto* grain = find (*ui, "Grain Size");
    ASSERT_NE (grain, nullptr);
    EXPECT_EQ (grain->getIndexedParts().size(), 3u) << "Short, Med, Long";

    mode.setValueIndex (3, {});
    ui->updateIfNeeded();
    grain = find (*ui, "Grain Size");
    ASSERT_NE (grain, nullptr);
    EXPECT_TRUE (grain->getIndexedParts().empty()) << "the cyclic grain size is continuous";

    // Whole semitones while every point sits on one, two decimals once one does not.
    auto& pitch = section (PitchFlexerId, 0).lfo.wave;
    setWave (pitch, { { 0, 7.0f / 24.0f, 1 } });
    EXPECT_EQ (valueOf (*find (*ui, "Pitch")), "+7st");
    setWave (pitch, { { 0, 7.0f / 24.0f, 1 }, { 4000, 7.3f / 24.0f, 1 } });
    EXPECT_TRUE (valueOf (*find (*ui, "Pitch")).endsWith ("st"));
    EXPECT_TRUE (valueOf (*find (*ui, "Pitch")).contains ("."));
}

TEST (OscilloscopeLabels, FollowTheDisplayGainAndTheSplitView)
{
    struct Case
    {
        float gainDb;
        float minimumDistance;
        std::vector<juce::String> texts;
        std::vector<float> positions;
    };
    const auto r = 0.70710678f;
    const Case cases[] = {
        { 0.0f, 0.08f, { "0\n[dB]", "-6", "-12", "-18", "-Inf", "-18", "-12", "-6", "0" }, { -1.0f, -0.5f, -0.25f, -0.125f, 0.0f, 0.125f, 0.25f, 0.5f, 1.0f } },
        { 12.0f, 0.08f, { "-12\n[dB]", "-18", "-24", "-30", "-Inf", "-30", "-24", "-18", "-12" }, { -1.0f, -0.5f, -0.25f, -0.125f, 0.0f, 0.125f, 0.25f, 0.5f, 1.0f } },
        { 3.0f, 0.08f, { "-6\n[dB]", "-12", "-18", "-24", "-Inf", "-24", "-18", "-12", "-6" },
          { -r, -r / 2, -r / 4, -r / 8, 0.0f, r / 8, r / 4, r / 2, r } },
        { -9.0f, 0.1f, { "6\n[dB]", "0", "-6", "-Inf", "-6", "0", "6" }, { -r, -r / 2, -r / 4, 0.0f, r / 4, r / 2, r } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.gainDb);
        const auto labels = OscilloscopeFlexerUi::makeLabels (c.gainDb, false, c.minimumDistance);
        EXPECT_EQ (std::vector<juce::String> (labels.texts.begin(), labels.texts.end()), c.texts);
        ASSERT_EQ (labels.positions.size(), c.positions.size());
        for (size_t i = 0; i < c.positions.size(); ++i)
            EXPECT_NEAR (labels.positions[i], c.positions[i], 1.0e-4f);
    }
    // "Split": the labels twice, the unit only on the first.
    const auto split = OscilloscopeFlexerUi::makeLabels (0.0f, true, 0.08f);
    ASSERT_EQ (split.texts.size(), 18);
    EXPECT_EQ (split.texts[9], "0");
    EXPECT_EQ (split.texts[0], "0\n[dB]");
    EXPECT_FLOAT_EQ (split.positions[8], 0.99f);
    EXPECT_FLOAT_EQ (split.positions[9], -0.98f);
}

TEST_F (ModuleEditorsTest, OscilloscopeEditorStaysInTheScopeViewAndUnfreezes)
{
    auto& scope = state().oscilloscope;
    scope.frozen.set (true);
    auto* ui = show (OscilloscopeFlexerId);
    ASSERT_NE (ui, nullptr);
    EXPECT_TRUE (ui->isBigWave());
    EXPECT_FALSE (scope.frozen.getValue()) << "opening the editor unfreezes";
    ui->collapseWaveUi();
    EXPECT_TRUE (ui->isBigWave());

    scope.frozen.set (true);
    scope.getBand (Defs::Band::high)->oscilloscope.lfo.speed.set (0.3f);
    EXPECT_FALSE (scope.frozen.getValue()) << "a change of the sweep's timing unfreezes";
    scope.frozen.set (true);
    scope.split.lowFrequencyParameter.set (0.2f);
    EXPECT_FALSE (scope.frozen.getValue()) << "moving a crossover unfreezes";

    // The row of the wave panel: display gain, the four views, "Show SC" and "Freeze".
    auto* wave = ui->getWaveUi();
    ASSERT_NE (wave, nullptr);
    juce::StringArray texts;
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
    {
        if (auto* control = dynamic_cast<CompositeControl*> (&c))
            if (auto* label = dynamic_cast<LabelElement*> (control->findPart (PartKeys::FRONT)))
                texts.add (label->getCurrentText());
        texts.add (textOf (c));
        for (auto* child : c.getChildren())
            walk (*child);
    };
    walk (*wave);
    for (const auto* text : { "Left", "Both", "Split", "Right", "Show SC", "Freeze" })
        EXPECT_TRUE (texts.contains (text)) << text;

    // The value labels follow the display gain.
    scope.gain.set (0.5f);
    ASSERT_NE (wave->getYLabels(), nullptr);
}

TEST_F (ModuleEditorsTest, TimeAxisAndReadOutAgreeWithTheProcessing)
{
    // The millisecond ranges delay by up to 2t at the bottom of the wave (5 ms for "5ms"); the axis says so.
    struct Case
    {
        int range;
        juce::StringArray texts;
    };
    for (const auto& c : { Case{ 1, { "0", "-2/4", "-4/4" } }, Case{ 2, { "0", "-4/4", "-8/4" } }, Case{ 3, { "0", "-2 B", "-4 B" } },
                           Case{ 4, { "0", "-4 B", "-8 B" } }, Case{ 5, { "0\n[ms]", "-2.5", "-5" } }, Case{ 6, { "0\n[ms]", "-10", "-20" } },
                           Case{ 7, { "0\n[ms]", "-20", "-40" } } })
        EXPECT_EQ (TimeFlexerUi::valueAxisTexts (c.range, {}, {}), c.texts) << c.range;
    EXPECT_EQ (TimeFlexerUi::valueAxisTexts (0, {}, {}), juce::StringArray ("0"));
    EXPECT_EQ (TimeFlexerUi::millisecondReadout (5, 0.0f), "-5.000ms");
    EXPECT_EQ (TimeFlexerUi::millisecondReadout (5, 1.0f), "0.000ms");
    // The menu names each millisecond range by the delay the bottom of the wave reaches, as the axis and the
    // read-out there say.
    for (const int range : { 5, 6, 7 })
    {
        const auto name = state().time.getBand (Defs::Band::mid)->delayTimeMax.getTextForIndex (range);
        ASSERT_TRUE (name.endsWith ("ms")) << name;
        EXPECT_EQ (TimeFlexerUi::valueAxisTexts (range, {}, {})[2], "-" + name.dropLastCharacters (2)) << name;
        EXPECT_EQ (TimeFlexerUi::millisecondReadout (range, 0.0f), "-" + juce::String (name.getDoubleValue(), 3) + "ms")
            << name;
    }

    // The wave panel shows them, and the notice while the transport is stopped.
    auto* ui = show (TimeFlexerId);
    ASSERT_NE (ui, nullptr);
    state().time.getBand (Defs::Band::mid)->delayTimeMax.setValueIndex (6, {});
    ASSERT_NE (ui->getWaveUi(), nullptr);
    bool noticeShown = false;
    for (auto* child : ui->getWaveUi()->getChildren())
        if (auto* label = dynamic_cast<LabelElement*> (child))
            noticeShown = noticeShown || (label->isVisible() && label->getCurrentText() == texts().kestrelonTimeBypassedWhilePlaybackStopped.value);
    EXPECT_TRUE (noticeShown) << "no host block has played yet";

    // "As LFO Length" takes half and the whole LFO length from the time axis: one bar reads as "1 Bar", four as "4 Bars".
    auto& lfo = state().time.getBand (Defs::Band::mid)->getSection (0)->lfo;
    lfo.timingMode.set (LfoTimingMode::Beat);
    lfo.length.set (Defs::LfoLength (15));
    state().time.getBand (Defs::Band::mid)->delayTimeMax.setValueIndex (0, {});
    ASSERT_NE (ui->getWaveUi()->getYLabels(), nullptr);
    EXPECT_EQ (ui->getWaveUi()->getYLabels()->labels, juce::StringArray ({ "0", "-2/4", "-4/4" }));
    lfo.length.set (Defs::LfoLength (19));
    EXPECT_EQ (ui->getWaveUi()->getYLabels()->labels, juce::StringArray ({ "0", "-2 B", "-4 B" }));
}

TEST_F (ModuleEditorsTest, ShowSidechainSwitchesTheScopesSidechainTrace)
{
    // Volume's "Show Ext.\nSidechain" and the Oscilloscope's "Show SC" show the sidechain layer of their scope.
    auto& volume = state().volume.showSidechain;
    volume.set (false);
    auto* ui = show (VolumeFlexerId);
    ASSERT_NE (ui, nullptr);
    auto* scope = ui->getWaveUi()->getOscilloscope();
    ASSERT_NE (scope, nullptr);
    EXPECT_FALSE (scope->getLayer (2).m_visible);
    act (*find (*ui, "Show Ext.\nSidechain"), Gesture::click);
    EXPECT_TRUE (volume.getValue());
    EXPECT_TRUE (scope->getLayer (2).m_visible);

    auto& oscilloscope = state().oscilloscope;
    oscilloscope.showSidechain.set (true);
    ui = show (OscilloscopeFlexerId);
    scope = ui->getWaveUi()->getOscilloscope();
    ASSERT_NE (scope, nullptr);
    EXPECT_TRUE (scope->getLayer (2).m_visible);
    EXPECT_FALSE (scope->getLayer (0).m_visible) << "no band input";
    oscilloscope.showSidechain.set (false);
    EXPECT_FALSE (scope->getLayer (2).m_visible);
    oscilloscope.viewMode.setValueIndex (1, {});
    EXPECT_EQ (scope->getViewMode(), 1);
    oscilloscope.viewMode.setValueIndex (3, {});
    EXPECT_EQ (scope->getViewMode(), 0);
    oscilloscope.gain.set (0.5f);
    EXPECT_FLOAT_EQ (scope->m_gain, 4.0f) << "+12 dB";
}

TEST_F (ModuleEditorsTest, ResonanceLaneMarksWhereAWarmFilterRingsByItself)
{
    auto& band = *state().filter.getBand (Defs::Band::mid);
    band.typeWithoutBypass.setValueIndex (4, {}); // "Warm LP 24dB"
    band.safeResonance.set (false);
    auto* ui = show (FilterFlexerId);
    ASSERT_NE (ui, nullptr);
    auto strip = [ui] { return ui->getWaveUi()->getWaveControl()->findChildWithID ("selfOscillationStrip"); };
    EXPECT_EQ (strip(), nullptr) << "not on the Cutoff lane";

    state().selectedSection.set (SectionId{ FilterFlexerId, 1 });
    ui->updateIfNeeded();
    ASSERT_NE (strip(), nullptr);
    EXPECT_TRUE (strip()->isVisible());
    const auto area = ui->getWaveUi()->getWaveControl()->getHeight() - FlexerWaveUi::insetTop - FlexerWaveUi::insetBottom;
    EXPECT_EQ (strip()->getHeight(), (int) (0.05f * (float) area));
    band.safeResonance.set (true);
    EXPECT_FALSE (strip()->isVisible());
    band.safeResonance.set (false);
    band.typeWithoutBypass.setValueIndex (17, {}); // "Warm Notch 24dB" does not ring by itself
    EXPECT_FALSE (strip()->isVisible());
}

TEST_F (ModuleEditorsTest, PitchWavePanelKeepsASnapSettingOfItsOwn)
{
    auto& global = state().waveSettings.isSnapped;
    auto& own = state().pitch.waveIsSnapped;
    global.set (true);
    own.set (true);
    show (PitchFlexerId);
    EXPECT_TRUE (global.getValue());
    global.set (false); // the user turns snapping off while the Pitch wave is shown
    show (VolumeFlexerId);
    EXPECT_TRUE (global.getValue()) << "leaving the Pitch module restores the global setting";
    EXPECT_FALSE (own.getValue());
    show (PitchFlexerId);
    EXPECT_FALSE (global.getValue()) << "coming back restores the Pitch module's own";
}

TEST_F (ModuleEditorsTest, DelayLabelNamesTheCentreTime)
{
    EXPECT_EQ (DelayFlexerUi::centreTimeLabel (6), "1/8");
    EXPECT_EQ (DelayFlexerUi::centreTimeLabel (20), "");
    auto* ui = openHidden (DelayFlexerId);
    ASSERT_NE (ui, nullptr);
    auto& centre = state().delay.getBand (Defs::Band::mid)->delayTimeCenter;
    centre.setValueIndex (6, {});
    EXPECT_EQ (centre.getValueText(), "2/16");
    bool found = false;
    for (auto* child : ui->getWaveUi()->getChildren())
        if (auto* label = dynamic_cast<LabelElement*> (child))
            found = found || label->getCurrentText() == "1/8";
    EXPECT_TRUE (found);
}

TEST_F (ModuleEditorsTest, VectorScopeFadesItsHitsAsItPaints)
{
    auto* ui = dynamic_cast<WidthFlexerUi*> (show (WidthFlexerId));
    ASSERT_NE (ui, nullptr);
    auto* scope = ui->getVectorScope();
    ASSERT_NE (scope, nullptr);
    auto* grid = reinterpret_cast<float*> (contextFor (WidthFlexerId).vectorScope);
    ASSERT_NE (grid, nullptr);
    grid[50 * VectorScopeView::columns + 100] = 1.0f;
    juce::Image image (juce::Image::ARGB, scope->getWidth(), scope->getHeight(), true);
    {
        juce::Graphics g (image);
        scope->paint (g);
    }
    EXPECT_FLOAT_EQ (grid[50 * VectorScopeView::columns + 100], 0.8f);
    EXPECT_EQ (scope->getImage().getPixelAt (100, 50).getAlpha(), 255);
    grid[50 * VectorScopeView::columns + 100] = 0.0f;
}

TEST_F (ModuleEditorsTest, ReverbVolumeLaneShowsItsZeroBreakpointsOnlyWhileTailsAreCleared)
{
    auto& clear = state().reverb.getBand (Defs::Band::mid)->clearTailAtZeroOutput;
    clear.set (false);
    auto* ui = show (ReverbFlexerId);
    ASSERT_NE (ui, nullptr);
    state().selectedSection.set (SectionId{ ReverbFlexerId, 0 });
    ui->updateIfNeeded();
    EXPECT_EQ (ui->getWaveUi()->getZeroBreakpointMarker(), nullptr) << "the Send lane does not fold";

    state().selectedSection.set (SectionId{ ReverbFlexerId, 1 });
    ui->updateIfNeeded();
    auto* marker = ui->getWaveUi()->getZeroBreakpointMarker();
    ASSERT_NE (marker, nullptr);
    EXPECT_FALSE (marker->isVisible()) << "hidden from the start while the tails ring on";

    // The user presses "Clear Tails" in the controls row: the strip follows at once, both ways.
    auto* button = find (*ui, "Clear Tails");
    ASSERT_NE (button, nullptr);
    act (*button, Gesture::click);
    ASSERT_TRUE (clear.getValue());
    EXPECT_TRUE (marker->isVisible());
    clear.set (false);
    EXPECT_FALSE (marker->isVisible());
}

TEST_F (ModuleEditorsTest, LevelPanelsDrawTenGridDivisionsUnderTheirDecibelLabels)
{
    for (const auto id : { DynamicsFlexerId, LimiterFlexerId })
    {
        SCOPED_TRACE (getFlexerConfig (id).name);
        auto* ui = open (id);
        ASSERT_NE (ui, nullptr);
        auto* panel = ui->getWaveUi();
        ASSERT_NE (panel, nullptr);
        ASSERT_NE (panel->getWaveControl(), nullptr);
        auto& grid = panel->getWaveControl()->getGridComponent();
        ASSERT_GT (grid.getHeight(), 100);

        // The grid as the editor draws it: only the eleven value lines, evenly spaced, no time lines.
        juce::Image image (juce::Image::ARGB, grid.getWidth(), grid.getHeight(), true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            grid.paintEntireComponent (g, true);
        }
        const auto column = grid.getWidth() / 2 + 3;
        std::vector<int> rows;
        for (int y = 0; y < grid.getHeight(); ++y)
            if (image.getPixelAt (column, y).getAlpha() > 0)
                rows.push_back (y);
        ASSERT_EQ (rows.size(), 11u);
        const auto step = (float) (grid.getHeight() - 1) / 10.0f;
        for (int k = 0; k < 11; ++k)
            EXPECT_EQ (rows[(size_t) k], (int) ((float) k * step)) << "line " << k;
        int inkedInARow = 0;
        for (int x = 0; x < grid.getWidth(); ++x)
            inkedInARow += image.getPixelAt (x, rows[4] + (int) (step / 2.0f)).getAlpha() > 0 ? 1 : 0;
        EXPECT_EQ (inkedInARow, 0) << "no time divisions";

        // Each decibel label is centred on its line.
        auto* labels = panel->getYLabels();
        ASSERT_NE (labels, nullptr);
        ASSERT_EQ (labels->labels.size(), 11);
        const auto boxes = labels->layOutLabels();
        for (int i = 0; i < labels->labels.size(); ++i)
        {
            const auto first = labels->labels[i].upToFirstOccurrenceOf ("\n", false, false);
            const auto box =
                std::find_if (boxes.begin(), boxes.end(), [&first] (const auto& b) { return b.second == first; });
            ASSERT_NE (box, boxes.end()) << first;
            const auto centre = grid.getLocalPoint (labels, box->first.getCentre()).y;
            EXPECT_NEAR (centre, rows[(size_t) i], 1) << labels->labels[i];
        }

        // The time axis: the same two bars whatever the lane's timing.
        EXPECT_EQ (panel->getXLabels()->getLabels(),
                   juce::StringArray ({ "0", "1/4", "2/4", "3/4", "1 Bar", "5/4", "6/4", "7/4", "2 Bars" }));
    }
}

TEST_F (ModuleEditorsTest, DynamicsPanelShowsTheScopeBesideTheFollowerKeptExpanded)
{
    auto& follower = *state().dynamics.getBand (Defs::Band::mid)->dynamics.getEnvelopeFollowerState();
    follower.expanded.set (false);
    follower.active.set (true);
    auto* ui = show (DynamicsFlexerId);
    ASSERT_NE (ui, nullptr);
    auto* panel = dynamic_cast<EnvelopeFollowerFlexerWaveUi*> (ui->getWaveUi());
    ASSERT_NE (panel, nullptr);
    ASSERT_NE (panel->getControls(), nullptr);

    // The scope replaces the drawn wave: nothing to draw on, no wave buttons, LFO strip or zoom.
    auto* wave = panel->getWaveControl();
    ASSERT_NE (wave, nullptr);
    EXPECT_FALSE (wave->getCurve().isVisible());
    EXPECT_FALSE (wave->isEnabled());
    const auto takesClicks = [] (juce::Component& c)
    {
        bool self = false, children = false;
        c.getInterceptsMouseClicks (self, children);
        return self || children;
    };
    EXPECT_FALSE (takesClicks (*wave));
    EXPECT_EQ (panel->getWaveButtons(), nullptr);
    EXPECT_EQ (panel->getLfoPanel(), nullptr);
    ASSERT_NE (panel->getZoomButton(), nullptr);
    EXPECT_FALSE (panel->getZoomButton()->isVisible());
    ASSERT_NE (panel->getOscilloscope(), nullptr);
    const auto* dynamicsMode = panel->getOscilloscope()->getStyle().get (OscilloscopeViewAttributes::get().DYNAMICS_MODE);
    ASSERT_NE (dynamicsMode, nullptr);
    EXPECT_TRUE (*dynamicsMode);

    // The scope reaches down over the strip the LFO panel would take, up to the follower's controls.
    const auto area = panel->getWaveArea()->getBounds();
    EXPECT_EQ (area.getX(), 30);
    EXPECT_EQ (area.getBottom(), panel->getHeight() - 6);
    EXPECT_EQ (wave->getBounds(), panel->getWaveArea()->getLocalBounds());
    EXPECT_EQ (area.getRight(), panel->getControls()->getX());

    // Expanded whatever the follower's own setting says, also after the follower is switched off and on.
    const auto expandedEverywhere = [&]
    {
        auto* controls = panel->getControls();
        return controls != nullptr && controls->getWidth() == EnvelopeFollowerKestrelonControls::expandedWidth
            && ! takesClicks (*controls->getExpandButton()) && panel->getAdapter() != nullptr
            && panel->getAdapter()->keepHighlight;
    };
    EXPECT_TRUE (expandedEverywhere());
    follower.expanded.set (true);
    follower.expanded.set (false);
    EXPECT_TRUE (expandedEverywhere());
    follower.active.set (false);
    follower.active.set (true);
    EXPECT_TRUE (expandedEverywhere());
    EXPECT_EQ (panel->getWaveArea()->getRight(), panel->getControls()->getX());
}

TEST_F (ModuleEditorsTest, PitchPanelsSnapAndLabelInSemitones)
{
    struct Case
    {
        float v;
        const char* text;
    };
    for (const auto& c : { Case{ 1.0f, "24" }, Case{ 0.75f, "12" }, Case{ 0.5f, "0" }, Case{ 0.5104f, "0.5" },
                           Case{ 0.4999f, "0" }, Case{ 0.25f, "-12" }, Case{ 0.0f, "-24" } })
        EXPECT_EQ (PitchFlexerUi::semitoneLabel (c.v), c.text) << c.v;

    state().waveSettings.showNoteGrid.set (false);
    state().pitch.mode.setValueIndex (1, {}); // a PSOLA mode: both the pitch and the formant lane
    auto* ui = show (PitchFlexerId);
    ASSERT_NE (ui, nullptr);
    for (const int lane : { 0, 1 })
    {
        state().selectedSection.set (SectionId{ PitchFlexerId, lane });
        ui->updateIfNeeded();
        auto* wave = ui->getWaveUi()->getWaveControl();
        ASSERT_NE (wave, nullptr);
        auto& grid = wave->getGrid();
        EXPECT_EQ (std::make_tuple (grid.m1, grid.m2, grid.m3), std::make_tuple (1, 4, 12)) << lane;
        // A drawn point lands on a whole semitone (y spans -1..1, 24 semitones each way).
        EXPECT_FLOAT_EQ (grid.snapY (7.4f / 24.0f), 7.0f / 24.0f) << lane;
        EXPECT_FLOAT_EQ (grid.snapY (-11.6f / 24.0f), -12.0f / 24.0f) << lane;
        EXPECT_EQ (ui->getWaveUi()->getYLabels()->labels, juce::StringArray ({ "24", "12", "0", "-12", "-24" })) << lane;
    }

    // Other modules keep the plain value grid.
    auto* volume = show (VolumeFlexerId);
    ASSERT_NE (volume, nullptr);
    auto& plain = volume->getWaveUi()->getWaveControl()->getGrid();
    EXPECT_EQ (std::make_tuple (plain.m1, plain.m2, plain.m3), std::make_tuple (1, 4, 4));
}

TEST_F (ModuleEditorsTest, DraggedPitchAndFormantPointsLandOnWholeSemitonesThatTheSoundFollows)
{
    // The point of a flat lane is dragged up to a pixel 12.3 semitones above the centre: it lands on +12. Through
    // the vocal PSOLA engine a 220 Hz sine then sounds an octave up (pitch lane, formant linked), or keeps its pitch
    // while its timbre changes (formant lane, unlinked).
    struct Case
    {
        int lane;
        bool link;
        double peakHertz;
    };
    state().waveSettings.showNoteGrid.set (false);
    state().pitch.waveIsSnapped.set (true);
    const auto render = [this]
    {
        // After a reset the processor restarts its modules over the next chunks, as many per chunk as its time
        // budget allows, and drops their input meanwhile: how many chunks that takes depends on the machine's load.
        // As a host does, the sound starts once the restart is done and after a stretch of silence, so the engine
        // meets the sine at its first sample whatever the load.
        instance.processor->reset();
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int block = 0; block < 64 && (block == 0 || instance.processor->isRestartingModules()); ++block)
        {
            buffer.clear();
            instance.processor->processBlock (buffer, midi);
        }
        EXPECT_FALSE (instance.processor->isRestartingModules());
        for (int block = 0; block < 16; ++block)
        {
            buffer.clear();
            instance.processor->processBlock (buffer, midi);
        }
        std::vector<float> output;
        for (int block = 0, t = 0; block < 200; ++block)
        {
            for (int i = 0; i < 512; ++i, ++t)
            {
                const auto x = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * t / 48000.0);
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            instance.processor->processBlock (buffer, midi);
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
        }
        return output;
    };
    for (const auto& c : { Case{ 0, true, 440.0 }, Case{ 1, false, 220.0 } })
    {
        SCOPED_TRACE (c.lane);
        for (auto* tree : { &state(), &instance.audio() })
        {
            tree->pitch.mode.setValueIndex (1, {});
            // The mid band over the whole spectrum.
            tree->pitch.split.lowFrequencyParameter.set (0.0f);
            tree->pitch.split.highFrequencyParameter.set (1.0f);
            for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
            {
                tree->pitch.getBand (band)->linkFormant.set (c.link);
                tree->pitch.getBand (band)->mix.set (1.0f);
            }
        }
        auto* ui = show (PitchFlexerId);
        ASSERT_NE (ui, nullptr);
        for (int lane : { 0, 1 })
            editWave (section (PitchFlexerId, lane).lfo.wave, { { 0, 0.0f, WavePoint::hard } });
        state().selectedSection.set (SectionId{ PitchFlexerId, c.lane });
        ui->updateIfNeeded();
        const auto before = render();
        auto* wave = ui->getWaveUi()->getWaveControl();
        ASSERT_NE (wave, nullptr);
        ASSERT_TRUE (state().waveSettings.isSnapped.getValue()) << "the Pitch panel's own snap setting";
        auto& geometry = wave->getGeometry();
        const auto& lane = section (PitchFlexerId, c.lane).lfo.wave;
        ASSERT_EQ (lane.getPointValues().size(), 1u);
        const auto start = geometry.toPixel (lane.getPointValues()[0]);
        const auto target = geometry.toPixel (0.0f, 12.3f / 24.0f).withX (start.x);
        ASSERT_GT (std::abs (24.0f * geometry.pixelToY ((float) target.y) - 12.0f), 0.1f)
            << "the pixel itself lies off the semitone";

        MouseDriver mouse (*wave);
        mouse.move (start);
        mouse.press (start);
        for (int y = start.y - 4; y > target.y; y -= 4)
            mouse.drag ({ start.x, y });
        mouse.drag (target);
        mouse.release (target, juce::ModifierKeys::leftButtonModifier);

        const auto points = lane.getPointValues();
        ASSERT_EQ (points.size(), 1u);
        EXPECT_FLOAT_EQ (24.0f * points[0].y, 12.0f) << "on a whole semitone";

        // The pitch of the output: it repeats once per period of the expected pitch and not at half that period,
        // and its strongest partial is a harmonic of that pitch. Which harmonic is strongest is timbre: with the
        // formant moved, a sine's grains weigh its harmonics by where they fall in its cycle.
        const auto after = render();
        const auto peak = spectrumPeakFrequency (after, 48000.0);
        const auto harmonic = std::max (1.0, std::round (peak / c.peakHertz));
        EXPECT_NEAR (centsBetween (peak, harmonic * c.peakHertz), 0.0, 5.0) << "peak at " << peak << " Hz";
        const auto correlation = [&after] (double hertz)
        {
            // Over the second half, against the output one period of `hertz` later (read between samples).
            const auto lag = 48000.0 / hertz;
            const auto whole = (size_t) lag;
            const auto fraction = (float) (lag - (double) whole);
            double product = 0.0, energy = 0.0;
            for (size_t i = after.size() / 2; i + whole + 1 < after.size(); ++i)
            {
                const auto later = after[i + whole] + fraction * (after[i + whole + 1] - after[i + whole]);
                product += (double) after[i] * later;
                energy += (double) after[i] * after[i];
            }
            return product / std::max (energy, 1.0e-30);
        };
        EXPECT_GT (correlation (c.peakHertz), 0.9) << "repeats every period of " << c.peakHertz << " Hz";
        EXPECT_LT (correlation (2.0 * c.peakHertz), 0.5) << "but not twice as often";

        // How far the output moved from the one before the drag.
        double difference = 0.0, reference = 0.0;
        for (size_t i = after.size() / 2; i < after.size(); ++i)
        {
            difference += (double) (after[i] - before[i]) * (after[i] - before[i]);
            reference += (double) before[i] * before[i];
        }
        EXPECT_GT (10.0 * std::log10 (difference / reference), -20.0) << "the sound changed";
    }
}

TEST_F (ModuleEditorsTest, OscilloscopeDrawsItsOwnGridUnderItsLabelsAndFramesItsAreas)
{
    auto& scope = state().oscilloscope;
    scope.gain.set (0.25f); // 0 dB
    scope.viewMode.setValueIndex (1, {}); // "Both"
    auto* ui = show (OscilloscopeFlexerId);
    ASSERT_NE (ui, nullptr);
    auto* panel = ui->getWaveUi();
    ASSERT_NE (panel->getOscilloscope(), nullptr);
    auto& grid = panel->getWaveControl()->getGridComponent();
    const auto H = (float) panel->getOscilloscope()->getHeight();
    const auto rows = grid.getHeight() - grid.margins.getTop() - grid.margins.getBottom() - 1;
    const auto left = grid.margins.getLeft();
    const auto inner = grid.getWidth() - grid.margins.getLeft() - grid.margins.getRight();
    ASSERT_GT (H, 100.0f);
    ASSERT_GT (inner, 100);

    const auto paint = [&grid]
    {
        juce::Image image (juce::Image::ARGB, grid.getWidth(), grid.getHeight(), true);
        juce::Graphics g (image);
        grid.paintEntireComponent (g, false);
        return image;
    };
    // Between two vertical lines (every sixteenth), so only horizontal lines show there.
    const auto between = left + inner / 32;
    const auto rowAt = [&] (float mapped) { return grid.margins.getTop() + (int) (mapped * (float) rows); };

    // One display area: a line under each label, at 0.5 + q (H/2 - 1) / H, and nothing between them.
    auto image = paint();
    const auto scale = (0.5f * H - 1.0f) / H;
    for (const auto q : { -1.0f, -0.5f, -0.25f, -0.125f, 0.0f, 0.125f, 0.25f, 0.5f, 1.0f })
        EXPECT_GT (image.getPixelAt (between, rowAt (0.5f + q * scale)).getAlpha(), 0) << q;
    for (const auto q : { -0.75f, -0.375f, 0.375f, 0.75f })
        EXPECT_EQ (image.getPixelAt (between, rowAt (0.5f + q * scale)).getAlpha(), 0) << q;
    EXPECT_GT (image.getPixelAt (left, (int) (0.5f * H)).getAlpha(), 0) << "a vertical line through the middle";

    // "Split": two areas, each framed; the gap between them stays clear of the vertical lines.
    scope.viewMode.setValueIndex (2, {});
    image = paint();
    const auto b = 0.25f * H - 2.0f;
    const auto upper = b / H, lower = (H - b - 1.0f) / H, half = b / H;
    for (const auto frame : { upper - half, upper + half, lower - half, lower + half })
        EXPECT_GT (image.getPixelAt (between, rowAt (frame)).getAlpha(), 0) << frame;
    EXPECT_EQ (image.getPixelAt (left, (int) (0.5f * H)).getAlpha(), 0) << "no vertical line between the areas";
    EXPECT_GT (image.getPixelAt (left, (int) (upper * H)).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (between, rowAt (lower)).getAlpha(), 0) << "the lower area's -Inf line";

    // The labels sit on the grid's lines; in the split view the meeting pair is moved apart, the lines are not.
    const auto labels = OscilloscopeFlexerUi::makeLabels (0.0f, true, 0.08f);
    ASSERT_EQ (labels.lines.size(), labels.positions.size());
    EXPECT_FLOAT_EQ (labels.lines[8], 1.0f);
    EXPECT_FLOAT_EQ (labels.lines[9], -1.0f);
    EXPECT_FLOAT_EQ (labels.positions[8], 0.99f);
}

namespace
{
/** The signals the sound table feeds: two sines (220 Hz and 5.3 kHz, the right channel at 0.6 of the left), the
    same cut off after 20 blocks so that what follows is the module's tail (a second in all), or the same on both
    channels. */
enum class Signal
{
    tones,
    burst,
    monoTones
};

/** What the sound table measures, in decibels, over the second half of the run (the tail for a burst). */
enum class Figure
{
    level,      // the output's level
    sideToMid,  // the level of L - R against L + R
    balance,    // the right channel's level against the left's
    brightness, // the level of the sample-to-sample difference against the signal: high against low frequencies
    change      // the level of the difference from the output before the control moved, against that output
};

constexpr int soundBlocks = 32;
constexpr int burstBlocks = 20;
/** A burst runs longer: its figure reads 0.2 to 0.8 s after the signal stops. */
constexpr int burstRunBlocks = 96;

int blocksOf (Signal signal)
{
    return signal == Signal::burst ? burstRunBlocks : soundBlocks;
}

double decibels (double ratio)
{
    return 20.0 * std::log10 (std::max (ratio, 1.0e-12));
}

/** The region of a run that a figure reads. */
std::pair<int, int> regionOf (Signal signal)
{
    if (signal == Signal::burst)
        return { (burstBlocks + 20) * 512, burstRunBlocks * 512 };
    return { soundBlocks / 2 * 512, soundBlocks * 512 };
}

double figureOf (Figure figure, Signal signal, const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& reference)
{
    const auto [from, to] = regionOf (signal);
    double l = 0.0, r = 0.0, side = 0.0, mid = 0.0, diff = 0.0, delta = 0.0, ref = 0.0;
    for (int i = from; i < to; ++i)
    {
        const double a = out.getSample (0, i), b = out.getSample (1, i);
        l += a * a;
        r += b * b;
        side += (a - b) * (a - b);
        mid += (a + b) * (a + b);
        if (i > from)
            for (int c = 0; c < 2; ++c)
            {
                const double d = (double) out.getSample (c, i) - out.getSample (c, i - 1);
                diff += d * d;
            }
        for (int c = 0; c < 2; ++c)
        {
            const double e = (double) out.getSample (c, i) - reference.getSample (c, i);
            delta += e * e;
            ref += (double) reference.getSample (c, i) * reference.getSample (c, i);
        }
    }
    const auto n = (double) std::max (1, to - from);
    switch (figure)
    {
        case Figure::level: return decibels (std::sqrt ((l + r) / (2.0 * n)));
        case Figure::sideToMid: return decibels (std::sqrt (side / std::max (mid, 1.0e-24)));
        case Figure::balance: return decibels (std::sqrt (r / std::max (l, 1.0e-24)));
        case Figure::brightness: return decibels (std::sqrt (diff / std::max (l + r, 1.0e-24)));
        case Figure::change: return decibels (std::sqrt (delta / std::max (ref, 1.0e-24)));
    }
    return 0.0;
}

/** One row of the sound table: a module's control, moved through the editor (`steps` wheel steps, up when
    positive; a click; a menu choice) or, where noted, through its state; the signal; the figure; and what the
    figure must do: equal `expected (v)` (v the control's value afterwards) within `tolerance`, or move by at least
    `least` in the direction of its sign (for `change`: reach `least` dB). */
struct SoundCase
{
    FlexerId id;
    const char* control;
    Gesture gesture;
    int steps;
    Signal signal;
    Figure figure;
    double least;
    std::function<void (PluginState&)> prepare = {};
    std::function<ValueAdapter*(PluginState&)> value = {};
    std::function<double (float)> expected = {};
    double tolerance = 0.05;
    /** The figure may move either way, by at least `least`. */
    bool eitherWay = false;
    /** Moves the control's state instead (a control outside the controls row). */
    std::function<void (PluginState&)> viaState = {};
    /** The Noise module's noise (white noise when null). */
    NoiseDefinitionPtr noise = {};
};

/** A pitchable sampled noise: 100 periods of a sine over 4,800 samples at 48 kHz (a seamless 1 kHz loop). */
NoiseDefinitionPtr sampledSineNoise()
{
    auto definition = std::make_shared<NoiseFlexerNoiseDefinition>();
    NoiseFlexerNoiseDefinition::Samples samples;
    samples.sampleRate = 48000.0;
    samples.gain = 1.0f;
    NoiseFlexerNoiseDefinition::Channel channel;
    channel.samples.allocate (4800);
    channel.length = 4800;
    for (int i = 0; i < 4800; ++i)
        channel.samples.data()[i] =
            (std::int16_t) std::lround (16000.0 * std::sin (juce::MathConstants<double>::twoPi * 100.0 * i / 4800.0));
    samples.channels.push_back (std::move (channel));
    definition->source = std::move (samples);
    definition->basic = false;
    return definition;
}

/** The mid band's state of a module. */
template <typename Module>
auto& mid (Module& module)
{
    return *module.getBand (Defs::Band::mid);
}

/** The signal through the processor from a reset, every output sample kept. */
juce::AudioBuffer<float> renderOutput (juce::AudioProcessor& processor, Signal signal)
{
    processor.reset();
    juce::AudioBuffer<float> out (2, blocksOf (signal) * 512), buffer (2, 512);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocksOf (signal); ++b)
    {
        for (int i = 0; i < 512; ++i)
        {
            const auto t = (double) (b * 512 + i) / 48000.0;
            const auto on = signal != Signal::burst || b < burstBlocks;
            const auto v = on ? (float) (0.3 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t)
                                         + 0.2 * std::sin (juce::MathConstants<double>::twoPi * 5300.0 * t))
                              : 0.0f;
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, signal == Signal::monoTones ? v : 0.6f * v);
        }
        processor.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, b * 512, buffer, c, 0, 512);
    }
    return out;
}

/** The Pitch module in its vocal PSOLA mode, the formant linked or not, the pitch lane flat at y. */
void psola (PluginState& s, bool link, float pitchY)
{
    s.pitch.mode.setValueIndex (1, {});
    mid (s.pitch).linkFormant.set (link);
    editWave (mid (s.pitch).pitch.lfo.wave, { { 0, pitchY, 1 } });
}

/** Wheel steps on a slider through the mouse, up when positive. */
void wheel (CompositeControl& control, int steps)
{
    auto* movable = dynamic_cast<MoveControl*> (&control);
    ASSERT_NE (movable, nullptr);
    MouseDriver mouse (control);
    mouse.listeners.push_back (&movable->getMouseListener());
    for (int i = 0; i < std::abs (steps); ++i)
        mouse.wheel (steps > 0 ? 0.5f : -0.5f);
}
} // namespace

TEST_F (ModuleEditorsTest, EveryControlThatShapesTheSoundMovesItsFigure)
{
    using G = Gesture;
    using F = Figure;
    using S = Signal;
    const auto flat = [] (WaveStateModel& wave, float y) { editWave (wave, { { 0, y, 1 } }); };
    const SoundCase cases[] = {
        // Volume: the lane is the band's gain, the trim (2v - 1) x 24 dB.
        { VolumeFlexerId, "Volume", G::lane, 12, S::tones, F::level, 1.0 },
        { VolumeFlexerId, "Trim", G::wheel, 6, S::tones, F::level, 0.0, {}, [] (PluginState& s) -> ValueAdapter* { return &mid (s.volume).gain; },
          [] (float v) { return (2.0 * v - 1.0) * 24.0; } },
        // Width: the lane widens (the signal's sides differ), the gain is (2v - 1) x 12 dB.
        { WidthFlexerId, "Width", G::lane, 12, S::tones, F::sideToMid, 1.0 },
        { WidthFlexerId, "Gain", G::wheel, 6, S::tones, F::level, 0.0, {}, [] (PluginState& s) -> ValueAdapter* { return &mid (s.width).gain; },
          [] (float v) { return (2.0 * v - 1.0) * 12.0; } },
        // Pan: the lane moves the image to a side; the law and the Haas effect reshape it.
        { PanFlexerId, "Pan", G::lane, 6, S::monoTones, F::balance, 1.0, {}, {}, {}, 0.0, true },
        { PanFlexerId, "Law", G::choose, 1, S::monoTones, F::change, -40.0, [=] (PluginState& s) { flat (mid (s.pan).pan.lfo.wave, 0.5f); } },
        { PanFlexerId, "Pan#2", G::wheel, 6, S::monoTones, F::change, -40.0, [=] (PluginState& s) { flat (mid (s.pan).pan.lfo.wave, 0.5f); } },
        { PanFlexerId, "Haas Range", G::wheel, 6, S::monoTones, F::change, -40.0,
          [=] (PluginState& s)
          {
              flat (mid (s.pan).pan.lfo.wave, 0.5f);
              mid (s.pan).haasMix.set (1.0f);
          } },
        // Crush: fewer bits and a lower rate change the wave; push, dither and jitter change the reduced signal;
        // the pre-filter and the treble change its brightness.
        { CrushFlexerId, "Bits", G::lane, -6, S::tones, F::change, -40.0 },
        { CrushFlexerId, "Push", G::wheel, 6, S::tones, F::change, -40.0, [=] (PluginState& s) { flat (mid (s.crush).bits.lfo.wave, -0.6f); } },
        { CrushFlexerId, "Dither", G::click, 1, S::tones, F::change, -40.0, [=] (PluginState& s) { flat (mid (s.crush).bits.lfo.wave, -0.6f); } },
        { CrushFlexerId, "Resample", G::lane, -6, S::tones, F::change, -40.0 },
        { CrushFlexerId, "Jitter", G::wheel, 6, S::tones, F::change, -40.0, [=] (PluginState& s) { flat (mid (s.crush).decimate.lfo.wave, -0.5f); } },
        { CrushFlexerId, "Pre\nFilter", G::click, 1, S::tones, F::change, -40.0, [=] (PluginState& s) { flat (mid (s.crush).decimate.lfo.wave, -0.5f); } },
        { CrushFlexerId, "Treble", G::wheel, 6, S::tones, F::change, -40.0, [=] (PluginState& s) { flat (mid (s.crush).decimate.lfo.wave, -0.5f); } },
        // Noise: the volume lane and the trim add noise; mono noise has no sides; "Noise Only" drops the signal.
        // The pitch lane plays a pitchable sample faster (generated noise has no pitch to move): a sine sample
        // sounds higher, so brighter.
        { NoiseFlexerId, "Volume", G::lane, 20, S::burst, F::level, 1.0 },
        { NoiseFlexerId, "Pitch", G::lane, 12, S::burst, F::brightness, 1.0, [=] (PluginState& s) { flat (mid (s.noise).volume.lfo.wave, 0.8f); }, {}, {}, 0.05,
          false, {}, sampledSineNoise() },
        { NoiseFlexerId, "Trim", G::wheel, -6, S::burst, F::level, -1.0, [=] (PluginState& s) { flat (mid (s.noise).volume.lfo.wave, 0.8f); } },
        { NoiseFlexerId, "Mono\nNoise", G::click, 1, S::burst, F::sideToMid, 10.0,
          [=] (PluginState& s)
          {
              flat (mid (s.noise).volume.lfo.wave, 0.8f);
              mid (s.noise).isMono.set (true);
          } },
        { NoiseFlexerId, "Noise\nOnly", G::click, 1, S::tones, F::level, -1.0, [=] (PluginState& s) { flat (mid (s.noise).volume.lfo.wave, -0.6f); } },
        // Filter: a lower cut-off of a low-pass takes the upper tone away; resonance, distortion and their switches reshape the wave.
        { FilterFlexerId, "Cutoff", G::lane, -20, S::tones, F::level, -1.0,
          [=] (PluginState& s)
          {
              mid (s.filter).typeWithoutBypass.setValueIndex (2, {});
              flat (mid (s.filter).resonance.lfo.wave, -1.0f);
          } },
        { FilterFlexerId, "Resonance", G::lane, 6, S::tones, F::change, -40.0 },
        { FilterFlexerId, "Dist", G::wheel, 6, S::tones, F::change, -40.0, [] (PluginState& s) { mid (s.filter).typeWithoutBypass.setValueIndex (4, {}); } },
        { FilterFlexerId, "Safe\nRes", G::click, 1, S::tones, F::change, -40.0,
          [=] (PluginState& s)
          {
              mid (s.filter).typeWithoutBypass.setValueIndex (4, {});
              flat (mid (s.filter).resonance.lfo.wave, 1.0f);
          } },
        { FilterFlexerId, "Hard\nDist", G::click, 1, S::tones, F::change, -40.0,
          [=] (PluginState& s)
          {
              mid (s.filter).typeWithoutBypass.setValueIndex (4, {});
              mid (s.filter).drive.set (0.8f);
          } },
        // Liquid: every control of the flanger and phaser changes the combed signal.
        { LiquidFlexerId, "Type", G::choose, 1, S::tones, F::change, -40.0 },
        { LiquidFlexerId, "Mode", G::click, 1, S::tones, F::change, -40.0,
          [=] (PluginState& s)
          {
              mid (s.liquid).typeWithBypass.setValueIndex (2, {});
              flat (mid (s.liquid).feedback.lfo.wave, 0.6f);
          } },
        { LiquidFlexerId, "Stages", G::wheel, 2, S::tones, F::change, -40.0, [] (PluginState& s) { mid (s.liquid).typeWithBypass.setValueIndex (2, {}); } },
        { LiquidFlexerId, "Center", G::lane, 6, S::tones, F::change, -40.0 },
        { LiquidFlexerId, "Stereo", G::wheel, 6, S::monoTones, F::sideToMid, 3.0 },
        { LiquidFlexerId, "Feedback", G::lane, 6, S::tones, F::change, -40.0 },
        // Reverb: the send and volume lanes set the reverb's level, decay and gate its tail, size, width and
        // pre-delay its shape.
        { ReverbFlexerId, "Reverb Send", G::lane, -20, S::burst, F::level, -1.0 },
        { ReverbFlexerId, "Decay", G::wheel, -40, S::burst, F::level, -0.3 },
        { ReverbFlexerId, "Gate", G::click, 1, S::burst, F::change, -40.0, [] (PluginState& s) { mid (s.reverb).decayTime.set (0.05f); } },
        { ReverbFlexerId, "Reverb Volume", G::lane, -20, S::burst, F::level, -1.0 },
        { ReverbFlexerId, "Size", G::wheel, 6, S::burst, F::change, -40.0 },
        { ReverbFlexerId, "Width", G::wheel, -6, S::burst, F::sideToMid, -1.0 },
        { ReverbFlexerId, "Pre-Delay", G::wheel, 6, S::burst, F::change, -40.0 },
        // "Clear Tails" drops the tail where the volume lane touches its bottom with a hard point (here just after
        // the burst), so less of it is heard afterwards.
        { ReverbFlexerId, "Clear Tails", G::click, 1, S::burst, F::level, -1.0,
          [] (PluginState& s)
          {
              mid (s.reverb).clearTailAtZeroOutput.set (false);
              editWave (mid (s.reverb).volume.lfo.wave,
                        { { 0, 1.0f, WavePoint::hard }, { 1800, 1.0f, WavePoint::hard }, { 1900, -1.0f, WavePoint::hard }, { 2000, 1.0f, WavePoint::hard } });
          } },
        // Drive: more drive adds harmonics; grip, push, accent, tone and input reshape the curve's work.
        { DriveFlexerId, "Drive", G::lane, 6, S::tones, F::change, -40.0 },
        { DriveFlexerId, "Grip", G::wheel, 6, S::tones, F::change, -40.0, [=] (PluginState& s) { flat (mid (s.drive).drive.lfo.wave, 0.4f); } },
        { DriveFlexerId, "Push", G::wheel, 6, S::tones, F::change, -40.0,
          [=] (PluginState& s)
          {
              flat (mid (s.drive).drive.lfo.wave, 0.4f);
              mid (s.drive).style.setValueIndex (7, {});
          } },
        { DriveFlexerId, "Accent", G::wheel, 6, S::tones, F::change, -40.0, [=] (PluginState& s) { flat (mid (s.drive).drive.lfo.wave, 0.4f); } },
        { DriveFlexerId, "Tone", G::wheel, -6, S::tones, F::brightness, -0.5, [=] (PluginState& s) { flat (mid (s.drive).drive.lfo.wave, 0.4f); } },
        { DriveFlexerId, "Input", G::wheel, 6, S::tones, F::change, -40.0, [=] (PluginState& s) { flat (mid (s.drive).drive.lfo.wave, 0.4f); } },
        // Time (the transport plays): the range and the lane move the replayed audio; the step mode changes how
        // a jump of the lane sounds.
        { TimeFlexerId, "Time Range", G::choose, 1, S::tones, F::change, -40.0,
          [=] (PluginState& s)
          {
              mid (s.time).delayTimeMax.setValueIndex (7, {}); // "40ms": the menu's first other entry plays 1.5 s late
              flat (mid (s.time).time.lfo.wave, -0.5f);
          } },
        { TimeFlexerId, "Step Mode", G::choose, 1, S::tones, F::change, -40.0,
          [] (PluginState& s)
          {
              mid (s.time).delayTimeMax.setValueIndex (7, {});
              editWave (mid (s.time).time.lfo.wave, { { 0, 1.0f, 3 }, { 2048, 1.0f, 3 }, { 2049, -1.0f, 3 }, { 6144, -1.0f, 3 }, { 6145, 1.0f, 3 } });
              mid (s.time).time.lfo.timingMode.setValueIndex (1, {});
              mid (s.time).time.lfo.speed.set (0.5f);
          } },
        // Pitch: the lane shifts the pitch up (brighter); the grain size and the mode change the shifted sound.
        { PitchFlexerId, "Pitch", G::lane, 6, S::tones, F::change, -40.0 },
        { PitchFlexerId, "Grain Size", G::wheel, 2, S::tones, F::change, -40.0, [=] (PluginState& s) { flat (mid (s.pitch).pitch.lfo.wave, 0.5f); } },
        { PitchFlexerId, "Mode", G::choose, 1, S::tones, F::change, -40.0, [=] (PluginState& s) { flat (mid (s.pitch).pitch.lfo.wave, 0.5f); } },
        // In a PSOLA mode with the formant unlinked, the formant lane and the density shape the shifted sound; the
        // link makes the formant follow the pitch again.
        { PitchFlexerId, "Formant", G::lane, 6, S::tones, F::change, -40.0, [] (PluginState& s) { psola (s, false, 0.0f); } },
        { PitchFlexerId, "Density", G::wheel, -6, S::tones, F::change, -40.0, [] (PluginState& s) { psola (s, false, -0.5f); } },
        { PitchFlexerId, "Formant\nLink", G::click, 1, S::tones, F::change, -40.0,
          [=] (PluginState& s)
          {
              psola (s, false, 0.0f);
              flat (mid (s.pitch).formant.lfo.wave, 0.5f);
          } },
        // Dynamics (the follower's controls beside the wave, moved through their states): with the follower on, a
        // lower threshold and a higher ratio compress the signal, the makeup raises it.
        { DynamicsFlexerId, "Thresh", G::wheel, 0, S::tones, F::level, -1.0, [] (PluginState& s) { mid (s.dynamics).dynamics.envelopeFollower.active.set (true); }, {}, {}, 0.0, false,
          [] (PluginState& s) { mid (s.dynamics).dynamics.envelopeFollower.threshold.set (0.4f); } },
        { DynamicsFlexerId, "Ratio", G::wheel, 0, S::tones, F::level, -1.0,
          [] (PluginState& s)
          {
              auto& follower = mid (s.dynamics).dynamics.envelopeFollower;
              follower.active.set (true);
              follower.threshold.set (0.5f);
              follower.amount.set (0.9f);
          },
          {}, {}, 0.0, false, [] (PluginState& s) { mid (s.dynamics).dynamics.envelopeFollower.amount.set (0.1f); } },
        // The makeup is 48 m - 24 dB.
        { DynamicsFlexerId, "Makeup", G::wheel, 0, S::tones, F::level, 0.0,
          [] (PluginState& s)
          {
              auto& follower = mid (s.dynamics).dynamics.envelopeFollower;
              follower.active.set (true);
              follower.autoMakeup.set (false);
              follower.makeup.set (0.5f);
          },
          [] (PluginState& s) -> ValueAdapter* { return &mid (s.dynamics).dynamics.envelopeFollower.makeup; }, [] (float v) { return 48.0 * v - 24.0; }, 0.05, false,
          [] (PluginState& s) { mid (s.dynamics).dynamics.envelopeFollower.makeup.set (0.8f); } },
        // Every module's band mix: the mix of a module that changes the sound moves it back toward the input.
        { DriveFlexerId, "Mix", G::wheel, -6, S::tones, F::change, -40.0, [=] (PluginState& s) { flat (mid (s.drive).drive.lfo.wave, 0.6f); } },
    };

    TestPlayHead playHead;
    instance.processor->setPlayHead (&playHead);
    state().pitch.mode.setValueIndex (0, {});
    for (const auto& c : cases)
    {
        SCOPED_TRACE (getFlexerConfig (c.id).name + " " + juce::String (c.control).replace ("\n", " "));
        // A fresh chain: every lane of the module flat in the middle, then the row's own set-up.
        auto* ui = show (c.id);
        ASSERT_NE (ui, nullptr);
        for (int s = 0; s < (int) getFlexerConfig (c.id).sections.size(); ++s)
            editWave (section (c.id, s).lfo.wave, { { 0, 0.0f, 1 } });
        if (c.prepare)
            c.prepare (state());
        prepareSources (c.id, c.noise);
        ui->updateIfNeeded();
        const auto before = renderOutput (*instance.processor, c.signal);
        // Held while the new response is awaited, so that the new one cannot take the old one's address.
        const auto response = instance.audio().reverb.getBand (Defs::Band::mid)->impulseResponse.getValue();
        if (c.viaState)
            c.viaState (state());
        else
        {
            auto* control = find (*ui, c.control);
            ASSERT_NE (control, nullptr);
            if (c.gesture == Gesture::choose || c.gesture == Gesture::click)
                act (*control, c.gesture);
            else
                wheel (*control, c.steps);
        }
        ui->updateIfNeeded();
        // Decay, gate and size make the Reverb's worker prepare a new response.
        const auto reshapes = juce::StringArray ({ "Decay", "Gate", "Size" }).contains (c.control);
        if (c.id == ReverbFlexerId)
            awaitResponse (reshapes ? response.get() : nullptr);
        const auto after = renderOutput (*instance.processor, c.signal);
        if (c.figure == Figure::change)
        {
            EXPECT_GE (figureOf (Figure::change, c.signal, after, before), c.least);
            continue;
        }
        const auto moved = figureOf (c.figure, c.signal, after, before) - figureOf (c.figure, c.signal, before, before);
        if (c.expected)
        {
            const auto v = c.value (state())->getValueNormalised();
            EXPECT_NEAR (moved, c.expected (v), c.tolerance) << "at " << v;
        }
        else if (c.eitherWay)
            EXPECT_GE (std::abs (moved), c.least);
        else if (c.least >= 0.0)
            EXPECT_GE (moved, c.least);
        else
            EXPECT_LE (moved, c.least);
    }
    instance.processor->setPlayHead (nullptr);
}

TEST (TimeOffsetRatio, IsTheLfoCycleOverTheSpanTheBottomOfTheWaveReaches)
{
    // 15 is an LFO length of one bar; at 120 BPM a bar lasts 2 s. A speed s runs the LFO at 0.02 x 2^(18 s) Hz.
    const auto speedFor = [] (double hertz) { return (float) (std::log2 (hertz / 0.02) / 18.0); };
    struct Case
    {
        int range;
        LfoTimingMode timing;
        float speed;
        float ratio;
    };
    const Case cases[] = {
        { 0, LfoTimingMode::Beat, 0.5f, 1.0f },                  // "As LFO Length": the span is the cycle
        { 0, LfoTimingMode::Hz, 0.5f, 1.0f },
        { 0, LfoTimingMode::Note, 0.5f, -1.0f },                 // no cycle in time: no ratio
        { 1, LfoTimingMode::Beat, 0.5f, 1.0f },                  // a bar's LFO over "1 Bar"
        { 3, LfoTimingMode::Beat, 0.5f, 0.25f },                 // ... over "4 Bars"
        { 1, LfoTimingMode::Hz, speedFor (0.5), 1.0f },          // a 2 s cycle over a 2 s bar
        { 4, LfoTimingMode::Hz, speedFor (2.0), 1.0f / 32.0f },  // a 0.5 s cycle over 16 s
        { 6, LfoTimingMode::Hz, speedFor (50.0), 1.0f },         // "20ms" reaches 20 ms, a 50 Hz cycle
        { 5, LfoTimingMode::Beat, 0.5f, 400.0f },                // "5ms" reaches 5 ms; a bar is 2 s
        { 7, LfoTimingMode::Note, 0.5f, -1.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (TimeFlexerUi::timeRatio (c.range, c.timing, 15, c.speed, 120.0), c.ratio, std::abs (c.ratio) * 1.0e-3f)
            << c.range << " " << (int) c.timing;

    // The value read-out: plain numbers without a cycle, the processing's milliseconds, note lengths with their
    // time at the tempo, no sign at the top.
    EXPECT_EQ (TimeFlexerUi::offsetReadout (0, LfoTimingMode::Note, 15, 0.5f, 120.0, 0.0f), "-1.000");
    EXPECT_EQ (TimeFlexerUi::offsetReadout (0, LfoTimingMode::Note, 15, 0.5f, 120.0, 1.0f), "0.000");
    EXPECT_EQ (TimeFlexerUi::offsetReadout (5, LfoTimingMode::Beat, 15, 0.5f, 120.0, 0.0f), "-5.000ms");
    // Half of "1 Bar" at 120 BPM: two quarters, one second.
    const auto bar = TimeFlexerUi::offsetReadout (1, LfoTimingMode::Beat, 15, 0.5f, 120.0, 0.5f);
    EXPECT_EQ (bar, "-2.00/4 ^[1.00s^]");
    EXPECT_FALSE (TimeFlexerUi::offsetReadout (1, LfoTimingMode::Beat, 15, 0.5f, 120.0, 1.0f).startsWith ("-"));
    EXPECT_NE (TimeFlexerUi::offsetReadout (1, LfoTimingMode::Beat, 15, 0.5f, 60.0, 0.5f), bar) << "the time follows the tempo";
}

TEST_F (ModuleEditorsTest, TimeEditorShowsTheOffsetReadOutAndTheTimeBackground)
{
    auto& band = *state().time.getBand (Defs::Band::mid);
    auto& lfo = band.time.lfo;
    lfo.timingMode.setValueIndex (0, {});
    lfo.length.set (static_cast<Defs::LfoLength> (15));
    band.delayTimeMax.setValueIndex (3, {}); // "4 Bars" under a one-bar LFO: a quarter
    auto* ui = dynamic_cast<TimeFlexerUi*> (show (TimeFlexerId));
    ASSERT_NE (ui, nullptr);
    auto* offset = ui->getTimeOffset();
    ASSERT_NE (offset, nullptr);
    EXPECT_EQ (offset->getBounds(), juce::Rectangle<int> (0, 56, 285, 46)) << "under the two menus, as wide as both and the gap";
    EXPECT_EQ (offset->getTipClient()->getTip(), texts().kestrelonTimeOffsetView.value);
    EXPECT_FLOAT_EQ (offset->ratio, 0.25f);

    auto* panel = ui->getWaveUi();
    ASSERT_NE (panel, nullptr);
    WaveTimeBackground* background = nullptr;
    for (auto* child : panel->getWaveControl()->getChildren())
        if (auto* found = dynamic_cast<WaveTimeBackground*> (child))
            background = found;
    ASSERT_NE (background, nullptr);
    EXPECT_FLOAT_EQ (background->getRatio(), 0.25f);
    EXPECT_EQ (background->getBounds(), juce::BorderSize<int> (FlexerWaveUi::insetTop, FlexerWaveUi::insetLeft, FlexerWaveUi::insetBottom, FlexerWaveUi::insetRight)
                                            .subtractedFrom (panel->getWaveControl()->getLocalBounds()));

    // A change of the range or of the LFO reaches both at once.
    band.delayTimeMax.setValueIndex (1, {});
    EXPECT_FLOAT_EQ (offset->ratio, 1.0f);
    EXPECT_FLOAT_EQ (background->getRatio(), 1.0f);
    lfo.timingMode.setValueIndex (2, {});
    EXPECT_FLOAT_EQ (offset->ratio, -1.0f);
    EXPECT_FLOAT_EQ (background->getRatio(), -1.0f);
    lfo.timingMode.setValueIndex (0, {});

    // The wave's value read-out names the time offset.
    auto& points = panel->getWaveControl()->getPointsController();
    EXPECT_EQ (points.yLabel, "Time Offset");
    ASSERT_TRUE (points.yFormatter != nullptr);
    EXPECT_FALSE (points.yFormatter (1.0f).startsWith ("-"));

    // The read-out follows what the processor publishes: the lane's value, its one-shot state and the trace.
    auto* shared = services().findService<SharedObjects> (ServiceDomain::shared);
    ASSERT_NE (shared, nullptr);
    shared->timeLaneValue.store (0.25f);
    shared->timeOneShotFinished.store (true);
    services().findService<TimerSlaves> (ServiceDomain::editor)->tickAll();
    ASSERT_NE (offset->offset, nullptr);
    EXPECT_FLOAT_EQ (*offset->offset, 0.25f);
    ASSERT_NE (offset->pointersHidden, nullptr);
    EXPECT_TRUE (*offset->pointersHidden);
    shared->timeOneShotFinished.store (false);
    services().findService<TimerSlaves> (ServiceDomain::editor)->tickAll();
    EXPECT_FALSE (*offset->pointersHidden);

    // Big-wave mode removes the controls: the editor forgets the read-out, and the ratio still reaches the panel.
    ui->toggleBigWave();
    ui->updateIfNeeded();
    EXPECT_EQ (ui->getTimeOffset(), nullptr);
    band.delayTimeMax.setValueIndex (3, {});
    ui->toggleBigWave();
    ui->updateIfNeeded();
    ASSERT_NE (ui->getTimeOffset(), nullptr);
    EXPECT_FLOAT_EQ (ui->getTimeOffset()->ratio, 0.25f) << "a rebuilt read-out starts with the current ratio";
}

TEST_F (ModuleEditorsTest, OscilloscopePanelTakesTheWholeEditorDownToItsControlsRow)
{
    state().audioTriggering.setupIsVisible.set (false);
    auto* ui = show (OscilloscopeFlexerId);
    ASSERT_NE (ui, nullptr);
    auto* panel = ui->getWaveUi();
    ASSERT_NE (panel, nullptr);
    const auto w = panel->getWidth(), h = panel->getHeight();
    ASSERT_EQ (h, FlexerUi::height);
    ASSERT_NE (panel->getLfoPanel(), nullptr);
    EXPECT_EQ (panel->getLfoPanel()->getPosition(), juce::Point<int> (24, h - 38));
    EXPECT_EQ (panel->getWaveArea()->getBounds(), juce::Rectangle<int> (12, 0, w - 24, h - 38));
    EXPECT_EQ (panel->getWaveControl()->getBounds(), panel->getWaveArea()->getLocalBounds());
    EXPECT_FALSE (panel->getWaveStack()->isVisible());
    bool selfClicks = true, childClicks = true;
    panel->getWaveControl()->getInterceptsMouseClicks (selfClicks, childClicks);
    EXPECT_FALSE (selfClicks);
    EXPECT_FALSE (childClicks);
    EXPECT_TRUE (panel->getWaveControl()->isEnabled());
    EXPECT_EQ (panel->getYLabels()->getY(), 0);
    EXPECT_EQ (panel->getYLabels()->getBottom(), h - 39);

    // The hidden wave shows no points either: the panel looks the same with and without them.
    auto& wave = section (OscilloscopeFlexerId, 0).lfo.wave;
    auto* control = panel->getWaveControl();
    const auto snapshot = [control] { return control->createComponentSnapshot (control->getLocalBounds(), false); };
    editWave (wave, {});
    const auto without = snapshot();
    editWave (wave, { { 0, 0.5f, 3 }, { 4096, -0.5f, 3 } });
    const auto with = snapshot();
    int differing = 0;
    for (int y = 0; y < with.getHeight(); ++y)
        for (int x = 0; x < with.getWidth(); ++x)
            differing += with.getPixelAt (x, y) != without.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);

    // The controls row: the gain 104 right of the LFO panel, the four views edge to edge, "Show SC" and "Freeze".
    std::vector<juce::Rectangle<int>> row;
    for (auto* child : panel->getChildren())
        if (dynamic_cast<CompositeControl*> (child) != nullptr && child->getY() == h - 38 && child->getX() > panel->getLfoPanel()->getRight())
            row.push_back (child->getBounds());
    std::sort (row.begin(), row.end(), [] (auto a, auto b) { return a.getX() < b.getX(); });
    const auto x = panel->getLfoPanel()->getRight() + 104;
    const auto y = h - 38;
    EXPECT_EQ (row, (std::vector<juce::Rectangle<int>>{ { x, y, 90, 31 },
                                                        { x + 110, y, 54, 31 },
                                                        { x + 164, y, 54, 31 },
                                                        { x + 218, y, 54, 31 },
                                                        { x + 272, y, 54, 31 },
                                                        { x + 346, y, 88, 31 },
                                                        { x + 454, y, 74, 31 } }));
    EXPECT_LE (row.back().getRight(), w);

    // With the trigger set-up open the scope starts 122 lower.
    state().audioTriggering.setupIsVisible.set (true);
    ui->updateIfNeeded();
    panel = ui->getWaveUi();
    EXPECT_EQ (panel->getWaveArea()->getY(), 122);
    EXPECT_EQ (panel->getYLabels()->getY(), 122);
    state().audioTriggering.setupIsVisible.set (false);
}

TEST_F (ModuleEditorsTest, DelayStereoOffsetCaptionFitsItsSlider)
{
    auto* ui = openHidden (DelayFlexerId);
    ASSERT_NE (ui, nullptr);
    auto* slider = find (*ui, "Stereo Offset");
    ASSERT_NE (slider, nullptr);
    EXPECT_EQ (slider->getWidth(), 74);
    auto* caption = dynamic_cast<LabelElement*> (slider->findPart (PartKeys::CAPTION));
    ASSERT_NE (caption, nullptr);
    const auto area = caption->getTextArea().toFloat();
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (caption->getFont(), caption->getCurrentText(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          juce::Justification::centredLeft, 1, LabelElement::minimumHorizontalScale);
    ASSERT_GT (glyphs.getNumGlyphs(), 0);
    EXPECT_EQ (glyphs.getGlyph (glyphs.getNumGlyphs() - 1).getCharacter(), 't') << "not shortened with an ellipsis";
    EXPECT_LE (glyphs.getBoundingBox (0, -1, true).getRight(), area.getRight() + 0.5f);
}

