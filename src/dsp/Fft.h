#pragma once

/** A real or complex FFT of one fixed size with the spectrum operations the partitioned convolution needs. Spectra
    come in an ordered layout (0) and, where the implementation has one, a faster unordered layout (1). Transforms
    are unscaled. Buffers must have the implementation's alignment. No call allocates. */
class Fft
{
public:
    virtual ~Fft() = default;

    virtual int getSize() const noexcept = 0;
    virtual bool isComplex() const noexcept = 0;
    virtual bool hasUnorderedLayout() const noexcept = 0;
    /** The buffer alignment in bytes. */
    virtual int getAlignment() const noexcept = 0;
    /** Forward or inverse transform in a layout; false, doing nothing, for a layout the implementation lacks. */
    virtual bool transform (const float* input, float* output, bool inverse, int layout) noexcept = 0;
    /** output[i] = input[i] / size. */
    virtual void scale (const float* input, float* output) noexcept = 0;
    /** Unordered layout: out += a x b; ordered layout: out = a x b. */
    virtual void multiplySpectra (const float* a, const float* b, float* out, int layout) noexcept = 0;
};
