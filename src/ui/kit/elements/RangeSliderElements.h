#pragma once

#include "ui/kit/ControlElement.h"

class RangeSliderControl;

/** A drawn part of a range slider: it takes the handle positions from its owner slider. Message thread. */
class RangeSliderElementBase : public ControlElement
{
public:
    using ControlElement::ControlElement;

    void setOwnerControl (ControlElement* owner) override;

protected:
    /** Whether an area shows the full per-state colours: only the owner's active part does. */
    ControlState stateFor (bool active) const;

    RangeSliderControl* m_slider = nullptr;
};

/** The track outside the handles (and, with `m_drawMiddle`, the band between them). */
class RangeSliderBackElement : public RangeSliderElementBase
{
public:
    static const ControlStateValuesProvider<AttributeType::Colour>& colours();
    static const CornersAttribute& cornersAttribute();
    static const BordersAttribute& bordersAttribute();
    static const IntAttribute& lowOffsetAttribute();
    static const IntAttribute& highOffsetAttribute();

    explicit RangeSliderBackElement (const ServiceProvider& serviceProvider);

    const ConfigurableClass& getConfigurableClass() const override;
    void paint (juce::Graphics& g) override;

    bool m_drawMiddle = true;
};

/** The range bar between the handles and the two handles. */
class RangeSliderElement : public RangeSliderElementBase
{
public:
    static const ControlStateValuesProvider<AttributeType::Colour>& barColours();
    static const ControlStateValuesProvider<AttributeType::Colour>& handleColours();
    static const CornersAttribute& handleCornersAttribute();
    static const BoolAttribute& centerDownImpliesHandleDownAttribute();
    static const BoolAttribute& centerOverImpliesHandleOverAttribute();

    using RangeSliderElementBase::RangeSliderElementBase;

    const ConfigurableClass& getConfigurableClass() const override;
    void paint (juce::Graphics& g) override;
};
