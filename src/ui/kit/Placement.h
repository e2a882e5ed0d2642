#pragma once

#include "core/JuceHeaders.h"

#include <limits>

/** Where a child goes inside its parent: a small value that layout code builds on the stack and hands to the
    child's `place`. Coordinates are in the parent's space; a field holding `unset` keeps the component's current
    value of that coordinate. */
class Placement
{
public:
    static constexpr int unset = std::numeric_limits<int>::min();

    Placement() = default;
    Placement (const Placement&) = default;
    Placement& operator= (const Placement&) = default;
    virtual ~Placement() = default;
    /** Sets the component's bounds once. */
    virtual void apply (juce::Component& component) const = 0;

protected:
    static int orCurrent (int value, int current) noexcept { return value == unset ? current : value; }
    /** a + b, or unset when either is unset. */
    static int plus (int a, int b) noexcept { return a == unset || b == unset ? unset : a + b; }
    static int minus (int a, int b) noexcept { return a == unset || b == unset ? unset : a - b; }
};

/** A whole rectangle; each unset field keeps the component's current one. */
class Bounds : public Placement
{
public:
    Bounds (int left, int top, int w, int h) noexcept
        : x (left)
        , y (top)
        , width (w)
        , height (h)
    {
    }

    void apply (juce::Component& component) const override
    {
        component.setBounds (orCurrent (x, component.getX()),
                             orCurrent (y, component.getY()),
                             orCurrent (width, component.getWidth()),
                             orCurrent (height, component.getHeight()));
    }

    int x, y, width, height;
};

/** `Bounds` from a rectangle. */
class BoundsPlacement : public Bounds
{
public:
    explicit BoundsPlacement (juce::Rectangle<int> bounds) noexcept
        : Bounds (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight())
    {
    }
};

class TopLeft;
class TopRight;
class TopLeftWidth;
class TopRightWidth;

/** A position without a size: the component keeps its width and height. */
class Position : public Placement
{
public:
    Position (int anchor, int top) noexcept
        : x (anchor)
        , y (top)
    {
    }

    virtual TopLeft toTopLeft (int width) const = 0;
    virtual TopRight toTopRight (int width) const = 0;
    virtual TopLeftWidth toTopLeftWidth (int width) const = 0;
    virtual TopRightWidth toTopRightWidth (int width) const = 0;
    virtual Bounds toBounds (int width, int height) const = 0;

    int x, y;
};

/** A position and a width: the component keeps its height. */
class PositionWidth : public Placement
{
public:
    PositionWidth (int anchor, int top, int w) noexcept
        : x (anchor)
        , y (top)
        , width (w)
    {
    }

    int getWidth() const noexcept { return width; }
    virtual TopLeft toTopLeft() const = 0;
    virtual TopRight toTopRight() const = 0;
    virtual TopLeftWidth toTopLeftWidth() const = 0;
    virtual TopRightWidth toTopRightWidth() const = 0;
    virtual Bounds toBounds (int height) const = 0;

    int x, y, width;
};

/** A position and a height: the component keeps its width. */
class PositionHeight : public Placement
{
public:
    PositionHeight (int anchor, int top, int h) noexcept
        : x (anchor)
        , y (top)
        , height (h)
    {
    }

    int getHeight() const noexcept { return height; }
    virtual Bounds toBounds (int width) const = 0;

    int x, y, height;
};

/** x is the left edge. */
class TopLeft : public Position
{
public:
    /** The former name of `unset`. */
    static constexpr int keep = unset;

    using Position::Position;

    void apply (juce::Component& component) const override
    {
        component.setBounds (orCurrent (x, component.getX()), orCurrent (y, component.getY()), component.getWidth(), component.getHeight());
    }

    TopLeft toTopLeft (int) const override;
    TopRight toTopRight (int width) const override;
    TopLeftWidth toTopLeftWidth (int width) const override;
    TopRightWidth toTopRightWidth (int width) const override;
    Bounds toBounds (int width, int height) const override;
};

/** x is the right edge (exclusive): the component keeps its width and ends at x. */
class TopRight : public Position
{
public:
    using Position::Position;

