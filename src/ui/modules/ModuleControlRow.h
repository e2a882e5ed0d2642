#pragma once

#include "ui/kit/SliderWaveConnector.h"
#include "state/StateListener.h"
#include "ui/modules/FlexerControlFactory.h"
#include "ui/modules/FlexerUi.h"

/** The placing rules of the module editors' control rows, over the editor's `AttachLayout`: each rule takes the
    bounds of the control placed last (the layout's last child; the layout's origin and the row's full height when
    there is none yet) and gives the rectangle of the next control. Message thread. */
class ModuleControlRow
{
public:
    explicit ModuleControlRow (AttachLayout& layout) noexcept
        : m_layout (layout)
    {
    }

    /** The row's available height (the controls box's inner height). */
    int height() const { return m_layout.component != nullptr ? m_layout.component->getHeight() : 102; }
    int gapX() const noexcept { return m_layout.gapX; }
    int gapY() const noexcept { return m_layout.gapY; }

    /** The bounds of the last control; an empty rectangle at the origin, as tall as the row, before the first. */
    juce::Rectangle<int> last() const
    {
        if (m_layout.lastChild != nullptr)
            return m_layout.lastChild->getBounds();
        return { m_layout.originX, m_layout.originY, 0, height() };
    }

    /** Right of the last control, at its top, without a gap. */
    juce::Rectangle<int> beside (int width, int rowHeight) const { return { last().getRight(), last().getY(), width, rowHeight }; }
    juce::Rectangle<int> beside (int width) const { return beside (width, last().getHeight()); }
    /** Right of the last control with the horizontal gap, at its top. */
    juce::Rectangle<int> besideGap (int width, int rowHeight) const
    {
        return { last().getRight() + (m_layout.lastChild != nullptr ? gapX() : 0), last().getY(), width, rowHeight };
    }
    /** Under the last control, at its left edge, after the vertical gap. */
    juce::Rectangle<int> below (int width, int rowHeight) const { return { last().getX(), last().getBottom() + gapY(), width, rowHeight }; }
    /** Under the last control, at its left edge, with no gap. */
    juce::Rectangle<int> under (int width, int rowHeight) const { return { last().getX(), last().getBottom(), width, rowHeight }; }
    /** A new column: right of the last control after the gap, at the row's top, the row's full height. */
    juce::Rectangle<int> column (int width) const
    {
        return { last().getRight() + (m_layout.lastChild != nullptr ? gapX() : 0), m_layout.originY, width, height() };
    }

private:
    AttachLayout& m_layout;
};

/** Value texts of the section sliders: the slider shows the wave's level (v = (mean y + 1) / 2) through `format`. */
inline SliderWaveConnector::DisplayFunction sectionValueText (juce::String (*format) (float))
{
    return [format] (const WaveStateModel& wave, const BoolState*) { return format ((SliderWaveConnector::levelOf (wave) + 1.0f) * 0.5f); };
}

/** Corners of radius 3 with the four flags in the order top-left, top-right, bottom-right, bottom-left. */
inline Corners rowCorners (bool topLeft, bool topRight, bool bottomRight, bool bottomLeft)
{
    return Corners{ 3.0f, topLeft, topRight, bottomRight, bottomLeft };
}

/** A listener on any state models (waves, transfer states, leaves) that calls a function on every change of one of
    them; deleting it unregisters it. Message thread. */
class ModuleStateListener final : public StateModel::Broadcaster::Listener, public StateListener
{
public:
    ModuleStateListener (std::function<void()> function, std::initializer_list<StateModel*> models)
        : m_function (std::move (function))
    {
        for (auto* model : models)
            model->attach (this);
    }

    void stateChanged (StateUpdateContext, StateModel&) override { m_function(); }

    /** Makes the listener and calls its function once. */
    static std::unique_ptr<StateListener> callNow (std::function<void()> function, std::initializer_list<StateModel*> models)
    {
        auto listener = std::make_unique<ModuleStateListener> (function, models);
        function();
        return listener;
    }

private:
    std::function<void()> m_function;
};

/** A lane's section slider in a new column (77 wide, the row's height, rounded on the left) joined on its right by a
    knob on `knob` (rounded on the right, the row's height); returns the knob. */
inline MoveControl* addLaneWithKnob (FlexerUiBandSplitted& editor,
                                     FlexerControlFactory& factory,
                                     const ModuleControlRow& row,
                                     int section,
                                     SliderWaveConnector::DisplayFunction laneText,
                                     const juce::String& laneTip,
                                     FloatState& knob,
                                     bool knobFromCentre,
                                     const juce::String& caption,
                                     const juce::String& knobTip,
                                     int knobWidth = 58)
{
    editor.addSectionSlider (row.column (77).getPosition(), { 77, row.height() }, rowCorners (true, false, false, true), 0, section, false,
                             std::move (laneText), laneTip, false);
    return factory.addVerticalSlider (row.beside (knobWidth), rowCorners (false, true, true, false), 1, knob, knobFromCentre, caption, knobTip);
}
