#pragma once

#include <array>
#include <cstdint>

/** One period of a rendered wave: 8,192 entries of T (samples or cubic segments).
    Readers address the table through `data`. */
template <typename T>
struct WaveOctavesStorage
{
    static constexpr int tableSize = 8192;

    std::array<T, tableSize> table{};
    T* data = table.data();
    int length = tableSize;
    /** The fingerprint of the points and render the table was last rendered from (`Wave`), 0 while it holds none. It
        goes with the table, so whoever shares it knows what it holds. */
    std::uint64_t renderedFrom = 0;

    WaveOctavesStorage() = default;
    WaveOctavesStorage (const WaveOctavesStorage&) = delete;
    WaveOctavesStorage& operator= (const WaveOctavesStorage&) = delete;
};
