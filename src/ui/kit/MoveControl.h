#pragma once

#include "ui/kit/CompositeControl.h"
#include "ui/kit/MouseMovable.h"

/** The drag engine bound to one element and its value: the drag value follows the adapter (except for gesture
    notifications), every change is written back as a plain user change, and each gesture is bracketed by the
    adapter's begin and end of a change gesture. Message thread. */
class MoveControlBase : public MouseMovable
{
public:
    MoveControlBase (const ServiceProvider& serviceProvider, ControlElement& target);
    ~MoveControlBase() override;

    void onDragStarted() override;
    void onValueChanged (float value) override;
    void onDragEnded() override;
    void adjustReleasePosition (juce::Point<float>& screenPosition) override;

    /** Posts a repair of the target's hover state from the pointer's real position (after the warp at release). */
    virtual void warpMouseStateCorrection();

    /** Given the release point in the target's pixels and the raw value, may move it; true when it did. */
    std::function<bool (juce::Point<int>&, float)> m_releasePositionCallback;
    /** Called at the press with the pointer in the target's pixels and the raw value. */
    std::function<void (juce::Point<int>, float)> m_pressPositionCallback;

protected:
    ControlElement& m_target;

private:
    std::unique_ptr<StateListener> m_valueListener;
};

/** The drag-to-change composite control: sliders, knobs and value selectors. Message thread. */
class MoveControl : public CompositeControl, public MoveControlBase
{
public:
    MoveControl (const ServiceProvider& serviceProvider,
                 ValueAdapterCarrier adapter,
                 std::unique_ptr<LambdaControlLayout> layout = {});
    ~MoveControl() override;
};

/** Keeps the pointer on a slider's handle: a press on the handle (inside the border) remembers where the handle
    was, and the release point moves with the handle. */
struct MousePositioning
{
    static void viaHandle (MoveControlBase* control,
                           const ElementId& handle,
                           const juce::BorderSize<int>& border,
                           std::function<void (juce::Point<int>, float)> onPress = {});
};
