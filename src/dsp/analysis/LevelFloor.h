#pragma once

/** The floor of the level detectors: 2^-15 (float bits 0x38000000), 90 dB below full scale. A level is raised to it
    before its base-2 logarithm, so silence reads log2 = -15 (6 x log2 = -90) instead of minus infinity: the audio
    trigger's detectors, the envelope followers and the Pitch module's transient detection. Any thread. */
namespace LevelFloor
{
inline constexpr float value = 0.000030517578125f;
/** log2 of the floor. */
inline constexpr float log2Value = -15.0f;

static_assert (value == 1.0f / 32768.0f);
} // namespace LevelFloor
