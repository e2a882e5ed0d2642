#include "engine/FftPffft.h"

#include <pffft.h>

#include <cstring>
#include <new>

struct FftPffft::Setup
{
    PFFFT_Setup* setup = nullptr;
    ~Setup()
    {
        if (setup != nullptr)
            pffft_destroy_setup (setup);
    }
};

void FftPffft::AlignedDeleter::operator() (float* data) const noexcept
{
    pffft_aligned_free (data);
}

FftPffft::Buffer FftPffft::allocate (int count)
{
    auto* data = static_cast<float*> (pffft_aligned_malloc (sizeof (float) * (size_t) (count > 0 ? count : 1)));
    if (data == nullptr)
        throw std::bad_alloc();
    std::memset (data, 0, sizeof (float) * (size_t) (count > 0 ? count : 1));
    return Buffer (data);
}

FftPffft::FftPffft (int size)
    : m_size (size)
    , m_setup (std::make_unique<Setup>())
{
    m_setup->setup = pffft_new_setup (size, PFFFT_REAL);
    if (m_setup->setup == nullptr)
        throw std::bad_alloc();
    m_work = allocate (size);
}

FftPffft::~FftPffft() = default;

void FftPffft::forward (const float* input, float* output) noexcept
{
    pffft_transform (m_setup->setup, input, output, m_work.get(), PFFFT_FORWARD);
}

void FftPffft::forwardOrdered (const float* input, float* output) noexcept
{
    pffft_transform_ordered (m_setup->setup, input, output, m_work.get(), PFFFT_FORWARD);
}

void FftPffft::inverse (const float* input, float* output) noexcept
{
    pffft_transform (m_setup->setup, input, output, m_work.get(), PFFFT_BACKWARD);
}
