#pragma once

#include "dsp/Fft.h"

#include <memory>

/** A real FFT of one power-of-two size (at least 32) over pffft. Spectra use pffft's unordered layout, which the
    convolution multiplies in place; transforms are unscaled (an inverse after a forward multiplies by the size).
    One object per thread: the work buffer is shared by the calls. */
class FftPffft final : public Fft
{
public:
    /** Throws std::bad_alloc when the set-up or its buffers cannot be had. */
    explicit FftPffft (int size);
    ~FftPffft() override;

    FftPffft (const FftPffft&) = delete;
    FftPffft& operator= (const FftPffft&) = delete;

    int getSize() const noexcept override { return m_size; }
    bool isComplex() const noexcept override { return false; }
    bool hasUnorderedLayout() const noexcept override { return true; }
    int getAlignment() const noexcept override { return 16; }

    /** Forward transform of `size` floats into the unordered layout; in place allowed. Buffers 16-byte aligned. */
    void forward (const float* input, float* output) noexcept;
    /** Forward transform into the ordered layout: element 0 the zero-frequency term, element 1 the half-rate term,
        then the real and imaginary parts of bins 1 to size / 2 - 1. Unscaled; buffers 16-byte aligned. */
    void forwardOrdered (const float* input, float* output) noexcept;
    /** Inverse of forward, unscaled. */
    void inverse (const float* input, float* output) noexcept;
    /** Copies a spectrum from the unordered layout into the ordered one (`toOrdered`) or back: the same values, moved.
        Not in place; buffers 16-byte aligned. */
    void reorder (const float* input, float* output, bool toOrdered) noexcept;

    /** The spectrum layouts of `transform` and `multiplySpectra`. */
    enum Layout
    {
        ordered = 0,
        unordered = 1
    };

    /** Forward or inverse transform in a layout (0 ordered, 1 unordered); returns false, doing nothing, for any
        other layout. Unscaled; in place allowed; buffers 16-byte aligned. */
    bool transform (const float* input, float* output, bool inverse, int layout) noexcept override;
    /** output[i] = input[i] / size, after an inverse transform. */
    void scale (const float* input, float* output) noexcept override;
    /** Unordered layout: out += a x b (the accumulate of the convolution). Ordered layout: out = a x b, with the
        first pair (the zero-frequency and half-rate terms, both real) multiplied as two real numbers and every
        other pair as a complex number. */
    void multiplySpectra (const float* a, const float* b, float* out, int layout) noexcept override;

    /** A zeroed float buffer of `count` values with the alignment the transforms need. */
    struct AlignedDeleter
    {
        void operator() (float* data) const noexcept;
    };
    using Buffer = std::unique_ptr<float[], AlignedDeleter>;
    static Buffer allocate (int count);

private:
    struct Setup;
    int m_size;
    std::unique_ptr<Setup> m_setup;
    Buffer m_work;
};
