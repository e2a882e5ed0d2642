#include "model/EnvelopeFollowerKestrelonState.h"

#include "state/ValueTexts.h"

namespace
{
std::shared_ptr<const FloatStateStringConverter> converterOf (juce::String (*function) (float))
{
    return StringConverterFactory::createForFloat (function);
}

juce::String cutoffToText (float x)
{
    return frequencyWithUnitToText (x);
}

juce::String integerPercent (int value)
{
    return juce::String (value) + "%";
}
} // namespace

EnvelopeFollowerKestrelonState::EnvelopeFollowerKestrelonState (const FlexerSectionConfig& row)
    : active (false)
    , expanded (false)
    , mode (EnvelopeFollowerKestrelonMode::Add)
    , useSidechain (false)
    , filterSetupIsFree (false)
    , hpCutoff (0.0f, converterOf (&hpCutoffToText))
    , lpCutoff (1.0f, converterOf (&lpCutoffToText))
    , depth (EnvelopeFollowerKestrelonDepth::First)
    , threshold (0.0f, converterOf (row.envelopeIsCompressor ? &compressorThresholdToText : &levelToText))
    , amount (0.5f,
              row.envelopeIsCompressor ? converterOf (&ratioToText) : createAmountStringConverter (row, mode, depth))
    , attack (0.1f, converterOf (&attackToText))
    , hold (0.0f, converterOf (&holdToText))
    , release (0.2f, converterOf (row.envelopeIsCompressor ? &compressorReleaseToText : &releaseToText))
    , autoRelease (false)
    , knee (0.5f)
    , offset (0.5f, converterOf (&offsetToText))
    , makeup (0.0f, converterOf (&makeupToText))
    , autoMakeup (false)
{
}

EnvelopeFollowerKestrelonState::~EnvelopeFollowerKestrelonState() = default;

const TypeDescriptor& EnvelopeFollowerKestrelonState::getStaticDescriptor()
{
    using Self = EnvelopeFollowerKestrelonState;
    static const auto descriptor = TypeDescriptorBuilder::build (
        ClassDescriptorBuilder<Self, ComplexStateModelDescriptor<Self>> ("KestrelonEnvelopeFollowerState")
            .withMember ("active", &Self::active)
            .withMember ("expanded", &Self::expanded)
            .withFlag (TransientFlag)
            .withMember ("mode", &Self::mode)
            .withMember ("useSidechain", &Self::useSidechain)
            .withMember ("filterSetupIsFree", &Self::filterSetupIsFree)
            .withMember ("hpCutoff", &Self::hpCutoff)
            .withMember ("lpCutoff", &Self::lpCutoff)
            .withMember ("threshold", &Self::threshold)
            .withMember ("amount", &Self::amount)
            .withMember ("depth", &Self::depth)
            .withMember ("attack", &Self::attack)
            .withMember ("hold", &Self::hold)
            .withMember ("release", &Self::release)
            .withMember ("autoRelease", &Self::autoRelease)
            .withMember ("knee", &Self::knee)
            .withMember ("offset", &Self::offset)
            .withMember ("makeup", &Self::makeup)
            .withMember ("autoMakeup", &Self::autoMakeup));
    return *descriptor;
}

std::shared_ptr<const FloatStateStringConverter>
EnvelopeFollowerKestrelonState::createAmountStringConverter (const FlexerSectionConfig& row,
                                                             const EnumState<EnvelopeFollowerKestrelonMode>& mode,
                                                             const EnumState<EnvelopeFollowerKestrelonDepth>& depth)
{
    return StringConverterFactory::createForFloat (
        [&row, &mode, &depth] (float x)
        {
            const auto depthIndex = depth.getValueIndex();
            if (!juce::isPositiveAndBelow (depthIndex, (int)row.multipliers.size()))
                return juce::String();

            return amountToText (x, row.multipliers[(size_t)depthIndex], mode.getValueIndex(), row.envelopeModeFollow);
        });
}

juce::String EnvelopeFollowerKestrelonState::amountToText (float x, int factor, int modeValue, bool followRow)
{
    if (factor != 1 && factor != 2 && factor != 4 && factor != 8)
        return {};

    const auto m = (float)factor;

    if (modeValue == 1)
        return integerPercent ((int)(100.0f * m * x));

    if (modeValue != 0)
        return {};

    if (followRow)
        return integerPercent (-(int)(100.0f * m * (1.0f - x)));

    if (factor == 1)
        return x == 0.5f ? juce::String ("0%") : toStringWithSignificantDigits (2, 200.0f * x - 100.0f) + "%";

    return integerPercent ((int)(200.0f * m * x - 100.0f * m));
}

juce::String EnvelopeFollowerKestrelonState::hpCutoffToText (float x)
{
    return x == 0.0f ? juce::String ("Off") : cutoffToText (x);
}

juce::String EnvelopeFollowerKestrelonState::lpCutoffToText (float x)
{
    return x == 1.0f ? juce::String ("Off") : cutoffToText (x);
}

juce::String EnvelopeFollowerKestrelonState::levelToText (float x)
{
    if (x == 0.0f)
        return "-Inf dB";

    return toStringWithSignificantDigits (3, 6.0f * std::log2 (std::max (std::abs (x), 1.0e-12f))) + "dB";
}

juce::String EnvelopeFollowerKestrelonState::compressorThresholdToText (float x)
{
    return toStringWithSignificantDigits (3, 60.0f * x - 60.0f) + "dB";
}

juce::String EnvelopeFollowerKestrelonState::ratioToText (float x)
{
    const auto ratio = 1.0f / (1.0f - std::min (0.99f, 1.0f - x));
    return toStringWithSignificantDigits (3, ratio) + " : 1";
}

juce::String EnvelopeFollowerKestrelonState::followerTimeToText (float seconds)
{
    if (seconds == 0.0f)
        return "0.0ms";

    if (seconds >= 1.0f)
        return toStringWithSignificantDigits (3, seconds) + "s";

    return toStringWithSignificantDigits (seconds < 0.0001f ? 4 : 3, 1000.0f * seconds) + "ms";
}

juce::String EnvelopeFollowerKestrelonState::attackToText (float x)
{
    return followerTimeToText (0.19999f * x * x * x + 0.00001f);
}

juce::String EnvelopeFollowerKestrelonState::holdToText (float x)
{
    return followerTimeToText (0.5f * x * x);
}

juce::String EnvelopeFollowerKestrelonState::releaseToText (float x)
{
    return followerTimeToText (std::exp (4.5198107f * x - 2.2072749f) - 0.1f);
}

juce::String EnvelopeFollowerKestrelonState::compressorReleaseToText (float x)
{
    return followerTimeToText (std::exp (2.6390572f * x - 1.89712f) - 0.1f);
}

juce::String EnvelopeFollowerKestrelonState::offsetToText (float x)
{
    return x == 0.5f ? juce::String ("0.00") : toStringWithSignificantDigits (3, 2.0f * x - 1.0f);
}

juce::String EnvelopeFollowerKestrelonState::makeupToText (float x)
{
    return toStringWithSignificantDigits (3, (2.0f * x - 1.0f) * 24.0f) + "dB";
}
