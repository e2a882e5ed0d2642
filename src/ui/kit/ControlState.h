#pragma once

#include <array>

/** The seven drawing states of a control. Message thread. */
enum class ControlState : int
{
    NORMAL = 0,
    OVER = 1,
    DOWN = 2,
    ON = 3,
    ON_OVER = 4,
    ON_DOWN = 5,
    DISABLED = 6
};

/** Where the pointer is relative to a control. */
enum class MouseState : int
{
    NONE = 0,
    OVER = 1,
    DOWN = 2
};

inline constexpr int controlStateCount = 7;

/** The state whose style value stands in when a style has none for `state`: DOWN falls back to OVER,
    ON_DOWN to ON_OVER, ON_OVER to ON, and OVER, ON and DISABLED to NORMAL. NORMAL, and any value outside the
    enumeration, end the chain at NORMAL. */
constexpr ControlState getFallbackState (ControlState state) noexcept
{
    switch (state)
    {
        case ControlState::DOWN:
            return ControlState::OVER;
        case ControlState::ON_OVER:
            return ControlState::ON;
        case ControlState::ON_DOWN:
            return ControlState::ON_OVER;
        case ControlState::OVER:
        case ControlState::ON:
        case ControlState::DISABLED:
        case ControlState::NORMAL:
        default:
            return ControlState::NORMAL;
    }
}

/** The attribute-name suffix of a state: "NORMAL", "OVER", "DOWN", "ON", "ON_OVER", "ON_DOWN", "DISABLED". */
constexpr const char* getControlStateName (ControlState state) noexcept
{
    constexpr std::array<const char*, controlStateCount> names{ "NORMAL",  "OVER",    "DOWN",    "ON",
                                                                "ON_OVER", "ON_DOWN", "DISABLED" };
    const auto index = (int) state;
    return index >= 0 && index < controlStateCount ? names[(size_t) index] : names[0];
}

/** The state a control draws for its mouse state and on-ness (disabled is decided by the caller). */
constexpr ControlState getControlStateFor (MouseState mouse, bool on) noexcept
{
    const auto offset = on ? 3 : 0;
    switch (mouse)
    {
        case MouseState::OVER:
            return (ControlState) (1 + offset);
        case MouseState::DOWN:
            return (ControlState) (2 + offset);
        case MouseState::NONE:
        default:
            return (ControlState) offset;
    }
}
