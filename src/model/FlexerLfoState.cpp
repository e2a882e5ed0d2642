#include "model/FlexerLfoState.h"

#include "state/ValueTexts.h"

FlexerLfoState::FlexerLfoState()
    : automatedWaveButton (Defs::AutomatedWaveButton::none)
    , timingMode (LfoTimingMode::Beat)
    , triggerMode (LfoTriggerMode::Free)
    , triggerSource (LfoTriggerSource::Midi)
    , length (Defs::LfoLength::oneBar)
    , speed (0.5f, StringConverterFactory::createForFloat (&FlexerLfoState::speedToText))
    , pitchOffset (0.0f)
    , smoothing (0.4f)
    , oneShotEndPhase (0.984375f)
{
}

FlexerLfoState::~FlexerLfoState() = default;

juce::String FlexerLfoState::speedToText (float value)
{
    const auto hz = 0.02f * std::exp2 (18.0f * value);
    return frequencyToText (hz) + "Hz";
}

const TypeDescriptor& FlexerLfoState::getStaticDescriptor()
{
    static const auto descriptor = TypeDescriptorBuilder::build (
        ClassDescriptorBuilder<FlexerLfoState, ComplexStateModelDescriptor<FlexerLfoState>> ("LfoState")
            .withMember ("wave", &FlexerLfoState::wave)
            .withMember ("waveData", &FlexerLfoState::waveData)
            .withFlag (TransientFlag)
            .withMember ("selectedWaveButton", &FlexerLfoState::selectedWaveButton)
            .withMember ("automatedWaveButton", &FlexerLfoState::automatedWaveButton)
            .withFlag (TransientFlag)
            .withMember ("timingMode", &FlexerLfoState::timingMode)
            .withMember ("triggerMode", &FlexerLfoState::triggerMode)
            .withMember ("triggerSource", &FlexerLfoState::triggerSource)
            .withMember ("length", &FlexerLfoState::length)
            .withMember ("speed", &FlexerLfoState::speed)
            .withMember ("pitchOffset", &FlexerLfoState::pitchOffset)
            .withMember ("smoothing", &FlexerLfoState::smoothing)
            .withMember ("oneShotEndPhase", &FlexerLfoState::oneShotEndPhase));
    return *descriptor;
}
