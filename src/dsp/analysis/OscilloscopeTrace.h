#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

/** One displayed column of an oscilloscope trace. The fields are relaxed atomics: the audio thread writes whole
    columns while the editor reads and fades them, and a column whose minimum and maximum come from different
    writes is acceptable on screen. */
struct OscilloscopeColumn
{
    std::atomic<float> min{ 0.0f };
    std::atomic<float> max{ 0.0f };
    /** 1 when written, 0 after a clear; the view lowers it as the column ages. */
    std::atomic<float> intensity{ 0.0f };

    void set (float low, float high, float weight) noexcept
    {
        min.store (low, std::memory_order_relaxed);
        max.store (high, std::memory_order_relaxed);
        intensity.store (weight, std::memory_order_relaxed);
    }

    void copyFrom (const OscilloscopeColumn& other) noexcept
    {
        set (other.min.load (std::memory_order_relaxed),
             other.max.load (std::memory_order_relaxed),
             other.intensity.load (std::memory_order_relaxed));
    }
};

/** A column buffer shared between the audio thread (writer) and the editor (reader): one signal reduced to at most
    1,019 columns of {minimum, maximum, intensity}, one or two channels. The requested column count and the clear
    request come from the editor, the write head and the sweep frequency from the audio thread. */
struct OscilloscopeTrace
{
    static constexpr int maxColumns = 1019;

    /** Allocates the column arrays (message thread, once). */
    void init (bool twoChannels)
    {
        m_left = std::make_unique<OscilloscopeColumn[]> (maxColumns);
        m_right = twoChannels ? std::make_unique<OscilloscopeColumn[]> (maxColumns) : nullptr;
    }

    /** The editor's column request, clamped to 1..1,019. Message thread. */
    void setNumColumns (int columns) noexcept
    {
        m_numColumns.store (columns < 1 ? 1 : (columns > maxColumns ? maxColumns : columns), std::memory_order_relaxed);
    }

    /** The requested column count, always within 1..1,019. */
    int getNumColumns() const noexcept
    {
        const auto columns = m_numColumns.load (std::memory_order_relaxed);
        return columns < 1 ? 1 : (columns > maxColumns ? maxColumns : columns);
    }

    std::unique_ptr<OscilloscopeColumn[]> m_left;
    std::unique_ptr<OscilloscopeColumn[]> m_right;
    std::atomic<std::int32_t> m_numColumns{ maxColumns };
    std::atomic<bool> m_clear{ false };
    /** The index after the column written last (0 when none). */
    std::atomic<std::int32_t> m_writeHead{ 0 };
    float m_clearValue = 0.0f;
    /** Sweeps across the columns per second. */
    std::atomic<float> m_frequency{ 1.0f };
};
