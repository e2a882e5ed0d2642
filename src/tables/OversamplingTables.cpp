#include "tables/OversamplingTables.h"

#include <bit>
#include <cstdint>

namespace
{
// The first half of each symmetric prototype, as stored float bit patterns; the second half mirrors it about the
// centre tap and the last tap is 0.
constexpr std::uint32_t twoTimesHalfBits[16] = {
    0xB7F4B7E5, 0x393D2D23, 0x39E68330, 0xBA7DC2EB, 0xBB0A157A, 0x3B3A63E6, 0x3BDDE7B7, 0xBBC7BBF4,
    0xBC8E86CD, 0x3C2BAD2A, 0x3D21D00F, 0xBC776122, 0xBDB78677, 0x3C98DA51, 0x3E9FF7E5, 0x3EF5C28F,
};

constexpr std::uint32_t fourTimesHalfBits[32] = {
    0x3757E3BE, 0x38641FA4, 0x38D49BA1, 0x38BB68E4, 0xB866B817, 0xB9B24935, 0xBA27469B, 0xBA34A84E,
    0xB9701E26, 0x3A4E65F9, 0x3B02C22A, 0x3B2CD90C, 0x3AF83A86, 0xBA123604, 0xBB846B96, 0xBBDFBFEE,
    0xBBDE0D60, 0xBB25FF31, 0x3BABD386, 0x3C5BD464, 0x3C8D4616, 0x3C4DA6F4, 0xBAD30014, 0xBCAD3B6D,
    0xBD18587E, 0xBD1F487B, 0xBC922064, 0x3CE16F2C, 0x3DB7D9E4, 0x3E1D9CB5, 0x3E4EF5E4, 0x3E6147AE,
};

template <std::size_t Half, std::size_t Phases>
std::array<float, 4 * Half> buildOversamplingSet (const std::uint32_t (&halfBits)[Half])
{
    constexpr std::size_t numTaps = 2 * Half;
    std::array<float, 2 * numTaps> set{};
    for (std::size_t k = 0; k < Half; ++k)
        set[k] = std::bit_cast<float> (halfBits[k]);
    // tap (Half + k) equals tap (Half - 2 - k); the last tap stays 0.
    for (std::size_t k = 0; k + 1 < Half; ++k)
        set[Half + k] = set[Half - 2 - k];

    constexpr std::size_t perPhase = numTaps / Phases;
    for (std::size_t p = 0; p < Phases; ++p)
        for (std::size_t j = 0; j < perPhase; ++j)
            set[numTaps + perPhase * p + j] = set[Phases * j + p];
    return set;
}
} // namespace

const std::array<float, 64>& OversamplingTables::getTwoTimesSet()
{
    static const auto set = buildOversamplingSet<16, 2> (twoTimesHalfBits);
    return set;
}

const std::array<float, 128>& OversamplingTables::getFourTimesSet()
{
    static const auto set = buildOversamplingSet<32, 4> (fourTimesHalfBits);
    return set;
}
