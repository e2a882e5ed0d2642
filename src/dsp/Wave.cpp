#include "dsp/Wave.h"

#include "core/JuceHeaders.h"

#include "dsp/NextWaveYProvider.h"
#include "dsp/WaveData.h"

#include <algorithm>
#include <bit>
#include <cmath>

Wave::Wave (WaveData& target, int id, std::unique_ptr<const NextWaveYProvider> provider)
    : m_target (target)
    , m_id (id)
    , m_provider (std::move (provider))
{
}

Wave::~Wave() = default;

void Wave::stateChanged (int changeKind) noexcept
{
    if (changeKind != forcedChangeKind)
        m_dirty = true;
}

void Wave::setRenderBuffer (float* buffer, int length) noexcept
{
    m_renderBuffer = buffer;
    m_renderBufferLength = length;
}

void Wave::update (std::span<const WavePoint> points)
{
    if (! m_dirty)
        return;

    constexpr int size = WavePoint::waveSize;
    jassert (m_renderBuffer != nullptr && m_renderBufferLength >= size);

    bool renders = false;
    float constant = 0.0f;
    if (! points.empty())
    {
        const float first = points.front().y;
        float largest = 0.0f;
        for (const auto& p : points)
            largest = std::max (largest, std::abs (p.y - first));

        if (largest > 0.0f)
            renders = true;
        else if (m_provider != nullptr)
        {
            const float next = m_provider->getNextY (points);
            renders = std::isnan (next) || next != first;
        }
        constant = first;
    }

    // Tables are never made here (this runs on the audio thread): until the message thread's arrive, the target
    // keeps what it has and the wave stays dirty.
    if (renders && (m_target.samples == nullptr || m_target.segments == nullptr))
        return;
    m_dirty = false;

    if (renders && m_renderBuffer != nullptr && m_renderBufferLength >= size)
    {
        m_target.rendered = true;
        auto& samples = *m_target.samples;
        auto& segments = *m_target.segments;
        // A provider's next value is its own: only a wave without one is known by its points.
        const auto fingerprint = m_provider == nullptr ? fingerprintOf (points) : 0;
        if (fingerprint != 0 && samples.renderedFrom == fingerprint && segments.renderedFrom == fingerprint)
        {
            m_target.firstSample = samples.data[0];
            m_target.lastSample = samples.data[size - 1];
            publishKeptTable (points);
        }
        else
        {
            m_spline.setPoints (points, 1, m_provider.get());
            m_spline.render (m_renderBuffer, size);
            m_target.firstSample = m_renderBuffer[0];
            m_target.lastSample = m_renderBuffer[size - 1];
            publishTable (m_renderBuffer, points);
            samples.renderedFrom = segments.renderedFrom = fingerprint;
        }
    }
    else
    {
        m_target.rendered = false;
        m_target.constantValue = constant;
        publishConstant (constant);
    }

    // End value: a hard point at the end of the period (the earliest of those at
    // x >= 8191), else a hard point at its start (x < 1), else the wave's last value.
    if (points.empty())
    {
        m_target.endValue = 0.0f;
        return;
    }

    const WavePoint* hardAtEnd = nullptr;
    for (auto it = points.rbegin(); it != points.rend() && it->x >= size - 1; ++it)
        if (it->factor == WavePoint::hard)
            hardAtEnd = &*it;
    if (hardAtEnd != nullptr)
    {
        m_target.endValue = hardAtEnd->y;
        return;
    }

    for (auto it = points.begin(); it != points.end() && it->x < 1; ++it)
        if (it->factor == WavePoint::hard)
        {
            m_target.endValue = it->y;
            return;
        }

    m_target.endValue = m_target.rendered ? m_target.lastSample : m_target.constantValue;
}

void Wave::publishTable (const float* samples, std::span<const WavePoint>) noexcept
{
    std::copy (samples, samples + WavePoint::waveSize, m_target.samples->data);
}

void Wave::publishKeptTable (std::span<const WavePoint>) noexcept {}

void Wave::publishConstant (float) noexcept {}

std::uint32_t Wave::renderVariant() const noexcept
{
    return 0;
}

std::uint64_t Wave::fingerprintOf (std::span<const WavePoint> points) const noexcept
{
    // Every field of every point and how this wave renders them, a word at a time, then mixed through (splitmix64's
    // finaliser): a few microseconds for the 500 points a wave may have, where a render takes over a hundred.
    std::uint64_t hash = 0x9e3779b97f4a7c15ull;
    const auto add = [&hash] (std::uint32_t word) { hash = (hash ^ word) * 0x100000001b3ull; };
    add (renderVariant());
    add (static_cast<std::uint32_t> (points.size()));
    for (const auto& p : points)
    {
        add (static_cast<std::uint32_t> (p.x));
        add (std::bit_cast<std::uint32_t> (p.y));
        add (static_cast<std::uint32_t> (p.factor));
    }
    hash = (hash ^ (hash >> 30)) * 0xbf58476d1ce4e5b9ull;
    hash = (hash ^ (hash >> 27)) * 0x94d049bb133111ebull;
    hash ^= hash >> 31;
    return hash != 0 ? hash : 1;
}
