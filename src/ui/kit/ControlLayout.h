#pragma once

#include "ui/kit/BxComponent.h"
#include "ui/kit/ElementId.h"

class CompositeControl;

/** Places the parts of a composite control. Message thread. */
class ControlLayout
{
public:
    virtual ~ControlLayout() = default;

    /** The size of the whole control, when the layout has one. */
    virtual std::optional<ElementSize> getPreferredSize() const = 0;
    /** Sets the bounds of the part found under the id; nothing for an id that names no part. */
    virtual void setPartBounds (const ElementId& id, juce::Rectangle<int> bounds) const;
    virtual std::optional<juce::Rectangle<int>> getPartBounds (const ElementId& id) const;
    virtual std::optional<ElementSize> getPartPreferredSize (const ElementId& id) const;
    virtual ElementSize getPartPreferredSizeOr (const ElementId& id, ElementSize fallback) const;
    /** (0, 0, control width, control height); empty without a control. */
    virtual juce::Rectangle<int> getControlArea() const;
    virtual void layOut() = 0;

    void setControl (CompositeControl* control) noexcept { m_control = control; }
    CompositeControl* getControl() const noexcept { return m_control; }

protected:
    CompositeControl* m_control = nullptr;
};

/** A layout made of two optional functions: without a layout step every part of the control fills it; without a
    size function the preferred size is the largest part size. */
class LambdaControlLayout : public ControlLayout
{
public:
    using LayoutFunction = std::function<void (LambdaControlLayout&)>;
    using SizeFunction = std::function<std::optional<ElementSize> (const LambdaControlLayout&)>;

    explicit LambdaControlLayout (LayoutFunction layout = {}, SizeFunction size = {});

    std::optional<ElementSize> getPreferredSize() const override;
    void layOut() override;

private:
    LayoutFunction m_layout;
    SizeFunction m_size;
};

/** Lines the indexed parts up in a row, with the named part "BACK" behind them all. */
class IndexRowControlLayout : public ControlLayout
{
public:
    std::optional<ElementSize> getPreferredSize() const override;
    void layOut() override;

    int m_gap = 0;
    int m_minimumPartWidth = 0;
    int m_minimumPartHeight = 0;
    juce::BorderSize<int> m_partInsets;
    juce::BorderSize<int> m_rowInsets;
    /** Only the vertical flags count: centred, bottom, otherwise top. */
    juce::Justification m_justification{ juce::Justification::centred };
};
