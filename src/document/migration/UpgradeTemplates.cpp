#include "document/migration/UpgradeTemplates.h"

#include "KestrelonBinaryData.h"
#include "core/BoundedInput.h"
#include "state/ValueTreeAccessor.h"
#include "tables/StateIdentifiers.h"

namespace UpgradeTemplates
{
namespace
{
juce::String upgradeTemplateText (const char* data, int size)
{
    return juce::String::fromUTF8 (data, size);
}
} // namespace

juce::String getText (Kind kind)
{
    using namespace KestrelonBinaryData;
    switch (kind)
    {
        case Kind::liquidBand:
            return upgradeTemplateText (liquid_band_xml, liquid_band_xmlSize);
        case Kind::filterBand:
            return upgradeTemplateText (filter_band_xml, filter_band_xmlSize);
        case Kind::oscilloscopeBand:
            return upgradeTemplateText (oscilloscope_band_xml, oscilloscope_band_xmlSize);
        case Kind::noisePitchSection:
            return upgradeTemplateText (noise_pitch_section_xml, noise_pitch_section_xmlSize);
        case Kind::shiftBand:
            return upgradeTemplateText (shift_band_xml, shift_band_xmlSize);
        case Kind::reverbBand:
            return upgradeTemplateText (reverb_band_xml, reverb_band_xmlSize);
        case Kind::delayBand:
            return upgradeTemplateText (delay_band_xml, delay_band_xmlSize);
        case Kind::envelopeFollower:
            return upgradeTemplateText (envelope_follower_xml, envelope_follower_xmlSize);
        case Kind::limiterState:
            return upgradeTemplateText (limiter_state_xml, limiter_state_xmlSize);
        case Kind::limiterBand:
            return upgradeTemplateText (limiter_band_xml, limiter_band_xmlSize);
        case Kind::pitchState:
            return upgradeTemplateText (pitch_state_xml, pitch_state_xmlSize);
        case Kind::pitchBand:
            return upgradeTemplateText (pitch_band_xml, pitch_band_xmlSize);
    }
    return {};
}

juce::ValueTree parse (Kind kind)
{
    std::unique_ptr<juce::XmlElement> xml;
    if (BoundedInput::parseXml (getText (kind), xml) == BoundedInput::XmlOutcome::ok)
        return juce::ValueTree::fromXml (*xml);
    return {};
}

juce::ValueTree makeThreeBands (Kind bandKind, const juce::String& name)
{
    auto band = parse (bandKind);
    return makeIdValueTreeWithChildren (StateIdentifiers::enumerationType,
                                        name,
                                        { band, band.createCopy(), band.createCopy() });
}
} // namespace UpgradeTemplates
