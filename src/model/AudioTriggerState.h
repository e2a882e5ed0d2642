#pragma once

#include "state/ClassDescriptorBuilder.h"
#include "state/ComplexStateModel.h"
#include "state/FloatState.h"
#include "state/IntBasedState.h"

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
    FloatState hpCutoff{ 0.0f };
    FloatState lpCutoff{ 1.0f };
    /** The float nearest to sqrt (2) / 16 (-21 dB): dividing by a power of two is exact. */
    static constexpr float defaultThreshold = std::numbers::sqrt2_v<float> / 16.0f;

    FloatState threshold{ defaultThreshold };
    FloatState detail{ 0.5f };
    FloatState delay{ 0.5f };
    EnumState<AudioTriggerProcessorAlgorithm> algorithm{ AudioTriggerProcessorAlgorithm::general };
    IntState<129> midiOutNote{ 0 };
    BoolState setupIsVisible{ false };

    /** "AudioTriggerState": the members above in this order, "setupIsVisible" transient. */
    static const TypeDescriptor& getStaticDescriptor();
    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }
    ComplexStateModel* createEmpty() const override { return new AudioTriggerState(); }
};
