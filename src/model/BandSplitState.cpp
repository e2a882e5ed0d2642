#include "model/BandSplitState.h"

#include "state/ValueTexts.h"
#include "tables/SharedConstants.h"

BandSplitState::BandSplitState()
    : lowFrequencyParameter (0.0f, StringConverterFactory::createForFloat (&BandSplitState::lowSplitToText))
    , lowSlope (CrossoverFilterSlope::dB6,
                makeEnumConverter<CrossoverFilterSlope> (NameTables::getCrossoverSlopeNames()))
    , highFrequencyParameter (1.0f, StringConverterFactory::createForFloat (&BandSplitState::highSplitToText))
    , highSlope (CrossoverFilterSlope::dB6,
                 makeEnumConverter<CrossoverFilterSlope> (NameTables::getCrossoverSlopeNames()))
    , selectedBand (Defs::Band::mid)
    , soloSelectedBand (false)
{
}

BandSplitState::~BandSplitState() = default;

const TypeDescriptor& BandSplitState::getStaticDescriptor()
{
    static const auto descriptor = TypeDescriptorBuilder::build (
        ClassDescriptorBuilder<BandSplitState, ComplexStateModelDescriptor<BandSplitState>> ("BandSplitState")
            .withMember ("lowFrequencyParameter", &BandSplitState::lowFrequencyParameter)
            .withMember ("lowSlope", &BandSplitState::lowSlope)
            .withMember ("highFrequencyParameter", &BandSplitState::highFrequencyParameter)
            .withMember ("highSlope", &BandSplitState::highSlope)
            .withMember ("selectedBand", &BandSplitState::selectedBand)
            .withMember ("soloSelectedBand", &BandSplitState::soloSelectedBand));
    return *descriptor;
}

float BandSplitState::splitFrequency (float v)
{
    return (float) ((double) std::exp2 (10.0f * v) * SharedConstants::lowestScaleFrequency);
}

juce::String BandSplitState::lowSplitToText (float v)
{
    return v == 0.0f ? juce::String ("Off") : frequencyToText (splitFrequency (v)) + "Hz";
}

juce::String BandSplitState::highSplitToText (float v)
{
    return v == 1.0f ? juce::String ("Off") : frequencyToText (splitFrequency (v)) + "Hz";
}