    void apply (juce::Component& component) const override
    {
        const int w = component.getWidth();
        component.setBounds (x == unset ? component.getX() : x - w, orCurrent (y, component.getY()), w, component.getHeight());
    }

    TopLeft toTopLeft (int width) const override;
    TopRight toTopRight (int) const override;
    TopLeftWidth toTopLeftWidth (int width) const override;
    TopRightWidth toTopRightWidth (int width) const override;
    Bounds toBounds (int width, int height) const override;
};

/** x is the left edge. */
class TopLeftWidth : public PositionWidth
{
public:
    using PositionWidth::PositionWidth;

    void apply (juce::Component& component) const override
    {
        component.setBounds (orCurrent (x, component.getX()),
                             orCurrent (y, component.getY()),
                             orCurrent (width, component.getWidth()),
                             component.getHeight());
    }

    TopLeft toTopLeft() const override;
    TopRight toTopRight() const override;
    TopLeftWidth toTopLeftWidth() const override;
    TopRightWidth toTopRightWidth() const override;
    Bounds toBounds (int height) const override;
};

/** x is the right edge; with the width unset the component stays where it is horizontally. */
class TopRightWidth : public PositionWidth
{
public:
    using PositionWidth::PositionWidth;

    void apply (juce::Component& component) const override
    {
        component.setBounds (x == unset || width == unset ? component.getX() : x - width,
                             orCurrent (y, component.getY()),
                             orCurrent (width, component.getWidth()),
                             component.getHeight());
    }

    TopLeft toTopLeft() const override;
    TopRight toTopRight() const override;
    TopLeftWidth toTopLeftWidth() const override;
    TopRightWidth toTopRightWidth() const override;
    Bounds toBounds (int height) const override;
};

/** x is the horizontal centre: the component keeps its width and takes the height. */
class TopCenterHeight : public PositionHeight
{
public:
    using PositionHeight::PositionHeight;

    void apply (juce::Component& component) const override
    {
        const int w = component.getWidth();
        component.setBounds (x == unset ? component.getX() : x - w / 2, orCurrent (y, component.getY()), w, orCurrent (height, component.getHeight()));
    }

    Bounds toBounds (int width) const override { return { x == unset ? unset : x - width / 2, y, width, height }; }
};

inline TopLeft TopLeft::toTopLeft (int) const { return *this; }
inline TopRight TopLeft::toTopRight (int width) const { return { plus (x, width), y }; }
inline TopLeftWidth TopLeft::toTopLeftWidth (int width) const { return { x, y, width }; }
inline TopRightWidth TopLeft::toTopRightWidth (int width) const { return { plus (x, width), y, width }; }
inline Bounds TopLeft::toBounds (int width, int height) const { return { x, y, width, height }; }

inline TopLeft TopRight::toTopLeft (int width) const { return { minus (x, width), y }; }
inline TopRight TopRight::toTopRight (int) const { return *this; }
inline TopLeftWidth TopRight::toTopLeftWidth (int width) const { return { minus (x, width), y, width }; }
inline TopRightWidth TopRight::toTopRightWidth (int width) const { return { x, y, width }; }
inline Bounds TopRight::toBounds (int width, int height) const { return { minus (x, width), y, width, height }; }

inline TopLeft TopLeftWidth::toTopLeft() const { return { x, y }; }
inline TopRight TopLeftWidth::toTopRight() const { return { plus (x, width), y }; }
inline TopLeftWidth TopLeftWidth::toTopLeftWidth() const { return *this; }
inline TopRightWidth TopLeftWidth::toTopRightWidth() const { return { plus (x, width), y, width }; }
inline Bounds TopLeftWidth::toBounds (int height) const { return { x, y, width, height }; }

inline TopLeft TopRightWidth::toTopLeft() const { return { minus (x, width), y }; }
inline TopRight TopRightWidth::toTopRight() const { return { x, y }; }
inline TopLeftWidth TopRightWidth::toTopLeftWidth() const { return { minus (x, width), y, width }; }
inline TopRightWidth TopRightWidth::toTopRightWidth() const { return *this; }
inline Bounds TopRightWidth::toBounds (int height) const { return { minus (x, width), y, width, height }; }
