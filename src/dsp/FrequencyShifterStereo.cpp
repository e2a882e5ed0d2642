#include "dsp/FrequencyShifterStereo.h"

#include "dsp/HalfBandAllpassDesign.h"
#include "dsp/TransportInputs.h"
#include "state/ValueAdapter.h"

#include <algorithm>
#include <cmath>

//==============================================================================
void FrequencyShifterAllpassChain::setCoefficients (const double* coefficients, int count, int first)
{
    m_coefficients.clear();
    for (int i = first; i < count; i += 2)
        m_coefficients.push_back ((float) coefficients[i]);
    m_memory.assign (m_coefficients.size(), Memory{});
}

float FrequencyShifterAllpassChain::process (float x) noexcept
{
    // Each section in z^-2, a quarter of the rate up: y[n] = a (x[n] + y[n - 2]) - x[n - 2].
    for (std::size_t s = 0; s < m_coefficients.size(); ++s)
    {
        auto& m = m_memory[s];
        const float y = m_coefficients[s] * (x + m.y2) - m.x2;
        m.x2 = m.x1;
        m.x1 = x;
        m.y2 = m.y1;
        m.y1 = y;
        x = y;
    }
    return x;
}

void FrequencyShifterAllpassChain::clear() noexcept
{
    std::fill (m_memory.begin(), m_memory.end(), Memory{});
}

bool FrequencyShifterAllpassChain::isClear() const noexcept
{
    return std::all_of (m_memory.begin(),
                        m_memory.end(),
                        [] (const Memory& m) { return m.x1 == 0.0f && m.x2 == 0.0f && m.y1 == 0.0f && m.y2 == 0.0f; });
}

//==============================================================================
template <int N>
FrequencyShifterStereo<N>::FrequencyShifterStereo (const AudioNode* parent,
                                                   StereoPort* band,
                                                   const FrequencyShifterInputs& inputs,
                                                   const TransportInputs& transport,
                                                   SampleRateSource* rates)
    : FrequencyShifterEngine (parent, AudioClient::Ports{ band })
    , m_inputs (inputs)
    , m_transport (transport)
    , m_rates (rates)
{
    constexpr int smallCount = std::min (N, 8);
    std::array<double, N> main{};
    std::array<double, smallCount> small{};
    designHalfBandAllpassCoefficients (main.data(), N);
    designHalfBandAllpassCoefficients (small.data(), smallCount);
    for (auto& channel : m_channels)
        for (int branch = 0; branch < 2; ++branch)
        {
            channel.main[(std::size_t) branch].setCoefficients (main.data(), N, branch);
            channel.small[(std::size_t) branch].setCoefficients (small.data(), smallCount, branch);
        }

    if (m_rates != nullptr)
        m_rates->followSampleRate (*this);
    else
        sampleRateChanged (transport.sampleRate);
}

template <int N>
FrequencyShifterStereo<N>::~FrequencyShifterStereo()
{
    if (m_rates != nullptr)
        m_rates->stopFollowing (*this);
}

template <int N>
void FrequencyShifterStereo<N>::sampleRateChanged (double sampleRate)
{
    const auto a = (int) std::clamp (sampleRate * 3.0, 0.0, 1.0e8) + 511;
    int size = a;
    for (int shift = 1; shift < 32; shift <<= 1)
        size |= size >> shift;
    size += 1;
    const int count = size >= 2 ? size : 1;
    for (auto& ring : m_rings)
    {
        if (ring.capacity != count)
        {
            ring.data.allocate (count);
            ring.capacity = ring.data.size();
        }
        ring.size = std::min (size, ring.capacity);
        ring.mask = std::max (0, count - 1);
        if (ring.data.data() != nullptr)
            std::fill_n (ring.data.data(), ring.size, 0.0f);
        ring.writeIndex = 0;
    }
}

template <int N>
void FrequencyShifterStereo<N>::reset() noexcept
{
    for (auto& channel : m_channels)
        for (int branch = 0; branch < 2; ++branch)
        {
            channel.main[(std::size_t) branch].clear();
            channel.small[(std::size_t) branch].clear();
        }
    for (auto& channel : m_channels)
        channel.previous = 0.0f;
    // The rings hold nothing the processing reads; they start over without being swept on the audio thread.
    for (auto& ring : m_rings)
        ring.writeIndex = 0;
    resetPhases();
}

