#include "dsp/WaveOsc.h"

#include "dsp/WaveData.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr int tableSize = 8192;
constexpr int tableMask = tableSize - 1;

/** The last phase a wave with end mode 0 may stop at: the largest float below 1. */
const double largestBelowOne = static_cast<double> (std::nextafter (1.0f, 0.0f));

/** Played when no wave has been set: the constant 0. */
const WaveData silentWave{};
} // namespace

WaveOsc::WaveOsc (const AudioNode* parent, const Ports& ports, const TransportInputs& transport) noexcept
    : AudioNode (parent)
    , m_ports (ports)
    , m_transport (transport)
{
}

void WaveOsc::setPhase (double cycles) noexcept
{
    m_phase = cycles;
    m_heldPhase = cycles;
}

int WaveOsc::wrapPhase() noexcept
{
    const double whole = std::floor (m_phase);
    m_phase -= whole;
    return static_cast<int> (whole);
}

float WaveOsc::getHeldPhase() const noexcept
{
    return static_cast<float> (std::clamp (m_heldPhase, 0.0, 1.0));
}

double WaveOsc::lastEndPhase() const noexcept
{
    const auto& wave = m_wave != nullptr ? *m_wave : silentWave;
    return wave.endMode != 0 ? 8191.0 / 8192.0 : largestBelowOne;
}

float WaveOsc::getDisplayPhase() const noexcept
{
    if (m_oneShotState != finished)
        return static_cast<float> (m_phase - std::floor (m_phase));

    const double last = lastEndPhase();
    if (m_ports.endPhase != nullptr)
        return static_cast<float> (std::clamp (static_cast<double> (*m_ports.endPhase), 0.03125, last));
    return static_cast<float> (last);
}

void WaveOsc::reset() noexcept
{
    m_phase = 0.0;
    m_heldPhase = 0.0;
    m_oneShotState = finished;
}

double WaveOsc::increment() const noexcept
{
    return m_frequency / m_transport.sampleRate;
}

void WaveOsc::updateEndPhase() noexcept
{
    const auto& wave = m_wave != nullptr ? *m_wave : silentWave;
    if (m_ports.endPhase != nullptr)
    {
        m_endPhase = std::max (0.03125, static_cast<double> (*m_ports.endPhase));
        // Shortened by the 128 table positions (1/64 period) that the glide takes.
        m_endPosition = (m_endPhase + phaseOffset) * tableSize - (wave.endMode != 0 ? 128.0 : 0.0);
    }
    else if (wave.endMode != 0)
    {
        m_endPhase = 8191.0 / 8192.0;
        m_endPosition = 270208.0;
    }
    else
    {
        m_endPhase = largestBelowOne;
        m_endPosition = 270335.0;
    }
}

void WaveOsc::process (int numSamples, int mode) noexcept
{
    auto& port = *m_ports.output;
    const auto& wave = m_wave != nullptr ? *m_wave : silentWave;
    const int n = std::clamp (numSamples, 0, MonoPort::size);

    updateEndPhase();

    m_blockPhase = m_phase - std::floor (m_phase);
    m_displayPhase = m_oneShot ? m_heldPhase : m_blockPhase;
    m_finishedAtBlockStart = m_oneShotState == finished;

    bool ended = false;
    if (m_oneShot && m_oneShotState != running)
    {
        port.setVarying (true);
        m_writePosition = 0;
        writeEnd (n, n);
        ended = mode != 1;
    }

    if (! ended)
    {
        if (mode == 1)
            processConstant (0.0f, n);
        else if (wave.rendered && wave.samples != nullptr && wave.segments != nullptr)
            processTable (n, mode);
        else
            processConstant (wave.constantValue, n);
    }

    if (m_oneShot && m_ports.endPhase != nullptr && ! wave.rendered && wave.constantValue < -0.9f && ! port.isVarying())
        port.expand (n);

    m_lastOutput = port.isVarying() ? port[std::max (0, n - 1)] : port[0];
}

