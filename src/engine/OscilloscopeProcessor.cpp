#include "engine/OscilloscopeProcessor.h"

#include "dsp/OscCore.h"
#include "engine/AudioMath.h"

#include <algorithm>
#include <cmath>

OscilloscopeProcessor::OscilloscopeProcessor (const AudioNode* parent, BoolState& editorOpen)
    : AudioNode (parent)
{
    m_audioMath = getServiceProvider().getService<AudioMath> (ServiceDomain::shared);
    auto* flag = &editorOpen;
    m_listeners.push_back (editorOpen.createFunctionListener ([this, flag] { editorOpenChanged (flag->getValue()); }));
    editorOpenChanged (editorOpen.getValue());
}

OscilloscopeProcessor::~OscilloscopeProcessor()
{
    while (! m_listeners.empty())
        m_listeners.pop_back();
    while (! m_layers.empty())
        m_layers.pop_back();
}

void OscilloscopeProcessor::addLayer (OscilloscopeTrace& trace)
{
    m_layers.push_back (std::make_unique<OscilloscopeLayerProcessor> (trace));
    if (m_editorOpen && ! m_frozen)
        trace.m_clear.store (true, std::memory_order_relaxed);
}

void OscilloscopeProcessor::editorOpenChanged (bool open) noexcept
{
    // An editor that opens starts from empty traces, unless the picture is frozen.
    if (open && ! m_editorOpen && ! m_frozen)
        for (auto& layer : m_layers)
            layer->getTrace().m_clear.store (true, std::memory_order_relaxed);
    m_editorOpen = open;
}

bool OscilloscopeProcessor::isOneShot() const noexcept
{
    return m_followOscillator && m_oscillator != nullptr && m_oscillator->isOneShot();
}

void OscilloscopeProcessor::writeLayer (int layer, const StereoPort& port, int count) noexcept
{
    if (! canWrite (layer))
        return;
    const auto n = std::clamp (count, 0, maxBlockSize);
    const float* left = port.getChannel (0);
    const float* right = port.getChannel (1);
    if (! port.isVarying())
    {
        std::fill_n (m_expanded.getChannel (0), n, left[0]);
        std::fill_n (m_expanded.getChannel (1), n, right[0]);
        left = m_expanded.getChannel (0);
        right = m_expanded.getChannel (1);
    }
    auto& writer = *getLayer (layer);
    const auto rate = m_audioMath->getSampleRate();
    if (writer.getTrace().m_right != nullptr)
        writer.writePair (left, right, n, rate, false, isOneShot());
    else
        writer.write (left, n, rate, false, isOneShot());
}

void OscilloscopeProcessor::writePair (int layer, const float* left, const float* right, int numSamples) noexcept
{
    if (! canWrite (layer) || left == nullptr)
        return;
    auto& writer = *getLayer (layer);
    const auto n = std::clamp (numSamples, 0, maxBlockSize);
    const auto rate = m_audioMath->getSampleRate();
    if (writer.getTrace().m_right != nullptr && right != nullptr)
        writer.writePair (left, right, n, rate, false, isOneShot());
    else
        writer.write (left, n, rate, false, isOneShot());
}

void OscilloscopeProcessor::writeOscilloscopeLayer4 (const MonoPort& modulation, int count) noexcept
{
    if (! canWrite (4))
        return;
    const auto n = std::clamp (count, 0, maxBlockSize);
    const float* samples = modulation.data();
    if (! modulation.isVarying())
    {
        std::fill_n (m_expanded.getChannel (0), n, samples[0]);
        samples = m_expanded.getChannel (0);
    }
    auto& writer = *getLayer (4);
    const auto rate = m_audioMath->getSampleRate();
    if (writer.getTrace().m_right != nullptr)
        writer.writePair (samples, samples, n, rate, false, isOneShot());
    else
        writer.write (samples, n, rate, false, isOneShot());
}

void OscilloscopeProcessor::followSweep (double frequency, double phase, bool oneShot) noexcept
{
    if (m_frozen)
        return;
    double position = 0.0;
    if (m_followOscillator && oneShot)
        position = std::clamp (phase, 0.0, 1.0);
    else
    {
        position = phase - std::floor (phase);
        if (position < 0.0)
            position += 1.0;
    }
    for (auto& layer : m_layers)
    {
        layer->m_frequency = static_cast<float> (frequency);
        layer->m_phase = static_cast<float> (position);
        layer->getTrace().m_frequency.store (static_cast<float> (frequency), std::memory_order_relaxed);
    }
}

void OscilloscopeProcessor::setTraceDelay (int samples) noexcept
{
    for (int index = 0; index < numDelayedTraces && index < getNumLayers(); ++index)
        m_layers[static_cast<size_t> (index)]->setDelay (samples);
}

void OscilloscopeProcessor::clearTraces() noexcept
{
    if (m_frozen)
        return;
    for (auto& layer : m_layers)
        layer->getTrace().m_clear.store (true, std::memory_order_relaxed);
}

void OscilloscopeProcessor::requestResync() noexcept
{
    if (m_frozen)
        return;
    for (auto& layer : m_layers)
    {
        layer->m_resync = true;
        layer->getTrace().m_clear.store (true, std::memory_order_relaxed);
    }
}
