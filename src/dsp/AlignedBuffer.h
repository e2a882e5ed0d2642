#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

/** A heap block of samples whose first element lies on an Alignment-byte boundary.

    It keeps the raw allocation just in front of the aligned data, so a single
    pointer is enough to release it. A failed allocation leaves `data()` null and
    `size()` 0. Freshly allocated blocks are zero-filled here; users clear again on
    re-use. Message thread (allocation); reading and writing the samples is
    allowed on any thread that owns the buffer at the time.
*/
template <typename T, int Alignment>
class AlignedBuffer
{
public:
    static_assert (std::is_trivially_copyable_v<T>);
    static_assert (Alignment >= 8 && (Alignment & (Alignment - 1)) == 0);

    AlignedBuffer() = default;
    explicit AlignedBuffer (int numElements) { allocate (numElements); }
    ~AlignedBuffer() { release(); }

    AlignedBuffer (const AlignedBuffer&) = delete;
    AlignedBuffer& operator= (const AlignedBuffer&) = delete;

    AlignedBuffer (AlignedBuffer&& other) noexcept
        : m_data (other.m_data)
        , m_size (other.m_size)
    {
        other.m_data = nullptr;
        other.m_size = 0;
    }

    AlignedBuffer& operator= (AlignedBuffer&& other) noexcept
    {
        if (this != &other)
        {
            release();
            m_data = other.m_data;
            m_size = other.m_size;
            other.m_data = nullptr;
            other.m_size = 0;
        }
        return *this;
    }

    /** Replaces the block by a zero-filled one of numElements; returns false when the
        allocation failed (the buffer is then empty). */
    bool allocate (int numElements)
    {
        release();
        if (numElements <= 0)
            return true;

        // Room for the alignment slack and for the raw pointer stored in front of the data.
        const auto bytes = static_cast<std::size_t> (numElements) * sizeof (T) + Alignment + sizeof (void*) - 1;
        auto* raw = static_cast<std::uint8_t*> (std::malloc (bytes));
        if (raw == nullptr)
            return false;

        auto address = reinterpret_cast<std::uintptr_t> (raw) + sizeof (void*) + Alignment - 1;
        address &= ~static_cast<std::uintptr_t> (Alignment - 1);
        auto* aligned = reinterpret_cast<std::uint8_t*> (address);
        std::memcpy (aligned - sizeof (void*), &raw, sizeof (void*));

        m_data = reinterpret_cast<T*> (aligned);
        m_size = numElements;
        std::memset (static_cast<void*> (m_data), 0, static_cast<std::size_t> (numElements) * sizeof (T));
        return true;
    }

    void release() noexcept
    {
        if (m_data != nullptr)
        {
            void* raw = nullptr;
            std::memcpy (&raw, reinterpret_cast<std::uint8_t*> (m_data) - sizeof (void*), sizeof (void*));
            std::free (raw);
        }
        m_data = nullptr;
        m_size = 0;
    }

    T* data() noexcept { return m_data; }
    const T* data() const noexcept { return m_data; }
    int size() const noexcept { return m_size; }

    T& operator[] (int index) noexcept { return m_data[index]; }
    const T& operator[] (int index) const noexcept { return m_data[index]; }

private:
    T* m_data = nullptr;
    int m_size = 0;
};