double FrequencyShifterEngine::shiftHertz (int range, float lane, double tempo) noexcept
{
    const double beatsPerSecond = std::max (1.0, tempo) / 60.0;
    double span = 0.0;
    switch (range)
    {
        case 0:
            span = 1.0;
            break;
        case 1:
            span = 10.0;
            break;
        case 2:
            span = 100.0;
            break;
        case 3:
            span = 1000.0;
            break;
        case 4:
            span = 18000.0;
            break;
        case 5:
            span = beatsPerSecond / 4.0;
            break;
        case 6:
            span = beatsPerSecond;
            break;
        case 7:
            span = beatsPerSecond * 4.0;
            break;
        default:
            break;
    }
    const double bipolar = std::clamp (2.0 * (double) lane - 1.0, -1.0, 1.0);
    return std::isfinite (bipolar) ? bipolar * span : 0.0;
}

template <int N>
void FrequencyShifterStereo<N>::process (int numSamples) noexcept
{
    auto* port = m_ports.audio;
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    const double rate = m_transport.sampleRate;
    if (port == nullptr || n == 0 || ! (rate > 0.0))
        return;
    if (! port->isVarying())
        port->expand (n);

    const int range = m_inputs.shiftRange != nullptr ? m_inputs.shiftRange->getValueIndex() : 3;
    const MonoPort* lane = m_inputs.shiftLane;
    const bool laneVaries = lane != nullptr && lane->isVarying();
    const float constantLane = lane != nullptr ? (*lane)[0] : 0.5f;
    const double twoPi = 2.0 * 3.141592653589793;

    double increment = shiftHertz (range, constantLane, m_transport.tempo) / rate;
    for (int c = 0; c < 2; ++c)
    {
        auto& channel = m_channels[(std::size_t) c];
        float* samples = port->getChannel (c);
        double phase = m_phases[(std::size_t) c];
        for (int i = 0; i < n; ++i)
        {
            if (laneVaries)
                increment = shiftHertz (range, (*lane)[i], m_transport.tempo) / rate;
            const float x = samples[i];
            const float inPhase = channel.main[0].process (x);
            const float quadrature = channel.main[1].process (channel.previous);
            channel.previous = x;
            const double angle = twoPi * phase;
            samples[i] = (float) ((double) inPhase * std::cos (angle) - (double) quadrature * std::sin (angle));
            phase += increment;
            phase -= std::floor (phase);
        }
        m_phases[(std::size_t) c] = phase;
    }
    port->setVarying (true);
}

namespace FrequencyShifterDetail
{
/** The coefficients of a branch pair in design order: branch 0 holds the even-indexed ones, branch 1 the odd. */
std::vector<float> interleave (const std::array<FrequencyShifterAllpassChain, 2>& branches)
{
    const auto& even = branches[0].getCoefficients();
    const auto& odd = branches[1].getCoefficients();
    std::vector<float> merged;
    for (std::size_t i = 0; i < even.size(); ++i)
    {
        merged.push_back (even[i]);
        if (i < odd.size())
            merged.push_back (odd[i]);
    }
    return merged;
}
} // namespace FrequencyShifterDetail

template <int N>
std::vector<float> FrequencyShifterStereo<N>::getMainCoefficients (int channel) const
{
    return FrequencyShifterDetail::interleave (m_channels[(std::size_t) channel].main);
}

template <int N>
std::vector<float> FrequencyShifterStereo<N>::getSmallCoefficients (int channel) const
{
    return FrequencyShifterDetail::interleave (m_channels[(std::size_t) channel].small);
}

template <int N>
bool FrequencyShifterStereo<N>::networksAreClear() const noexcept
{
    for (const auto& channel : m_channels)
        for (int branch = 0; branch < 2; ++branch)
            if (! channel.main[(std::size_t) branch].isClear() || ! channel.small[(std::size_t) branch].isClear())
                return false;
    return true;
}

template class FrequencyShifterStereo<4>;
template class FrequencyShifterStereo<8>;
template class FrequencyShifterStereo<16>;
template class FrequencyShifterStereo<32>;
template class FrequencyShifterStereo<64>;
template class FrequencyShifterStereo<128>;
template class FrequencyShifterStereo<256>;
