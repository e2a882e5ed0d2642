#include "dsp/FftPffft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST (FftPffft, LayoutsRoundTripAndAnUnknownLayoutIsRefused)
{
    FftPffft fft (512);
    auto input = FftPffft::allocate (512), spectrum = FftPffft::allocate (512), back = FftPffft::allocate (512);
    for (size_t i = 0; i < 512; ++i)
        input[i] = std::sin ((float) i * 0.3f) + 0.1f * (float) (i % 7);

    for (int layout : { (int) FftPffft::ordered, (int) FftPffft::unordered })
    {
        ASSERT_TRUE (fft.transform (input.get(), spectrum.get(), false, layout));
        ASSERT_TRUE (fft.transform (spectrum.get(), back.get(), true, layout));
        fft.scale (back.get(), back.get());
        for (size_t i = 0; i < 512; ++i)
            ASSERT_NEAR (back[i], input[i], 1.0e-5f) << "layout " << layout << " sample " << i;
    }

    back[0] = 42.0f;
    EXPECT_FALSE (fft.transform (input.get(), back.get(), false, 2));
    EXPECT_EQ (back[0], 42.0f);
}

TEST (FftPffft, SpectraMultiplyAsTheConvolutionOfTheirSignals)
{
    FftPffft fft (64);
    auto a = FftPffft::allocate (64), b = FftPffft::allocate (64), impulse = FftPffft::allocate (64);
    for (size_t i = 0; i < 16; ++i)
    {
        a[i] = (float) (i + 1);
        b[i] = (float) (16 - i) * 0.5f;
    }
    impulse[0] = 1.0f;

    // Circular convolution of a and b (no wrap: 16 + 16 < 64), computed directly.
    std::vector<float> expected (64, 0.0f);
    for (size_t i = 0; i < 16; ++i)
        for (size_t j = 0; j < 16; ++j)
            expected[i + j] += a[i] * b[j];

    for (int layout : { (int) FftPffft::ordered, (int) FftPffft::unordered })
    {
        auto sa = FftPffft::allocate (64), sb = FftPffft::allocate (64), product = FftPffft::allocate (64);
        fft.transform (a.get(), sa.get(), false, layout);
        fft.transform (b.get(), sb.get(), false, layout);
        fft.multiplySpectra (sa.get(), sb.get(), product.get(), layout);
        fft.transform (product.get(), product.get(), true, layout);
        fft.scale (product.get(), product.get());
        for (size_t i = 0; i < 64; ++i)
            ASSERT_NEAR (product[i], expected[i], 1.0e-3f) << "layout " << layout << " sample " << i;
    }

    // The unordered multiply accumulates: a unit impulse's spectrum times a spectrum, added into zeros, is that
    // spectrum.
    auto si = FftPffft::allocate (64), sa = FftPffft::allocate (64), sum = FftPffft::allocate (64);
    fft.forward (impulse.get(), si.get());
    fft.forward (a.get(), sa.get());
    fft.multiplySpectra (si.get(), sa.get(), sum.get(), FftPffft::unordered);
    for (size_t i = 0; i < 64; ++i)
        ASSERT_NEAR (sum[i], sa[i], 1.0e-4f);
}
