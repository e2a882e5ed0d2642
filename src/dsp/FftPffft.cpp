#include "dsp/FftPffft.h"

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

void FftPffft::reorder (const float* input, float* output, bool toOrdered) noexcept
{
    pffft_zreorder (m_setup->setup, input, output, toOrdered ? PFFFT_FORWARD : PFFFT_BACKWARD);
}

bool FftPffft::transform (const float* input, float* output, bool inverse, int layout) noexcept
{
    const auto direction = inverse ? PFFFT_BACKWARD : PFFFT_FORWARD;
    if (layout == ordered)
        pffft_transform_ordered (m_setup->setup, input, output, m_work.get(), direction);
    else if (layout == unordered)
        pffft_transform (m_setup->setup, input, output, m_work.get(), direction);
    else
        return false;
    return true;
}

void FftPffft::scale (const float* input, float* output) noexcept
{
    const float factor = 1.0f / (float) m_size;
    for (int i = 0; i < m_size; ++i)
        output[i] = input[i] * factor;
}

void FftPffft::multiplySpectra (const float* a, const float* b, float* out, int layout) noexcept
{
    if (layout == unordered)
    {
        pffft_zconvolve_accumulate (m_setup->setup, a, b, out, 1.0f);
        return;
    }
    if (layout != ordered)
        return;

    // The first pair holds two real terms (zero frequency and half rate), not one complex bin.
    out[0] = a[0] * b[0];
    out[1] = a[1] * b[1];
    for (int i = 2; i < m_size; i += 2)
    {
        const float re = a[i] * b[i] - a[i + 1] * b[i + 1];
        const float im = a[i] * b[i + 1] + a[i + 1] * b[i];
        out[i] = re;
        out[i + 1] = im;
    }
}