void WaveOsc::processTable (int n, int mode) noexcept
{
    auto& port = *m_ports.output;
    const auto& wave = *m_wave;
    const double inc = increment();

    port.setVarying (true);
    m_writePosition = 0;

    const int quality = m_ports.quality != nullptr ? *m_ports.quality : 1;
    const float* samples = wave.samples->data;
    const Math::CubicSegment* segments = wave.segments->data;

    const int stride = mode == 0 ? 1 : 32;
    const int count = mode == 0 ? n : (n + 31) / 32;
    const double step = stride * inc * tableSize;
    double position = (m_phase + phaseOffset) * tableSize;

    // Bottom marks: the next list position to look for, from the last index read.
    const std::vector<int>* bottoms =
        wave.bottomPoints != nullptr && ! wave.bottomPoints->empty() ? wave.bottomPoints.get() : nullptr;
    std::size_t nextBottom = 0;
    if (bottoms != nullptr)
        nextBottom = static_cast<std::size_t> (std::lower_bound (bottoms->begin(), bottoms->end(), m_lastTableIndex)
                                               - bottoms->begin());

    float* out = port.data();
    for (int v = 0; v < count; ++v)
    {
        const double whole = std::floor (position);
        const int index = static_cast<int> (static_cast<long long> (whole) & tableMask);
        const double fraction = position - whole;

        float value = quality == 0 ? samples[index] : segments[index].valueAt (static_cast<float> (fraction));

        if (bottoms != nullptr)
        {
            bool mark = false;
            if (index < m_lastTableIndex)
            {
                // Wrapped round: positions left at the end of the table were passed.
                mark = nextBottom < bottoms->size();
                nextBottom = 0;
            }
            if (nextBottom < bottoms->size() && index >= (*bottoms)[nextBottom])
                mark = true;
            if (mark)
            {
                value += bottomMark;
                while (nextBottom < bottoms->size() && (*bottoms)[nextBottom] <= index)
                    ++nextBottom;
            }
            m_lastTableIndex = index;
        }

        out[m_writePosition++] = value;
        position += step;

        if (m_oneShot && position >= m_endPosition)
        {
            if (m_oneShotState == running)
                beginEnd();
            const int samplesWritten = std::min (n, (v + 1) * stride);
            writeEnd (n, n - samplesWritten);
            return;
        }
    }

    if (mode == 0)
        m_phase = position / tableSize;
    else
        m_phase += n * inc;
    m_heldPhase = std::min (m_endPhase, m_heldPhase + n * inc);
}

void WaveOsc::processConstant (float value, int n) noexcept
{
    auto& port = *m_ports.output;
    const double inc = increment();
    port.setConstant (value);

    const double advance = n * inc;
    const double position = (m_phase + phaseOffset) * tableSize;
    if (m_oneShot && m_endPosition <= position + tableSize * advance)
    {
        if (m_oneShotState == running)
            beginEnd();
        port.expand (n);

        // The samples that precede the end keep the constant; the rest end the run.
        int before = 0;
        const double perSample = inc * tableSize;
        if (perSample > 0.0)
        {
            const double h = (m_endPosition - position) / perSample;
            if (h > 0.0)
                before = static_cast<int> (std::min (h, static_cast<double> (n)));
        }
        m_writePosition = before;
        writeEnd (n, n - before);
        return;
    }

    m_phase += advance;
    m_heldPhase = std::min (m_endPhase, m_heldPhase + advance);
}

void WaveOsc::beginEnd() noexcept
{
    const auto& port = *m_ports.output;
    const auto& wave = m_wave != nullptr ? *m_wave : silentWave;
    m_glideStart = port.isVarying() && m_writePosition > 0 ? port[m_writePosition - 1] : port[0];

    if (wave.endMode == 0)
        m_oneShotState = finished;
    else
    {
        m_oneShotState = gliding;
        m_glideProgress = 0.0;
    }
}

float WaveOsc::endValue() const noexcept
{
    if (m_hasEndValueOverride)
        return m_endValueOverride;
    const auto& wave = m_wave != nullptr ? *m_wave : silentWave;
    if (m_ports.endPhase == nullptr)
        return wave.endValue;

    float e = wave.constantValue;
    if (wave.rendered && wave.segments != nullptr)
    {
        const double position = m_endPhase * tableSize;
        const int whole = std::max (0, static_cast<int> (position));
        e = wave.segments->data[whole & tableMask].valueAt (static_cast<float> (position - whole));
    }
    // Near the limits the end snaps onto them, so a wave drawn to the edge ends there.
    if (e > 0.9f)
        return 1.0f;
    if (e < -0.9f)
        return -1.0f;
    return e;
}

void WaveOsc::writeEnd (int numSamples, int remaining) noexcept
{
    auto& port = *m_ports.output;
    const double inc = increment();
    const float target = endValue();
    remaining = std::clamp (remaining, 0, MonoPort::size - m_writePosition);
    float* out = port.data();

    if (m_oneShotState == gliding)
    {
        for (int r = 0; r < remaining; ++r)
        {
            m_glideProgress = std::min (1.0, m_glideProgress + 64.0 * inc);
            out[m_writePosition++] = m_glideStart + (target - m_glideStart) * static_cast<float> (m_glideProgress);
            if (m_glideProgress >= 1.0)
                m_oneShotState = finished;
        }
    }
    else if (remaining >= numSamples)
        port.setConstant (target);
    else
        for (int r = 0; r < remaining; ++r)
            out[m_writePosition++] = target;

    m_phase += numSamples * inc;
    m_heldPhase = m_endPhase;
}
