#include "dsp/ConvolutionWarmTail.h"

#include <algorithm>
#include <cstring>

std::shared_ptr<const ConvolutionWarmTail> ConvolutionWarmTail::make (const juce::AudioBuffer<float>& response,
                                                                      int length,
                                                                      const float* left,
                                                                      const float* right,
                                                                      int frames,
                                                                      std::int64_t cut,
                                                                      const void* source)
{
    const int responseLength = std::min (length, response.getNumSamples());
    if (responseLength <= 0 || response.getNumChannels() <= 0 || frames <= 0 || left == nullptr)
        return nullptr;

    // Only the input that still rings at `lead` frames before the cut counts.
    const int used = (int) std::min<std::int64_t> (frames, (std::int64_t) lead + responseLength);
    int size = 32;
    while (size < used + responseLength)
        size <<= 1;

    std::shared_ptr<ConvolutionWarmTail> tail (new ConvolutionWarmTail());
    tail->m_cut = cut;
    tail->m_size = lead + responseLength;
    tail->m_source = source;

    // One linear convolution per channel in one transform: sample n of the product lies at frame cut - used + n.
    FftPffft fft (size);
    auto input = FftPffft::allocate (size);
    auto kernel = FftPffft::allocate (size);
    auto product = FftPffft::allocate (size);
    const float* inputs[2] = { left + (frames - used), (right != nullptr ? right : left) + (frames - used) };
    bool rings = false;
    for (int c = 0; c < 2; ++c)
    {
        std::fill_n (input.get(), size, 0.0f);
        std::copy_n (inputs[c], used, input.get());
        std::fill_n (kernel.get(), size, 0.0f);
        std::copy_n (response.getReadPointer (std::min (c, response.getNumChannels() - 1)),
                     responseLength,
                     kernel.get());
        fft.forward (input.get(), input.get());
        fft.forward (kernel.get(), kernel.get());
        std::fill_n (product.get(), size, 0.0f);
        fft.multiplySpectra (input.get(), kernel.get(), product.get(), FftPffft::unordered);
        fft.inverse (product.get(), product.get());
        fft.scale (product.get(), product.get());

        auto samples = FftPffft::allocate (tail->m_size);
        // Output frame cut - lead + k is product sample used - lead + k (none before the first input frame).
        const int first = used - lead;
        for (int k = 0; k < tail->m_size; ++k)
        {
            const int n = first + k;
            samples[(size_t) k] = n >= 0 && n < size ? product[(size_t) n] : 0.0f;
            rings = rings || samples[(size_t) k] != 0.0f;
        }
        (c == 0 ? tail->m_left : tail->m_right) = std::move (samples);
    }
    if (! rings)
        return nullptr;
    return tail;
}
