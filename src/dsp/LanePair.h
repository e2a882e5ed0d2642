#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

/** Two lanes of a floating type, the left and right channel side by side, that one instruction steps together.
    Every operation on a pair is that operation on each lane, so a filter written once for a value type V gives the
    same bits stepped per channel (V = float or double) as stepped per pair (V = LanePair::Of<float> or
    LanePair::Of<double>). All inline and allocation free. */
namespace LanePair
{
template <typename T>
struct Traits
{
    using Integer = std::conditional_t<sizeof (T) == 8, std::int64_t, std::int32_t>;
    typedef T type __attribute__ ((vector_size (2 * sizeof (T))));
};

/** The pair of lanes of T. */
template <typename T>
using Of = typename Traits<T>::type;

/** The type of one lane: V itself for a single value. */
template <typename V>
using Lane = std::remove_cvref_t<decltype (std::declval<V>()[0])>;

template <typename V>
inline constexpr bool isSingle = std::is_floating_point_v<V>;

/** A constant in every lane; `value` is a lane's value, so no rounding differs from the single form. */
template <typename V, typename T>
inline V splat (T value) noexcept
{
    if constexpr (isSingle<V>)
        return value;
    else
    {
        static_assert (std::is_same_v<T, Lane<V>>);
        return V{} + value;
    }
}

/** |v| lane by lane: the sign bit cleared, as std::abs does. */
template <typename V>
inline V absolute (V v) noexcept
{
    if constexpr (isSingle<V>)
        return std::abs (v);
    else
    {
        using Mask = decltype (v < v);
        using Integer = typename Traits<Lane<V>>::Integer;
        return (V) ((Mask) v & (Mask{} + std::numeric_limits<Integer>::max()));
    }
}

/** Lane by lane: `whenTrue` where the condition (a comparison of V values) holds, else `whenFalse`. */
template <typename V, typename Condition>
inline V choose (Condition condition, V whenTrue, V whenFalse) noexcept
{
    if constexpr (isSingle<V>)
        return condition ? whenTrue : whenFalse;
    else
    {
        using Mask = decltype (whenTrue < whenTrue);
        const auto m = (Mask) condition;
        return (V) ((m & (Mask) whenTrue) | (~m & (Mask) whenFalse));
    }
}
} // namespace LanePair
