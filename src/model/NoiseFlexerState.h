#pragma once

#include "model/ModuleStateIncludes.h"

/** The prepared noise of a Noise band, made by the product context from the band's file and read by the Noise
    processing. Immutable once made and shared by pointer. */
struct NoiseFlexerNoiseDefinition;

/** The Noise module's sections per band. */
enum class NoiseFlexerSectionIndex : std::int32_t
{
    volume = 0,
    pitch = 1
};

/** One band of the Noise module (module 8): the noise file, its prepared definition (never saved), and the band's
    level, solo and filter settings. */
class NoiseFlexerBandState : public FlexerBandState<NoiseFlexerBandState, NoiseFlexerSectionIndex>
{
public:
    static constexpr int numSections = 2;

    /** The library path of a new band: the generated "Off" entry. */
    static const juce::String& getDefaultFile();
    /** The key of the file path provider of noise files. */
    static const juce::String& getFileProviderId();

    NoiseFlexerBandState();
    ~NoiseFlexerBandState() override;

    FileStateModel file;
    TransferState<const NoiseFlexerNoiseDefinition> noiseDefinition;
    BoolState isMono;
    FlexerSectionEnvState volume;
    FlexerSectionEnvState pitch;
    /** 60x - 48 dB (0 dB at 0.8). */
    NormalisedFloatState gain;
    BoolState solo;
    NormalisedFloatState hpCutoff;
    /** Reads as the greater of this value and the band's "hpCutoff". */
    NormalisedFloatState lpCutoff;

    static const TypeDescriptor& getStaticDescriptor();

    static juce::String gainToText (float x);
};

/** The Noise module state ("NoiseState"). */
class NoiseFlexerState : public FlexerState<NoiseFlexerState, NoiseFlexerBandState>
{
public:
    explicit NoiseFlexerState (OwnerList* owner);
    ~NoiseFlexerState() override;

    static const TypeDescriptor& getStaticDescriptor();
};
