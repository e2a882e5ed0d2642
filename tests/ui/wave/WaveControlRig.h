#pragma once

#include "support/state/LinkedStateTrees.h"
#include "support/ui/KitTestEditor.h"

#include "state/ClassDescriptorBuilder.h"
#include "state/ComplexStateModel.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/colours/Colours.h"
#include "ui/texts/Texts.h"
#include "ui/wave/WaveControl.h"
#include "wave/WaveSettingsState.h"

#include <gtest/gtest.h>

namespace WaveControlRig
{
/** A document with one drawn wave and a dirty flag, edited through the user-edit environment with the wave's own
    undo log, as the plug-in's message side is. */
class Document : public ComplexStateModel
{
public:
    BoolState dirty{ false };
    WaveStateModel wave;

    static const TypeDescriptor& getStaticDescriptor()
    {
        static const auto descriptor = TypeDescriptorBuilder::build (
            ClassDescriptorBuilder<Document, ComplexStateModelDescriptor<Document>> ("WaveControlRigDocument")
                .withMember ("dirty", &Document::dirty)
                .withMember ("wave", &Document::wave));
        return *descriptor;
    }

    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }
    ComplexStateModel* createEmpty() const override { return new Document(); }
};

/** The editor domain the wave control needs, on the product's style sheet (with the texts loaded). */
struct Services : KitTestEditor
{
    explicit Services (bool highContrast = false)
        : KitTestEditor (
            std::make_unique<ProductStyles> (Colours::createForColourMode (highContrast ? "highContrast" : "")))
    {
        if (texts().waveTip.value.isEmpty())
            texts().loadTexts();
    }
};

/** An 800 x 200 wave control with the module editor's borders (wave border top 16, left 12, bottom 11, right 13,
    no active border) on the message side of a linked document, driven by synthetic mouse events. */
struct Rig
{
    explicit Rig (bool highContrast = false)
        : services (highContrast)
    {
        control = std::make_unique<WaveControl> (services.provider, wave(), settings, pens);
        control->setBounds (0, 0, 800, 200);
        control->setBorders ({ 16, 12, 11, 13 }, juce::BorderSize<int> (0));
        control->applyModuleStyles (FilterFlexerId, Defs::Band::mid);
    }

    ~Rig() { control.reset(); }

    WaveStateModel& wave() { return trees.messageTree.wave; }
    StateModelTargetedModificationLog* log() { return trees.waveLog(); }
    int undoSteps() { return log()->getNumSteps(); }

    /** Puts points into the wave outside any gesture and forgets them in the undo log. */
    void setPoints (const std::vector<WavePoint>& points)
    {
        WaveStateModel source;
        for (const auto& p : points)
            source.getWaveModifier().addPoint (p, {});
        StateUpdateContext context;
        wave().getWaveModifier().assign (source, context);
        log()->clear();
    }

    std::vector<WavePoint> points() { return wave().getPointValues(); }

    juce::MouseEvent event (juce::Point<int> position, juce::ModifierKeys mods, int clicks = 1) const
    {
        return makeMouseEvent (*control, position, mods, clicks, time, pressPosition, pressTime);
    }

    static juce::ModifierKeys left (juce::ModifierKeys mods = {})
    {
        return mods.withFlags (juce::ModifierKeys::leftButtonModifier);
    }

    void move (juce::Point<int> p, juce::ModifierKeys mods = {})
    {
        services.mouse->pointer = p.toFloat();
        control->mouseMove (event (p, mods));
    }

    void press (juce::Point<int> p, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        pressPosition = p;
        pressTime = time;
        services.mouse->pointer = p.toFloat();
        services.mouse->now = time;
        control->mouseDown (event (p, left (mods), clicks));
    }

    void drag (juce::Point<int> p, juce::ModifierKeys mods = {}, int millis = 5)
    {
        time += millis;
        services.mouse->now = time;
        services.mouse->pointer = p.toFloat();
        control->mouseDrag (event (p, left (mods)));
    }

    void release (juce::Point<int> p, juce::ModifierKeys mods = {}, int millis = 5, int clicks = 1)
    {
        time += millis;
        services.mouse->now = time;
        control->mouseUp (event (p, left (mods), clicks));
    }

    void click (juce::Point<int> p, juce::ModifierKeys mods = {})
    {
        move (p, mods);
        press (p, mods);
        release (p, mods);
    }

    /** A double click as JUCE delivers it: two presses and releases, then the double-click event. */
    void doubleClick (juce::Point<int> p)
    {
        click (p);
        time += 50;
        press (p, {}, 2);
        release (p, {}, 5, 2);
        control->mouseDoubleClick (event (p, left(), 2));
    }

    /** Advances the test clock and runs the shared tick. */
    void tick (int millis = 50)
    {
        time += millis;
        services.mouse->now = time;
        services.timerSlaves->tickAll();
    }

    juce::Point<int> pixelOf (const WavePoint& p) { return control->getGeometry().toPixel (p); }

    Services services;
    LinkedStateTrees<Document, 256> trees;
    WaveSettingsState settings;
    PenProvider pens;
    std::unique_ptr<WaveControl> control;
    juce::int64 time = 100000;
    juce::int64 pressTime = 100000;
    juce::Point<int> pressPosition;
};

/** The text of a refused edit beyond the point limit. */
inline juce::String tooManyPointsText()
{
    return TextManager::format (texts().waveTooManyPoints, { { "maxPoints", "500" } });
}
} // namespace WaveControlRig
