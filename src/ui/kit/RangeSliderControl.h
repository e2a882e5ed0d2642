#pragma once

#include "ui/kit/MoveControl.h"

/** A horizontal slider with two handles that edits a low and a high value (each 0..1 on its own adapter): dragging a
    handle moves its value, dragging the band between them moves both, keeping them at least the minimum distance
    and the minimum middle size apart. A control without room for its handles (or with a minimum distance of 1 or
    more) is immovable. Message thread. */
class RangeSliderControl : public MoveControl
{
public:
    enum MouseReactivePart
    {
        none = 0,
        lowHandle = 1,
        middleBand = 2,
        highHandle = 3
    };

    /** Handle centres and clamped values for the current values, sizes and borders. */
    struct Geometry
    {
        int travel = 0;
        float lowC = 0.0f;
        float highC = 0.0f;
        int lowCentre = 0;
        int highCentre = 0;
        /** False when there is no room to move (travel <= 0 or minimum distance >= 1). */
        bool movable = false;
    };

    /** The gesture of one press; the base gesture (a press on no part) changes nothing. */
    class Gesture
    {
    public:
        Gesture (RangeSliderControl& owner, juce::Point<int> press, std::vector<ValueAdapter*> adapters);
        virtual ~Gesture() = default;
        virtual void setValue (float) {}
        virtual juce::Point<int> getReleasePosition() const { return {}; }
        virtual float getStartValue() { return 0.5f; }
        virtual float constrain (float value) const { return value; }

        RangeSliderControl& m_owner;
        juce::Point<int> m_press;
        std::vector<ValueAdapter*> m_adapters;
        float m_lowAtStart, m_highAtStart;
        int m_lowCentreAtStart, m_highCentreAtStart;
        float m_offset = 0.0f;
        float m_scale = 1.0f;
    };

    static const FloatAttribute& minimumDistanceAttribute();
    static const IntAttribute& minimumMiddleSizeAttribute();
    static const BordersAttribute& bordersAttribute();
    static const IntAttribute& handleSizeAttribute();
    static const IntAttribute& handleIndentAttribute();

    RangeSliderControl (const ServiceProvider& serviceProvider,
                        ValueAdapterCarrier low,
                        ValueAdapterCarrier high,
                        std::unique_ptr<LambdaControlLayout> layout = {});
    ~RangeSliderControl() override;

    const ConfigurableClass& getConfigurableClass() const override;
    Geometry getGeometry() const;
    /** The part under x (control pixels). */
    int hitPart (int x) const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void setControlState (ControlState newState, ControlState previousState) override;
    void controlStateChanged() override;
    void styleChanged() override;

    void setTip (const juce::String& text);
    void setLowTip (const juce::String& text);
    void setHighTip (const juce::String& text);
    /** The adapter of the handle last pressed with Ctrl, Alt and Command (the host's parameter query); none for
        the band. */
    ValueAdapter* getParameterValueAdapter() const override;

    void setSensitivity (float perPixel, float perWheelUnit) override;
    float constrain (float value) override;
    void resetToDefault (float) override;
    void onDragStarted() override;
    void onValueChanged (float value) override;
    void onDragEnded() override;
    void adjustReleasePosition (juce::Point<float>& screenPosition) override;

    /** A child control that stands for one handle and shows the slider's state for that handle; it takes no mouse
        clicks. With an id it is added to the slider under it (unstyled). */
    CompositeControl* createPartControl (std::optional<ElementId> id,
                                         MouseReactivePart part,
                                         bool middleHoverShowsHover,
                                         bool middlePressShowsPress,
                                         std::unique_ptr<ControlLayout> layout = {});

    int getActivePart() const noexcept { return m_activePart; }
    int getHandleSize() const noexcept { return m_handleSize; }
    ValueAdapter* getLowAdapter() const noexcept { return m_low.get(); }
    ValueAdapter* getHighAdapter() const noexcept { return m_high.get(); }
    const juce::BorderSize<float>& getBorders() const noexcept { return m_borders; }

private:
    class LowGesture;
    class HighGesture;
    class CenterGesture;

    /** The pixel centre of a low value and of a high value. */
    int lowPixel (const Geometry& geometry, float value) const;
    int highPixel (const Geometry& geometry, float value) const;
    void showTip();

    std::unique_ptr<StateListener> m_lowListener, m_highListener;
    TipClient* m_shownTipClient = nullptr;
    std::unique_ptr<TipClient> m_lowTipClient, m_highTipClient;
    int m_handleSize = 0;
    int m_minimumMiddleSize = 0;
    float m_minimumDistance = 0.0f;
    juce::BorderSize<float> m_borders;
    ValueAdapterCarrier m_low, m_high;
    std::unique_ptr<Gesture> m_gesture;
    int m_hoverPart = none;
    int m_activePart = none;
    float m_baseDragSensitivity = 0.005f;
    float m_baseWheelSensitivity = 0.005f;
    bool m_parameterPress = false;
    int m_parameterPressPart = none;
};
