#include "dsp/analysis/PitchDetector.h"

#include "dsp/FftPffft.h"
#include "dsp/RingBuffer.h"

#include <cmath>

PitchDetector::PitchDetector (const AudioNode* parent, const MonoPort* input, double sampleRate)
    : AudioNode (parent)
    , m_input (input)
{
    // The symmetric Hann window of 512 points, scaled so that its samples sum to 512 (room kept for 776).
    m_window.reserve (776);
    m_window.resize (frameLength);
    double sum = 0.0;
    for (int n = 0; n < frameLength; ++n)
    {
        const auto w = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * n / (frameLength - 1));
        m_window[static_cast<size_t> (n)] = static_cast<float> (w);
        sum += w;
    }
    for (auto& w : m_window)
        w = static_cast<float> (w * frameLength / sum);

    if (sampleRate > 0.0)
        sampleRateChanged (sampleRate);
}

PitchDetector::~PitchDetector() = default;

void PitchDetector::sampleRateChanged (double sampleRate)
{
    if (! (sampleRate > 0.0))
        return;
    m_sampleRate = sampleRate;
    m_ratio = analysisRate / sampleRate;
    m_analysisRateInt = static_cast<int> (analysisRate);
    m_hostFrameLength = m_hostFrameLengthCopy = static_cast<int> (std::ceil (frameLength / m_ratio));

    // A 16-tap windowed-sinc read resamples the history.
    // The smallest power of two above the analysis second, one host frame and 511 samples.
    const auto size = juce::nextPowerOfTwo (m_analysisRateInt + m_hostFrameLength + 512);
    auto history = std::make_unique<RingBuffer> (size, 1);
    history->silentCount = static_cast<std::uint32_t> (history->getSize());
    history->taps = 15;
    history->gain = RingBuffer::computeGain (15);
    m_history = std::move (history);

    m_frame.assign (frameLength, 0.0f);
    m_fft = std::make_unique<FftPffft> (frameLength);
    m_fftDouble = std::make_unique<FftPffft> (2 * frameLength);
    m_spectrum.resize (2 * frameLength);
    m_spectrum2.resize (2 * frameLength);
    m_work[0].resize (frameLength / 2);
    for (size_t index = 1; index < m_work.size(); ++index)
        m_work[index].resize (frameLength);
    for (auto* list : { &m_autocorrelationPeaks, &m_cepstrumPeaks })
        list->reserve (reservedRecords);
    m_candidates.reserve (reservedRecords);

    m_binSpacing = analysisRate / (frameLength / 2);
    m_nyquist = 5512.5;
    m_nyquistFactor = sampleRate / m_nyquist;
    m_binFactor = sampleRate / m_binSpacing;
}
