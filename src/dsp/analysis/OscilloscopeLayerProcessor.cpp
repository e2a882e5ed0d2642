#include "dsp/analysis/OscilloscopeLayerProcessor.h"

#include <algorithm>
#include <cmath>

namespace OscilloscopeLayerDetail
{
/** fmod made non-negative; a result equal to n becomes 0. */
inline float wrap (float x, float n) noexcept
{
    auto r = std::fmod (x, n);
    if (r < 0.0f)
        r += n;
    return r >= n ? 0.0f : r;
}
} // namespace OscilloscopeLayerDetail

void OscilloscopeLayerProcessor::writePair (
    const float* left, const float* right, int count, double sampleRate, bool freeRunning, bool oneShot) noexcept
{
    writeBlock (left, m_trace.m_right != nullptr ? right : nullptr, count, sampleRate, freeRunning, oneShot);
}

void OscilloscopeLayerProcessor::write (
    const float* samples, int count, double sampleRate, bool freeRunning, bool oneShot) noexcept
{
    writeBlock (samples, nullptr, count, sampleRate, freeRunning, oneShot);
}

void OscilloscopeLayerProcessor::setColumn (int index) noexcept
{
    m_trace.m_left[(size_t) index].set (m_leftMin, m_leftMax, 1.0f);
    if (m_trace.m_right != nullptr)
        m_trace.m_right[(size_t) index].set (m_rightMin, m_rightMax, 1.0f);
}

void OscilloscopeLayerProcessor::writeBlock (
    const float* left, const float* right, int count, double sampleRate, bool freeRunning, bool oneShot) noexcept
{
    using OscilloscopeLayerDetail::wrap;
    if (m_trace.m_left == nullptr)
        return;

    // The editor stores the column count before it raises the request: acquire pairs with its release.
    if (m_trace.m_clear.load (std::memory_order_acquire))
    {
        m_numColumns = m_trace.getNumColumns();
        m_position = wrap (m_position, static_cast<float> (m_numColumns));
        const auto value = m_trace.m_clearValue;
        for (int c = 0; c < OscilloscopeTrace::maxColumns; ++c)
        {
            m_trace.m_left[(size_t) c].set (value, value, 0.0f);
            if (m_trace.m_right != nullptr)
                m_trace.m_right[(size_t) c].set (value, value, 0.0f);
        }
        m_trace.m_clear.store (false, std::memory_order_relaxed);
    }
    m_numColumns = std::clamp (m_numColumns, 1, OscilloscopeTrace::maxColumns);
    const auto columns = static_cast<float> (m_numColumns);

    const auto columnsPerSample = static_cast<float> (m_frequency * columns / sampleRate);

    if (! freeRunning && (! oneShot || m_resync))
    {
        // The sample written now met the lane m_delay samples ago.
        m_position = m_phase * columns - static_cast<float> (m_delay) * columnsPerSample;
        if (! oneShot)
            m_position = wrap (m_position, columns);
    }
    m_resync = false;
    if (oneShot && m_position >= columns)
        return;

    const auto take = [&] (int i)
    {
        const auto l = left[i];
        const auto r = right != nullptr ? right[i] : 0.0f;
        return std::pair<float, float>{ l, r };
    };

    if (columnsPerSample < 1.0f)
    {
        for (int i = 0; i < count; ++i)
        {
            const auto [l, r] = take (i);
            const auto c = std::min (m_numColumns - 1, static_cast<int> (m_position));
            m_leftMin = std::min (m_leftMin, l);
            m_leftMax = std::max (m_leftMax, l);
            m_rightMin = std::min (m_rightMin, r);
            m_rightMax = std::max (m_rightMax, r);
            if (c != m_column)
            {
                if (c >= 0)
                    setColumn (c);
                m_column = c;
                m_leftMin = m_leftMax = l;
                m_rightMin = m_rightMax = r;
            }
            m_position += columnsPerSample;
            if (m_position >= columns)
            {
                if (oneShot)
                {
                    m_leftMin = m_leftMax = m_rightMin = m_rightMax = 0.0f;
                    break;
                }
                m_position -= columns;
                m_column = -1;
            }
        }
    }
    else
    {
        int first = 0;
        if (! oneShot && static_cast<int> (static_cast<float> (count) * columnsPerSample) > m_numColumns)
        {
            const auto keep = static_cast<int> (columns / columnsPerSample) + 2;
            if (keep < count)
            {
                m_position = wrap (m_position + static_cast<float> (count - keep) * columnsPerSample, columns);
                m_column = static_cast<int> (m_position) - 1;
                first = count - keep;
            }
        }
        for (int i = first; i < count; ++i)
        {
            const auto [l, r] = take (i);
            const auto c = std::min (m_numColumns - 1, static_cast<int> (m_position));
            for (int k = std::max (0, m_column + 1); k <= c && k < m_numColumns; ++k)
                setColumn (k);
            m_column = c;
            m_leftMin = m_leftMax = l;
            m_rightMin = m_rightMax = r;
            m_position += columnsPerSample;
            if (m_position >= columns)
            {
                for (int k = c + 1; k < m_numColumns; ++k)
                    setColumn (k);
                if (oneShot)
                {
                    m_leftMin = m_leftMax = m_rightMin = m_rightMax = 0.0f;
                    break;
                }
                m_position -= columns;
                m_column = -1;
            }
        }
    }
    m_trace.m_writeHead.store (m_column + 1, std::memory_order_relaxed);
}

void OscilloscopeLayerProcessor::rescale (float ratio) noexcept
{
    if (ratio == 1.0f || m_trace.m_left == nullptr)
        return;
    const auto count = std::clamp (m_numColumns, 1, OscilloscopeTrace::maxColumns);
    const auto behind = [this, count] (float x)
    {
        auto t = static_cast<int> (m_position - x) % count;
        return t < 0 ? t + count : t;
    };
    const auto copy = [this] (int to, int from)
    {
        m_trace.m_left[(size_t) to].copyFrom (m_trace.m_left[(size_t) from]);
        if (m_trace.m_right != nullptr)
            m_trace.m_right[(size_t) to].copyFrom (m_trace.m_right[(size_t) from]);
    };
    if (ratio < 1.0f)
    {
        for (int d = count - 1; d >= 0; --d)
            copy (behind (static_cast<float> (d)), behind (static_cast<float> (d) * ratio));
    }
    else
    {
        int d = 0;
        for (; static_cast<float> (d) * ratio < static_cast<float> (count); ++d)
            copy (behind (static_cast<float> (d)), behind (static_cast<float> (d) * ratio));
        for (; d < count; ++d)
        {
            const auto index = behind (static_cast<float> (d));
            m_trace.m_left[(size_t) index].set (0.0f, 0.0f, 0.0f);
            if (m_trace.m_right != nullptr)
                m_trace.m_right[(size_t) index].set (0.0f, 0.0f, 0.0f);
        }
    }
}
