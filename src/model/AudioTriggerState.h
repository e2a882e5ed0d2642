#pragma once

#include "state/ClassDescriptorBuilder.h"
#include "state/ComplexStateModel.h"
#include "state/FloatState.h"
#include "state/IntBasedState.h"
#include "state/StateStringConverters.h"
#include "state/ValueTexts.h"

#include <numbers>

/** The onset-detection algorithm of an audio trigger (0, 1, 2). Its state texts are decimal numbers; the editor
    shows its own names. */
enum class AudioTriggerProcessorAlgorithm : std::int32_t
{
    drums = 0,
    general = 1,
    complex = 2
};

template <>
struct EnumValueCount<AudioTriggerProcessorAlgorithm>
{
    static constexpr int value = 3;
};

/** The audio-transient trigger settings (member "audioTriggering" of the plug-in state). The float members hold
    normalised values in 0..1; "midiOutNote" is 0 for none, k for MIDI note k - 1; "setupIsVisible" belongs to the
    running instance and is never saved. The audio trigger reads the audio side's copy. Thread of its tree's
    domain. */
class AudioTriggerState : public ComplexStateModel
{
public:
    AudioTriggerState();
    ~AudioTriggerState() override;

    BoolState active{ false };
    BoolState useSidechain{ false };
    FloatState hpCutoff{ 0.0f, StringConverterFactory::createForFloat (&frequencyOffAtMinToText) };
    FloatState lpCutoff{ 1.0f, StringConverterFactory::createForFloat (&frequencyOffAtMaxToText) };
    /** "-Inf" at 0, else the level in dB (6 per doubling) with three significant digits ("-6dB" at 0.5). */
    static juce::String thresholdToText (float x);

    /** The float nearest to sqrt (2) / 16 (-21 dB): dividing by a power of two is exact. */
    static constexpr float defaultThreshold = std::numbers::sqrt2_v<float> / 16.0f;

    FloatState threshold{ defaultThreshold, StringConverterFactory::createForFloat (&thresholdToText) };
    FloatState detail{ 0.5f, StringConverterFactory::createForFloat (&percentToText) };
    FloatState delay{ 0.5f, StringConverterFactory::createForFloat (&offsetPlusMinus4msToText) };
    EnumState<AudioTriggerProcessorAlgorithm> algorithm{ AudioTriggerProcessorAlgorithm::general };
    IntState<129> midiOutNote{ 0 };
    BoolState setupIsVisible{ false };

    /** "AudioTriggerState": the members above in this order, "setupIsVisible" transient. */
    static const TypeDescriptor& getStaticDescriptor();
    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }
    ComplexStateModel* createEmpty() const override { return new AudioTriggerState(); }
};
