#pragma once

#include <array>

/** One period of a rendered wave: 8,192 entries of T (samples or cubic segments).
    Readers address the table through `data`. */
template <typename T>
struct WaveOctavesStorage
{
    static constexpr int tableSize = 8192;

    std::array<T, tableSize> table{};
    T* data = table.data();
    int length = tableSize;

    WaveOctavesStorage() = default;
    WaveOctavesStorage (const WaveOctavesStorage&) = delete;
    WaveOctavesStorage& operator= (const WaveOctavesStorage&) = delete;
};
