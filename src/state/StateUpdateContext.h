#pragma once

#include <cstdint>

/** The 32-bit word that accompanies every change of a state model.

    Bits 0-7 hold the change kind, bits 8-15 the phase of a continuous edit, bit 16 marks a change made in reply to
    another change, bit 17 a change that does not make the document dirty, and bit 18 a change that is applied in the
    other domain even when it was made for an older document. */
struct StateUpdateContext
{
    /** Change kinds (bits 0-7). */
    enum Kind : std::uint8_t
    {
        unspecified = 0, ///< replaced by the model's default change kind
        noEnvironment = 1,
        audioSide = 2,
        userEdit = 3,
        hostParameter = 4,
        forced = 5 ///< stored and broadcast even when unchanged
    };

    /** Phases of a continuous edit (bits 8-15). */
    enum Phase : std::uint8_t
    {
        ordinary = 0,
        gestureBegin = 1,
        gestureEnd = 2,
        sliderDragEnd = 3
    };

    static constexpr std::uint32_t replyBit = 1u << 16;
    static constexpr std::uint32_t noDirtyBit = 1u << 17;
    static constexpr std::uint32_t applyWhenStaleBit = 1u << 18;
    /** On a forced assignment: a leaf whose value does not change stays quiet. */
    static constexpr std::uint32_t quietWhenUnchangedBit = 1u << 19;
    /** Set by a quiet assignment's leaf that kept its value, and by a group whose members all did: such a group below
        the assigned root stays quiet too. */
    static constexpr std::uint32_t keptUnchangedBit = 1u << 20;
    /** Marks the members of a quietly assigned group, below its root. */
    static constexpr std::uint32_t quietMemberBit = 1u << 21;

    std::uint32_t word = 0;

    constexpr StateUpdateContext() noexcept = default;
    constexpr explicit StateUpdateContext (std::uint32_t w) noexcept
        : word (w)
    {
    }

    /** A context of the given kind and phase, no flags. */
    static constexpr StateUpdateContext make (std::uint8_t kind, std::uint8_t phase = 0) noexcept
    {
        return StateUpdateContext ((std::uint32_t)kind | ((std::uint32_t)phase << 8));
    }

    constexpr std::uint8_t getKind() const noexcept { return (std::uint8_t) (word & 0xffu); }
    constexpr std::uint8_t getPhase() const noexcept { return (std::uint8_t) ((word >> 8) & 0xffu); }
    constexpr bool isReply() const noexcept { return (word & replyBit) != 0; }
    constexpr bool isNoDirty() const noexcept { return (word & noDirtyBit) != 0; }
    constexpr bool appliesWhenStale() const noexcept { return (word & applyWhenStaleBit) != 0; }
    constexpr bool isQuietWhenUnchanged() const noexcept { return (word & quietWhenUnchangedBit) != 0; }

    constexpr StateUpdateContext withKind (std::uint8_t kind) const noexcept
    {
        return StateUpdateContext ((word & ~0xffu) | kind);
    }

    constexpr StateUpdateContext withPhase (std::uint8_t phase) const noexcept
    {
        return StateUpdateContext ((word & ~0xff00u) | ((std::uint32_t)phase << 8));
    }

    constexpr StateUpdateContext withFlags (std::uint32_t flags) const noexcept
    {
        return StateUpdateContext (word | flags);
    }

    /** This context with kind 0 replaced by the given default kind; the other bits stay. */
    constexpr StateUpdateContext substituted (std::uint8_t defaultKind) const noexcept
    {
        return getKind() == unspecified ? withKind (defaultKind) : *this;
    }

    constexpr bool operator== (const StateUpdateContext& other) const noexcept = default;
};
