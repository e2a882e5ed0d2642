#pragma once

#include "../../support/ui/ComponentSearch.h"
#include "../../support/ui/KitTestEditor.h"
#include "../modules/ModuleEditorFixture.h"

#include "engine/SharedObjects.h"
#include "ui/kit/ClickControl.h"
#include "ui/kit/TimerSlaves.h"
#include "ui/modules/FlexerWaveUi.h"

#include <cmath>
#include <functional>

/** The product editor open on a product processor, with helpers to play a signal through the processor, tick the
    editor and find and draw its read-outs. */
struct DisplaysFixture : ModuleEditorFixture
{
    /** A click on a button, as a completed mouse click delivers it. */
    static void click (ClickControl& control) { control.click ({}); }

    /** One tick of the editor's timer: the shared UI tick and any pending module editor rebuild. */
    void tickEditor() { static_cast<juce::Timer&> (*shell).timerCallback(); }

    /** Plays `samples` of a signal (sample index to value, both channels) in blocks of 512. */
    void play (const std::function<float (int)>& signal, int samples)
    {
        for (int start = 0; start < samples; start += 512)
        {
            const auto n = std::min (512, samples - start);
            juce::AudioBuffer<float> buffer (2, n);
            for (int i = 0; i < n; ++i)
                for (int channel = 0; channel < 2; ++channel)
                    buffer.setSample (channel, i, signal (played + i));
            juce::MidiBuffer midi;
            instance.processor->processBlock (buffer, midi);
            played += n;
        }
    }

    static std::function<float (int)> sine (float amplitude, float hertz = 220.0f)
    {
        return [amplitude, hertz] (int i)
        { return amplitude * std::sin (2.0f * juce::MathConstants<float>::pi * hertz * (float) i / 48000.0f); };
    }

    /** Shows only module `id` and returns the wave panel its editor builds. */
    FlexerWaveUi* openModule (FlexerId id)
    {
        ProductTestInstance::showOnly (state(), id);
        play ([] (int) { return 0.0f; }, 512);
        tickEditor();
        return shell->getFlexerUi() != nullptr ? TestSupport::findDescendant<FlexerWaveUi> (*shell->getFlexerUi()) : nullptr;
    }

    SharedObjects& shared() const { return *services().getService<SharedObjects> (ServiceDomain::shared); }

    /** Draws a component (and its children) into an image of its size. */
    static juce::Image render (juce::Component& component)
    {
        return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    }

    /** The number of pixels of an image that are not fully transparent inside `area`. */
    static int paintedPixels (const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    ++count;
        return count;
    }

    int played = 0;
};
