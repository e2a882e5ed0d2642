#pragma once

#include <cstdint>

/** Small constants that the signal processing, the state texts and the styles share: numbers with their exact
    values, fixed texts that are not catalogue texts, the default justification, the basic colours and the wave
    grid's default colours. Numbers and colours are compile-time constants; texts are literals. Any thread. */
namespace SharedConstants
{
//==============================================================================
/** sqrt(2), float bits 0x3FB504F3: damping of second-order Butterworth sections (Q = 1 / sqrt 2). */
inline constexpr float sqrtTwo = 1.41421353816986083984375f;
/** log2(e) = 1 / ln 2, float bits 0x3FB8AA3B: turns a natural logarithm into a base-2 one. */
inline constexpr float log2E = 1.44269502162933349609375f;
/** 1 / 1024, float bits 0x3A800000: the look-ahead limiter's floor for the level it divides by. */
inline constexpr float oneOver1024 = 0.0009765625f;
/** 2^-20, float bits 0x35800000: the silence threshold of audio files and impulse responses. */
inline constexpr float silenceThreshold = 0.00000095367431640625f;
/** The lowest frequency of the ten-octave normalised frequency scale, MIDI note 16 with A4 at 440 Hz (double bits
    0x40349A0A791E127B): a normalised v means this x 2^(10 v) Hz. */
inline constexpr double lowestScaleFrequency = 20.60172230705437;

//==============================================================================
/** The name of every reserved (placeholder) host parameter. */
inline constexpr const char* reservedParameterName = "X (Reserved)";
/** The text of a gain of exactly 0 and the bottom label of the gain lanes. */
inline constexpr const char* minusInfinityGainText = "-Inf";
/** The bottom mark of the oscilloscope's decibel scale: hyphen-minus and U+221E (UTF-8 2D E2 88 9E). */
inline constexpr const char* minusInfinityScaleText = "-\xe2\x88\x9e";
/** The pack name of the preset browser's second fixed pack filter entry. */
inline constexpr const char* showcasePackName = "Showcase";

//==============================================================================
/** Centred both ways (juce::Justification::centred): what a style yields when it sets no justification. */
inline constexpr int defaultJustification = 36;

inline constexpr std::uint32_t opaqueWhite = 0xFFFFFFFFu;
inline constexpr std::uint32_t opaqueBlack = 0xFF000000u;
inline constexpr std::uint32_t transparentWhite = 0x00FFFFFFu;
inline constexpr std::uint32_t transparentBlack = 0x00000000u;

/** The wave grid's colours (ARGB) where its style sets none; all derived from opaque white. */
namespace WaveGridDefaults
{
inline constexpr std::uint32_t narrow = 0x08FFFFFFu;
inline constexpr std::uint32_t medium = 0x0DFFFFFFu;
inline constexpr std::uint32_t wideVertical = 0x14FFFFFFu;
inline constexpr std::uint32_t wideHorizontal = 0x14FFFFFFu;
inline constexpr std::uint32_t noteLines = 0x2BFFFFFFu;
inline constexpr std::uint32_t perfectFifth = transparentBlack;
inline constexpr std::uint32_t center = transparentBlack;
} // namespace WaveGridDefaults
} // namespace SharedConstants
