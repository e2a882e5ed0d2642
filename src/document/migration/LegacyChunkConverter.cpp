#include "document/migration/LegacyChunkConverter.h"

#include "tables/OversamplingTables.h"
#include "wave/FactoryWaveResources.h"
#include "wave/WaveStateModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace LegacyChunkConverter
{
namespace
{
constexpr int chunkNameOffset = 4;
constexpr int chunkNameSize = 24;
constexpr int chunkParametersOffset = 28;

/** Little-endian reads and writes at byte offsets of a chunk buffer. */
struct ChunkView
{
    juce::uint8* bytes;

    juce::int32 getInt (size_t at) const { return (juce::int32) juce::ByteOrder::littleEndianInt (bytes + at); }
    float getFloat (size_t at) const
    {
        const auto bits = juce::ByteOrder::littleEndianInt (bytes + at);
        float value;
        std::memcpy (&value, &bits, 4);
        return value;
    }
    void setInt (size_t at, juce::int32 value) const
    {
        const auto le = juce::ByteOrder::swapIfBigEndian ((juce::uint32) value);
        std::memcpy (bytes + at, &le, 4);
    }
    void setFloat (size_t at, float value) const
    {
        juce::uint32 bits;
        std::memcpy (&bits, &value, 4);
        bits = juce::ByteOrder::swapIfBigEndian (bits);
        std::memcpy (bytes + at, &bits, 4);
    }

    size_t parameter (int n) const { return chunkParametersOffset + 4 * (size_t) n; }
    float getParameter (int n) const { return getFloat (parameter (n)); }
    void setParameter (int n, float value) const { setFloat (parameter (n), value); }
};

ChunkView viewOf (const juce::uint8* bytes)
{
    return { const_cast<juce::uint8*> (bytes) };
}

/** Truncation toward zero of a stored value scaled to a step count, kept inside int range. */
int legacyChunkStep (float value, int steps)
{
    const auto scaled = (value + 0.00001f) * (float) steps;
    if (! std::isfinite (scaled))
        return scaled > 0.0f ? std::numeric_limits<int>::max() / 2 : 0;
    return (int) std::clamp (scaled, -1.0e9f, 1.0e9f);
}

void copyName (const juce::uint8* from, juce::uint8* to)
{
    const auto* name = from + chunkNameOffset;
    size_t length = 0;
    while (length < chunkNameSize - 1 && name[length] != 0)
        ++length;
    std::memcpy (to + chunkNameOffset, name, length);
    to[chunkNameOffset + length] = 0;
}

// Layouts by version -----------------------------------------------------------------------------------------------
constexpr size_t v1WavesOffset = 524;
constexpr size_t v1WaveSize = 480;
constexpr size_t v1UserWavesOffset = 2924;
constexpr size_t v1UserWaveSize = 484;
constexpr size_t v2WavesOffset = 14364;
constexpr size_t waveSize = 1600;
constexpr size_t v2UserWavesOffset = 60764;
constexpr size_t userWaveSize = 1204;
constexpr size_t v10TailOffset = 71600;
constexpr size_t v13WavesOffset = 31228;
constexpr size_t v13UserWavesOffset = 93628;
constexpr size_t v13TailOffset = 104464;

int nextVersion (int version)
{
    switch (version)
    {
        case 0:
            return 1;
        case 1:
            return 2;
        case 2:
            return 3;
        case 3:
            return 4;
        case 4:
            return 10;
        case 10:
            return 11;
        case 11:
            return 12;
        case 12:
            return 13;
        default:
            return -1;
    }
}

std::vector<juce::uint8> newChunk (const juce::uint8* old, int version)
{
    std::vector<juce::uint8> chunk ((size_t) getChunkSize (version), 0);
    viewOf (chunk.data()).setInt (0, version);
    copyName (old, chunk.data());
    return chunk;
}

std::vector<juce::uint8> step0To1 (const juce::uint8* old)
{
    auto chunk = newChunk (old, 1);
    const auto from = viewOf (old);
    const auto to = viewOf (chunk.data());
    std::memcpy (chunk.data() + chunkParametersOffset, old + chunkParametersOffset, 124 * 4);
    for (size_t k = 0; k < 5; ++k)
        for (size_t i = 0; i < 40; ++i)
        {
            const auto region = i < 20 ? (size_t) 524 : (size_t) 1724;
            const auto at = region + (k * 20 + i % 20) * 12;
            const auto wave = v1WavesOffset + k * v1WaveSize;
            to.setInt (wave + 4 * i, std::min (legacyChunkStep (from.getFloat (at), 8192), 8191));
            to.setFloat (wave + 160 + 4 * i, 2.0f * from.getFloat (at + 4) - 1.0f);
            to.setInt (wave + 320 + 4 * i, std::min (legacyChunkStep (from.getFloat (at + 8), 4), 3));
        }
    for (size_t u = 0; u < 10; ++u)
    {
        const auto at = v1UserWavesOffset + u * v1UserWaveSize;
        std::memcpy (chunk.data() + at, old + at, 160);
        std::memcpy (chunk.data() + at + 320, old + at + 320, 160);
        for (size_t i = 0; i < 40; ++i)
            to.setFloat (at + 160 + 4 * i, 2.0f * from.getFloat (at + 160 + 4 * i) - 1.0f);
        to.setInt (at + 480, -1);
    }
    return chunk;
}

std::vector<juce::uint8> step1To2 (const juce::uint8* old)
{
    auto chunk = newChunk (old, 2);
    const auto from = viewOf (old);
    const auto to = viewOf (chunk.data());
    const auto copy = [&] (int n, int oldN) { to.setParameter (n, from.getParameter (oldN)); };
    const auto set = [&] (int n, float v) { to.setParameter (n, v); };

    copy (4, 116);
    copy (5, 117);
    copy (6, 118);
    copy (7, 119);
    copy (12, 37);
    set (14, 1.0f);
    for (int k = 0; k < 8; ++k)
        set (24 + k, (float) k * 0.125f + 0.0001f);
    copy (256, 40);
    const float splitDefaults[6] = { 0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.0f };
    for (int i = 0; i < 6; ++i)
    {
        set (260 + i, splitDefaults[i]);
        set (1028 + i, splitDefaults[i]);
        set (1540 + i, splitDefaults[i]);
    }
    copy (274, 4);
    copy (275, 5);
    copy (276, 6);
    set (282, 1.0f);
    for (int n : { 334, 335, 336 })
        copy (n, 36);
    set (337, 1.0f);
    for (int n : { 384, 385, 395 })
        copy (n, 12);
    copy (768, 41);
    for (int base : { 786, 802 })
        for (int i = 0; i < 3; ++i)
            copy (base + i, 4 + i);
    copy (846, 36);
    copy (896, 16);
    copy (1024, 42);
    for (int base : { 1038, 1042, 1046, 1550, 1554, 1558 })
        for (int i = 0; i < 3; ++i)
            copy (base + i, 4 + i);
    set (1050, 1.0f);
    for (int n : { 1102, 1103, 1104, 1614, 1615, 1616 })
        copy (n, 36);
    set (1105, 1.0f);
    copy (1536, 43);
    set (1562, 1.0f);
    set (1617, 1.0f);

    const size_t waveTargets[5] = { 1, 6, 7, 9, 18 };
    for (size_t k = 0; k < 5; ++k)
    {
        const auto source = v1WavesOffset + k * v1WaveSize;
        const auto target = v2WavesOffset + waveTargets[k] * waveSize;
        for (size_t i = 0; i < 40; ++i)
        {
            to.setInt (target + 16 * i, from.getInt (source + 4 * i));
            to.setFloat (target + 16 * i + 4, from.getFloat (source + 160 + 4 * i));
            to.setInt (target + 16 * i + 8, from.getInt (source + 320 + 4 * i));
        }
    }
    for (size_t w : { (size_t) 17, (size_t) 19 })
    {
        const auto target = v2WavesOffset + w * waveSize;
        to.setFloat (target + 4, 1.0f);
        to.setInt (target + 8, 3);
    }
    for (size_t u = 0; u < 8; ++u)
    {
        const auto source = v1UserWavesOffset + u * v1UserWaveSize;
        const auto target = v2UserWavesOffset + u * userWaveSize;
        for (size_t i = 0; i < 40; ++i)
        {
            to.setInt (target + 12 * i, from.getInt (source + 4 * i));
            to.setFloat (target + 12 * i + 4, from.getFloat (source + 160 + 4 * i));
            to.setInt (target + 12 * i + 8, from.getInt (source + 320 + 4 * i));
        }
        to.setInt (target + 1200, from.getInt (source + 480));
    }
    return chunk;
}

std::vector<juce::uint8> step2To3 (const juce::uint8* old)
{
    std::vector<juce::uint8> chunk (old, old + getChunkSize (2));
    const auto from = viewOf (old);
    const auto to = viewOf (chunk.data());
    to.setInt (0, 3);
    const int blocks[7] = { 1, 2, 4, 5, 6, 7, 8 };
    const int sections[7] = { 1, 1, 1, 2, 1, 2, 1 };
    const float onValues[7] = { 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f };
    for (int i = 0; i < 7; ++i)
        for (int s = 0; s < sections[i]; ++s)
        {
            const auto p = [&] (int index) { return 256 * blocks[i] + index + 16 * s; };
            if (! (from.getParameter (p (26)) >= 0.5f))
                continue;
            for (int index : { 26, 27, 28 })
                to.setParameter (p (index), onValues[i]);
            for (int k = 0; k < 3; ++k)
            {
                to.setParameter (p (14 + k), from.getParameter (p (18 + k)));
                to.setParameter (p (22 + k), from.getParameter (p (18 + k)));
            }
        }
    for (int b = 1; b <= 8; ++b)
        if (from.getParameter (256 * b + 81) >= 0.5f)
        {
            to.setParameter (256 * b + 82, 1.0f);
            to.setParameter (256 * b + 83, 1.0f);
            to.setParameter (256 * b + 78, from.getParameter (256 * b + 79));
            to.setParameter (256 * b + 80, from.getParameter (256 * b + 79));
        }
    return chunk;
}

std::vector<juce::uint8> step3To4 (const juce::uint8* old)
{
    std::vector<juce::uint8> chunk ((size_t) getChunkSize (4), 0);
    std::memcpy (chunk.data(), old, (size_t) getChunkSize (3));
    const auto to = viewOf (chunk.data());
    to.setInt (0, 4);
    to.setInt (v2UserWavesOffset + 8 * userWaveSize + 1200, -1);
    return chunk;
}

std::vector<juce::uint8> step4To10 (const juce::uint8* old)
{
    std::vector<juce::uint8> chunk ((size_t) getChunkSize (10), 0);
    std::memcpy (chunk.data(), old, v10TailOffset);
    const auto to = viewOf (chunk.data());
    to.setInt (0, 10);
    const std::pair<int, std::array<int, 3>> flags[] = {
        { 0, { 256 + 26, 256 + 27, 256 + 28 } },     { 12, { 1024 + 26, 1024 + 27, 1024 + 28 } },
        { 21, { 1536 + 26, 1536 + 27, 1536 + 28 } }, { 30, { 2048 + 26, 2048 + 27, 2048 + 28 } },
        { 33, { 256 + 81, 256 + 82, 256 + 83 } },    { 42, { 1024 + 81, 1024 + 82, 1024 + 83 } },
        { 48, { 1536 + 81, 1536 + 82, 1536 + 83 } }, { 54, { 2048 + 81, 2048 + 82, 2048 + 83 } },
    };
    const auto flag = [&] (int parameter) { return (juce::uint8) (to.getParameter (parameter) >= 0.5f ? 1 : 0); };
    for (const auto& [byte, parameters] : flags)
        for (size_t k = 0; k < 3; ++k)
            chunk[v10TailOffset + (size_t) byte + k] = flag (parameters[k]);
    chunk[v10TailOffset + 6] = flag (768 + 22);
    chunk[v10TailOffset + 9] = flag (768 + 38);
    return chunk;
}

std::vector<juce::uint8> step10To12 (const juce::uint8* old, int version)
{
    std::vector<juce::uint8> chunk ((size_t) getChunkSize (version), 0);
    std::memcpy (chunk.data(), old, v10TailOffset + 57);
    const auto to = viewOf (chunk.data());
    to.setInt (0, version);
    if (version == 11)
        for (int n : { 387, 388, 389 })
            to.setParameter (n, 0.0f);
    else
        to.setParameter (512, 0.0f);
    return chunk;
}

/** The factory waves a version-12 selection names, by group (groups 2 and 3 share a list). */
const std::vector<const BinaryObject*>& getWaveGroup (int group)
{
    static const std::vector<const BinaryObject*> empty;
    static const std::vector<const BinaryObject*> time{ &FactoryWaveResources::flat_top,
                                                        &FactoryWaveResources::time_repeat_2,
                                                        &FactoryWaveResources::time_repeat_2_4_8,
                                                        &FactoryWaveResources::time_stutter_b1,
                                                        &FactoryWaveResources::time_syncopes_4,
                                                        &FactoryWaveResources::time_syncopes_8,
                                                        &FactoryWaveResources::time_syncopes_8_double,
                                                        &FactoryWaveResources::time_syncopes_8_move,
                                                        &FactoryWaveResources::time_stutter_b3,
                                                        &FactoryWaveResources::flat_top,
                                                        &FactoryWaveResources::time_stutter_b2,
                                                        &FactoryWaveResources::time_stutter_b4,
                                                        &FactoryWaveResources::time_stutter_8,
                                                        &FactoryWaveResources::time_stutter_b7,
                                                        &FactoryWaveResources::time_stutter_b5,
                                                        &FactoryWaveResources::time_stutter_triplet,
                                                        &FactoryWaveResources::time_triplet,
                                                        &FactoryWaveResources::time_repeator,
                                                        &FactoryWaveResources::flat_top,
                                                        &FactoryWaveResources::time_scratch5,
                                                        &FactoryWaveResources::time_scratch1,
                                                        &FactoryWaveResources::time_scratch_simple,
                                                        &FactoryWaveResources::time_scratch4,
                                                        &FactoryWaveResources::time_scratch6,
                                                        &FactoryWaveResources::time_scratch9,
                                                        &FactoryWaveResources::time_scratch_11,
                                                        &FactoryWaveResources::time_scratch_start_2,
                                                        &FactoryWaveResources::flat_top,
                                                        &FactoryWaveResources::time_tapestop_1,
                                                        &FactoryWaveResources::time_tapestop_2,
                                                        &FactoryWaveResources::time_scratch_start,
                                                        &FactoryWaveResources::time_breakdown,
                                                        &FactoryWaveResources::time_scratch8,
                                                        &FactoryWaveResources::time_backspin,
                                                        &FactoryWaveResources::time_scratch7,
                                                        &FactoryWaveResources::time_scratch2,
                                                        &FactoryWaveResources::flat_top,
                                                        &FactoryWaveResources::time_pitch_up_6,
                                                        &FactoryWaveResources::time_pitch_up_12,
                                                        &FactoryWaveResources::time_pitch_down_12,
                                                        &FactoryWaveResources::time_pitch0,
                                                        &FactoryWaveResources::time_pattern_6,
                                                        &FactoryWaveResources::time_pitch_offbeat_2,
                                                        &FactoryWaveResources::time_pattern_14,
                                                        &FactoryWaveResources::time_stutter_pitch,
                                                        &FactoryWaveResources::flat_top,
                                                        &FactoryWaveResources::time_reverse,
                                                        &FactoryWaveResources::time_reverse_2,
                                                        &FactoryWaveResources::time_reverse_5,
                                                        &FactoryWaveResources::time_reverse_4,
                                                        &FactoryWaveResources::time_reverse_3,
                                                        &FactoryWaveResources::time_rev0,
                                                        &FactoryWaveResources::time_rev1,
                                                        &FactoryWaveResources::time_scratch10,
                                                        &FactoryWaveResources::flat_top,
                                                        &FactoryWaveResources::time_pattern_0,
                                                        &FactoryWaveResources::time_pattern_3,
                                                        &FactoryWaveResources::time_pattern_13,
                                                        &FactoryWaveResources::time_pattern_2,
                                                        &FactoryWaveResources::time_pattern_1,
                                                        &FactoryWaveResources::time_pattern_11,
                                                        &FactoryWaveResources::time_combination_1,
                                                        &FactoryWaveResources::time_combination_2,
                                                        &FactoryWaveResources::flat_top,
                                                        &FactoryWaveResources::time_pattern_12,
                                                        &FactoryWaveResources::time_pattern_10,
                                                        &FactoryWaveResources::time_pattern_9,
                                                        &FactoryWaveResources::time_pattern_16,
                                                        &FactoryWaveResources::time_pattern_4,
                                                        &FactoryWaveResources::time_pattern_5,
                                                        &FactoryWaveResources::time_pattern_8,
                                                        &FactoryWaveResources::time_pattern_7 };
    static const std::vector<const BinaryObject*> filter{
        &FactoryWaveResources::flat_bottom,       &FactoryWaveResources::flat_top,
        &FactoryWaveResources::basics_sine,       &FactoryWaveResources::basics_sine_full,
        &FactoryWaveResources::basics_ramp_up,    &FactoryWaveResources::basics_ramp_down,
        &FactoryWaveResources::basics_square,     &FactoryWaveResources::basics_triangle,
        &FactoryWaveResources::basics_adsr,       &FactoryWaveResources::flat_bottom,
        &FactoryWaveResources::flat_top,          &FactoryWaveResources::filter_rhythm_2,
        &FactoryWaveResources::filter_rhythm_4,   &FactoryWaveResources::filter_rhythm_1,
        &FactoryWaveResources::filter_rhythm_5,   &FactoryWaveResources::filter_rhythm_6,
        &FactoryWaveResources::filter_rhythm_8,   &FactoryWaveResources::filter_pattern_7,
        &FactoryWaveResources::flat_bottom,       &FactoryWaveResources::flat_top,
        &FactoryWaveResources::filter_pattern_4,  &FactoryWaveResources::filter_rhythm_0,
        &FactoryWaveResources::filter_velmor_1,   &FactoryWaveResources::filter_velmor_5,
        &FactoryWaveResources::filter_velmor_9,   &FactoryWaveResources::filter_velmor_8,
        &FactoryWaveResources::filter_velmor_6,   &FactoryWaveResources::flat_bottom,
        &FactoryWaveResources::flat_top,          &FactoryWaveResources::filter_velmor_0,
        &FactoryWaveResources::filter_velmor_7,   &FactoryWaveResources::filter_rhythm_3,
        &FactoryWaveResources::filter_pattern_5,  &FactoryWaveResources::filter_creative_1,
        &FactoryWaveResources::filter_pattern_8,  &FactoryWaveResources::filter_creative_7,
        &FactoryWaveResources::flat_bottom,       &FactoryWaveResources::flat_top,
        &FactoryWaveResources::filter_pattern_0,  &FactoryWaveResources::volume_rhythm_1,
        &FactoryWaveResources::filter_pattern_3,  &FactoryWaveResources::filter_smooth_1,
        &FactoryWaveResources::filter_creative_4, &FactoryWaveResources::volume_rhythm_4,
        &FactoryWaveResources::filter_velmor_2,   &FactoryWaveResources::flat_bottom,
        &FactoryWaveResources::flat_top,          &FactoryWaveResources::filter_creative_3,
        &FactoryWaveResources::filter_creative_0, &FactoryWaveResources::filter_creative_2,
        &FactoryWaveResources::filter_creative_5, &FactoryWaveResources::filter_creative_6,
        &FactoryWaveResources::filter_pattern_1,  &FactoryWaveResources::filter_velmor_4
    };
    static const std::vector<const BinaryObject*> pan{
        &FactoryWaveResources::flat_center,      &FactoryWaveResources::basics_sine,
        &FactoryWaveResources::basics_sine_full, &FactoryWaveResources::basics_ramp_up,
        &FactoryWaveResources::basics_ramp_down, &FactoryWaveResources::basics_square,
        &FactoryWaveResources::basics_triangle,  &FactoryWaveResources::basics_triangle_flow,
        &FactoryWaveResources::basics_adsr,      &FactoryWaveResources::flat_center,
        &FactoryWaveResources::pan_edge_6,       &FactoryWaveResources::pan_edge_7,
        &FactoryWaveResources::pan_edge_0,       &FactoryWaveResources::pan_edge_2,
        &FactoryWaveResources::pan_edge_3,       &FactoryWaveResources::pan_edge_4,
        &FactoryWaveResources::pan_edge_1,       &FactoryWaveResources::pan_edge_5,
        &FactoryWaveResources::flat_center,      &FactoryWaveResources::pan_rhythm_0,
        &FactoryWaveResources::pan_rhythm_1,     &FactoryWaveResources::pan_rhythm_2,
        &FactoryWaveResources::pan_rhythm_3,     &FactoryWaveResources::pan_rhythm_4,
        &FactoryWaveResources::pan_rhythm_5,     &FactoryWaveResources::pan_rhythm_6,
        &FactoryWaveResources::pan_rhythm_7,     &FactoryWaveResources::flat_center,
        &FactoryWaveResources::width_0,          &FactoryWaveResources::width_5,
        &FactoryWaveResources::width_20,         &FactoryWaveResources::width_25,
        &FactoryWaveResources::width_27,         &FactoryWaveResources::filter_velmor_0,
        &FactoryWaveResources::filter_velmor_1,  &FactoryWaveResources::filter_rhythm_1,
        &FactoryWaveResources::flat_center,      &FactoryWaveResources::pan_creative_0,
        &FactoryWaveResources::pan_creative_1,   &FactoryWaveResources::pan_creative_2,
        &FactoryWaveResources::pan_creative_3,   &FactoryWaveResources::pan_creative_4,
        &FactoryWaveResources::pan_creative_5,   &FactoryWaveResources::pan_creative_6,
        &FactoryWaveResources::pan_creative_7
    };
    static const std::vector<const BinaryObject*> volume{
        &FactoryWaveResources::flat_bottom,       &FactoryWaveResources::flat_top,
        &FactoryWaveResources::volume_ducking_0,  &FactoryWaveResources::volume_ducking_1,
        &FactoryWaveResources::volume_ducking_2,  &FactoryWaveResources::volume_ducking_3,
        &FactoryWaveResources::volume_ducking_4,  &FactoryWaveResources::volume_ducking_5,
        &FactoryWaveResources::volume_ducking_6,  &FactoryWaveResources::flat_bottom,
        &FactoryWaveResources::flat_top,          &FactoryWaveResources::volume_trimming_0,
        &FactoryWaveResources::volume_trimming_1, &FactoryWaveResources::volume_trimming_2,
        &FactoryWaveResources::volume_trimming_3, &FactoryWaveResources::volume_trimming_4,
        &FactoryWaveResources::volume_trimming_5, &FactoryWaveResources::volume_trimming_6,
        &FactoryWaveResources::flat_bottom,       &FactoryWaveResources::flat_top,
        &FactoryWaveResources::volume_rhythm_0,   &FactoryWaveResources::volume_rhythm_1,
        &FactoryWaveResources::volume_rhythm_2,   &FactoryWaveResources::volume_rhythm_3,
        &FactoryWaveResources::volume_rhythm_4,   &FactoryWaveResources::volume_rhythm_5,
        &FactoryWaveResources::volume_rhythm_6,   &FactoryWaveResources::flat_bottom,
        &FactoryWaveResources::flat_top,          &FactoryWaveResources::volume_rhythm_7,
        &FactoryWaveResources::volume_rhythm_8,   &FactoryWaveResources::volume_rhythm_9,
        &FactoryWaveResources::volume_rhythm_10,  &FactoryWaveResources::volume_rhythm_11,
        &FactoryWaveResources::volume_rhythm_12,  &FactoryWaveResources::volume_rhythm_13,
        &FactoryWaveResources::flat_bottom,       &FactoryWaveResources::flat_top,
        &FactoryWaveResources::basics_sine,       &FactoryWaveResources::basics_sine_full,
        &FactoryWaveResources::basics_ramp_up,    &FactoryWaveResources::basics_ramp_down,
        &FactoryWaveResources::basics_square,     &FactoryWaveResources::basics_triangle,
        &FactoryWaveResources::basics_adsr
    };
    static const std::vector<const BinaryObject*> width{
        &FactoryWaveResources::flat_bottom,    &FactoryWaveResources::flat_center,
        &FactoryWaveResources::basics_sine,    &FactoryWaveResources::basics_sine_full,
        &FactoryWaveResources::basics_ramp_up, &FactoryWaveResources::basics_ramp_down,
        &FactoryWaveResources::basics_square,  &FactoryWaveResources::basics_triangle,
        &FactoryWaveResources::basics_pulse,   &FactoryWaveResources::flat_bottom,
        &FactoryWaveResources::flat_center,    &FactoryWaveResources::width_1,
        &FactoryWaveResources::width_2,        &FactoryWaveResources::width_3,
        &FactoryWaveResources::width_5,        &FactoryWaveResources::width_8,
        &FactoryWaveResources::width_9,        &FactoryWaveResources::width_15,
        &FactoryWaveResources::flat_bottom,    &FactoryWaveResources::flat_center,
        &FactoryWaveResources::width_10,       &FactoryWaveResources::width_11,
        &FactoryWaveResources::width_6,        &FactoryWaveResources::width_7,
        &FactoryWaveResources::width_12,       &FactoryWaveResources::width_14,
        &FactoryWaveResources::width_13,       &FactoryWaveResources::flat_bottom,
        &FactoryWaveResources::flat_center,    &FactoryWaveResources::width_16,
        &FactoryWaveResources::width_17,       &FactoryWaveResources::width_18,
        &FactoryWaveResources::width_19,       &FactoryWaveResources::width_20,
        &FactoryWaveResources::width_21,       &FactoryWaveResources::width_22,
        &FactoryWaveResources::flat_bottom,    &FactoryWaveResources::flat_center,
        &FactoryWaveResources::width_25,       &FactoryWaveResources::width_26,
        &FactoryWaveResources::width_27,       &FactoryWaveResources::width_28,
        &FactoryWaveResources::width_29,       &FactoryWaveResources::width_33,
        &FactoryWaveResources::width_35,       &FactoryWaveResources::flat_bottom,
        &FactoryWaveResources::flat_center,    &FactoryWaveResources::pan_creative_0,
        &FactoryWaveResources::pan_creative_1, &FactoryWaveResources::pan_creative_2,
        &FactoryWaveResources::pan_creative_4, &FactoryWaveResources::pan_creative_5,
        &FactoryWaveResources::pan_creative_6, &FactoryWaveResources::pan_creative_7
    };
    switch (group)
    {
        case 0:
            return time;
        case 2:
        case 3:
            return filter;
        case 4:
            return pan;
        case 7:
            return volume;
        case 10:
            return width;
        default:
            return empty;
    }
}

/** Writes the points of a factory wave into a version-13 wave (x, y, factor, index); at most 100 points. */
void loadFactoryWave (const BinaryObject* resource, const ChunkView& to, size_t wave)
{
    if (resource == nullptr || resource->data == nullptr)
        return;
    // The road every reader of a factory wave takes (the wave cache too), whatever form the resource is stored in.
    WaveStateModel model;
    auto stream = resource->createStream();
    WaveStateModel::loadCompressed (model, *stream);
    const auto& points = model.getPoints();
    for (size_t i = 0; i < std::min (points.size(), (size_t) 100); ++i)
    {
        const auto& point = *points[i];
        to.setInt (wave + 16 * i, point.x);
        to.setFloat (wave + 16 * i + 4, point.y);
        to.setInt (wave + 16 * i + 8, point.factor);
        to.setInt (wave + 16 * i + 12, (juce::int32) i);
    }
}

std::vector<juce::uint8> step12To13 (const juce::uint8* old)
{
    auto chunk = newChunk (old, 13);
    const auto from = viewOf (old);
    const auto to = viewOf (chunk.data());
    const auto newParameter = [] (int block, int index) { return 600 * block + index; };
    const auto get = [&] (int block, int index) { return to.getParameter (newParameter (block, index)); };
    const auto set = [&] (int block, int index, float v) { to.setParameter (newParameter (block, index), v); };

    for (int b : { 0, 1, 3, 4, 6, 8 })
        std::memcpy (chunk.data() + to.parameter (600 * b), old + from.parameter (256 * b), 256 * 4);

    const std::pair<int, int> waves[] = { { 0, 0 },   { 1, 1 },   { 2, 2 },   { 6, 7 },   { 7, 10 },
                                          { 8, 12 },  { 9, 13 },  { 10, 14 }, { 17, 21 }, { 18, 22 },
                                          { 19, 23 }, { 26, 30 }, { 27, 31 }, { 28, 32 } };
    for (auto [oldWave, newWave] : waves)
        std::memcpy (chunk.data() + v13WavesOffset + (size_t) newWave * waveSize,
                     old + v2WavesOffset + (size_t) oldWave * waveSize,
                     waveSize);

    std::memcpy (chunk.data() + v13UserWavesOffset, old + v2UserWavesOffset, 9 * userWaveSize);
    for (size_t u = 0; u < 9; ++u)
    {
        const auto at = v13UserWavesOffset + u * userWaveSize + 1200;
        const auto t = to.getInt (at);
        to.setInt (at, t == 6 ? 7 : t == 7 ? 10 : (t >= 8 && t < std::numeric_limits<int>::max() - 4) ? t + 4 : t);
    }

    for (int b = 1; b <= 10; ++b)
    {
        std::vector<int> indices{ 15, 19, 23 };
        if (b == 3)
            indices.insert (indices.end(), { 31, 35, 39 });
        for (int index : indices)
        {
            const auto n = std::min (legacyChunkStep (get (b, index), 18), 17);
            static const int middle[5] = { 4, 7, 8, 10, 11 };
            const auto m = n <= 2 ? n : n <= 7 ? middle[n - 3] : n + 5;
            set (b, index, m == 22 ? 1.0f : (float) m / 23.0f);
        }
    }

    for (size_t i = 0; i <= 32; ++i)
        chunk[v13TailOffset + i] = old[v10TailOffset + i];
    for (size_t i = 0; i < 24; ++i)
        chunk[v13TailOffset + 39 + i] = old[v10TailOffset + 33 + i];
    chunk[v13TailOffset + 7] = chunk[v13TailOffset + 8] = chunk[v13TailOffset + 6];
    chunk[v13TailOffset + 10] = chunk[v13TailOffset + 11] = chunk[v13TailOffset + 9];
    chunk[v13TailOffset + 45] = chunk[v13TailOffset + 46] = chunk[v13TailOffset + 47] = 0;

    set (0, 20, (float) std::min (legacyChunkStep (get (0, 20), 11), 10) / 13.0f);
    for (int index = 24; index <= 31; ++index)
        set (0, index, (float) std::min (legacyChunkStep (get (0, index), 8), 7) / 10.0f);
    for (int index = 32; index <= 39; ++index)
        set (0, index, 0.0f);
    set (0, 34, 1.0f);

    for (int b : { 1, 4, 6, 8 })
    {
        for (int index : { 4, 6 })
        {
            const auto v = get (b, index);
            if (v != 0.0f && v != 1.0f)
                set (b,
                     index,
                     (float) (std::log (std::pow (2.0, 9.5 * (double) v) * 1.213490776518213)
                              / OversamplingTables::tenOctavesLog));
        }
        for (int index : { 5, 7 })
            set (b, index, legacyChunkStep (get (b, index), 2) != 0 ? 1.0f : 0.0f);
    }

    for (int b : { 3, 4, 6, 8 })
    {
        std::vector<int> starts{ 256, 280, 304 };
        if (b == 3)
            starts.insert (starts.end(), { 328, 352, 376 });
        for (int start : starts)
        {
            const float values[16] = { 0.0f,
                                       b == 3 ? 1.0f : 0.0f,
                                       0.0f,
                                       0.0f,
                                       0.0f,
                                       0.0f,
                                       1.0f,
                                       b == 6 ? 0.5f : 0.0f,
                                       b == 4   ? 0.625f
                                       : b == 8 ? 0.75f
                                                : 0.5f,
                                       0.0f,
                                       0.1f,
                                       0.0f,
                                       0.2f,
                                       b == 6 ? 1.0f : 0.0f,
                                       0.5f,
                                       0.5f };
            for (int k = 0; k < 16; ++k)
                set (b, start + k, values[k]);
            if (b == 6)
            {
                set (b, start + 16, 1.0f);
                set (b, start + 17, 0.5f);
            }
        }
    }

    for (int index : { 128, 129, 130 })
    {
        const auto n = legacyChunkStep (get (1, index), 5);
        const auto m = n == 0 ? 0 : std::min (n, 4) + 3;
        set (1, index, m == 7 ? 1.0f : (float) m * 0.125f);
    }

    const float block3Split[6] = { 0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.0f };
    for (int i = 0; i < 6; ++i)
        set (3, 4 + i, block3Split[i]);
    for (int k = 0; k < 4; ++k)
    {
        set (3, 14 + k, get (3, 18 + k));
        set (3, 22 + k, get (3, 18 + k));
        set (3, 30 + k, get (3, 34 + k));
        set (3, 38 + k, get (3, 34 + k));
    }
    set (3, 78, 1.0f);
    set (3, 79, from.getParameter (256 * 3 + 78));
    set (3, 80, 1.0f);
    set (3, 128, 5.0f / 9.0f);
    set (3, 132, from.getParameter (256 * 3 + 128));
    set (3, 136, 5.0f / 9.0f);

    for (auto [wave, y] : { std::pair{ 6, 1.0f }, { 8, 1.0f }, { 9, -1.0f }, { 11, -1.0f } })
    {
        const auto at = v13WavesOffset + (size_t) wave * waveSize;
        to.setInt (at, 0);
        to.setFloat (at + 4, y);
        to.setInt (at + 8, 3);
    }

    const float block4[12] = { from.getParameter (1024 + 128), 0.0f, 0.35532f, 0.0f,
                               from.getParameter (1024 + 129), 0.0f, 0.35532f, 0.0f,
                               from.getParameter (1024 + 130), 0.0f, 0.35532f, 0.0f };
    for (int i = 0; i < 12; ++i)
        set (4, 128 + i, block4[i]);
    for (int index : { 128, 129, 130 })
        set (6, index, 0.5f);

    struct Selection
    {
        int oldParameter, group, newWave;
    };
    const Selection selections[] = { { 273, 0, 0 },    { 277, 0, 1 },   { 281, 0, 2 },   { 789, 2, 7 },
                                     { 805, 3, 10 },   { 1041, 4, 12 }, { 1045, 4, 13 }, { 1049, 4, 14 },
                                     { 1553, 7, 21 },  { 1557, 7, 22 }, { 1561, 7, 23 }, { 2065, 10, 30 },
                                     { 2069, 10, 31 }, { 2073, 10, 32 } };
    for (const auto& selection : selections)
    {
        const auto s = legacyChunkStep (from.getParameter (selection.oldParameter), 110);
        if (s <= 0)
            continue;
        const auto wave = v13WavesOffset + (size_t) selection.newWave * waveSize;
        std::fill (chunk.begin() + (std::ptrdiff_t) wave,
                   chunk.begin() + (std::ptrdiff_t) (wave + waveSize),
                   (juce::uint8) 0);
        if (s <= 9)
        {
            const auto user = v2UserWavesOffset + (size_t) (s - 1) * userWaveSize;
            for (size_t i = 0; i < 100; ++i)
                std::memcpy (chunk.data() + wave + 16 * i, old + user + 12 * i, 12);
            continue;
        }
        const auto k = (size_t) (std::min (s, 109) - 10);
        const auto& group = getWaveGroup (selection.group);
        if (k < group.size())
            loadFactoryWave (group[k], to, wave);
    }
    return chunk;
}

std::vector<juce::uint8> nextChunk (const juce::uint8* chunk, int version)
{
    switch (version)
    {
        case 0:
            return step0To1 (chunk);
        case 1:
            return step1To2 (chunk);
        case 2:
            return step2To3 (chunk);
        case 3:
            return step3To4 (chunk);
        case 4:
            return step4To10 (chunk);
        case 10:
            return step10To12 (chunk, 11);
        case 11:
            return step10To12 (chunk, 12);
        default:
            return step12To13 (chunk);
    }
}
} // namespace

int getChunkSize (int version)
{
    switch (version)
    {
        case 0:
        case 1:
            return 7764;
        case 2:
        case 3:
            return 70396;
        case 4:
            return 71600;
        case 10:
        case 11:
        case 12:
            return 71660;
        case 13:
            return 104536;
        default:
            return -1;
    }
}

bool setProgramChunk (const juce::uint8* chunk, std::vector<juce::uint8>& destination, int version)
{
    const auto current = viewOf (chunk).getInt (0);
    if (getChunkSize (current) < 0 || getChunkSize (version) < 0 || current > version)
        return false;
    if (current == version)
    {
        destination.assign (chunk, chunk + getChunkSize (version));
        if (version == 10)
        {
            const auto to = viewOf (destination.data());
            for (int b = 1; b <= 10; ++b)
                for (int index : { 17, 21, 25, 33, 37, 41 })
                    to.setParameter (256 * b + index, 0.0f);
        }
        return true;
    }
    const auto next = nextChunk (chunk, current);
    return setProgramChunk (next.data(), destination, version);
}

bool upgradeRecord (const juce::uint8* record, std::vector<juce::uint8>& destination)
{
    const auto version = viewOf (record).getInt (0);
    if (version == latestVersion)
    {
        destination.assign (record, record + 4 + getChunkSize (latestVersion));
        return true;
    }
    const auto next = nextVersion (version);
    if (next < 0)
        return false;
    std::vector<juce::uint8> temporary (4 + (size_t) getChunkSize (next), 0);
    viewOf (temporary.data()).setInt (0, next);
    std::vector<juce::uint8> chunk;
    if (! setProgramChunk (record + 4, chunk, next))
        return false;
    std::memcpy (temporary.data() + 4, chunk.data(), chunk.size());
    return upgradeRecord (temporary.data(), destination);
}
} // namespace LegacyChunkConverter
