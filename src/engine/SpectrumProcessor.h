#pragma once

#include "dsp/FftPffft.h"
#include "dsp/Port.h"

class SharedObjects;

/** The spectrum analyser behind the module editors' crossover displays: it collects the chain signal (mid of left
    and right) into two half-overlapping 2,048-sample frames, and at every 1,024 samples windows one frame with a
    periodic Hann window, transforms it and folds the 1,024 bin magnitudes into the shared spectrum display buffer,
    rising at once and falling by a fifth of the difference per frame.

    Built with the processor (message thread); `process` runs on the audio thread without allocation or lock. The
    editor reads the display buffer without a lock. */
class SpectrumProcessor
{
public:
    static constexpr int size = 2048;

    /** Sizes the display buffer of the shared objects to `size` zeroed floats. */
    explicit SpectrumProcessor (SharedObjects& sharedObjects);

    /** Feeds the first `length` samples of a port (zeros for a constant block). Audio thread. */
    void process (const StereoPort& port, int length) noexcept;

private:
    void analyse (float* frame) noexcept;

    SharedObjects& m_sharedObjects;
    FftPffft m_fft{ size };
    FftPffft::Buffer m_window = FftPffft::allocate (size);
    FftPffft::Buffer m_frameA = FftPffft::allocate (size);
    FftPffft::Buffer m_frameB = FftPffft::allocate (size);
    FftPffft::Buffer m_output = FftPffft::allocate (size);
    int m_position = 0;
};
