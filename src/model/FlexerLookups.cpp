#include "model/FlexerLookups.h"

namespace
{
const juce::StringArray& getBandSuffixes()
{
    static const juce::StringArray suffixes{ " (low band)", " (mid band)", " (high band)" };
    return suffixes;
}
} // namespace

const FlexerSectionConfig& getFlexerSectionConfig (const SectionId& section)
{
    initFlexerConfigTable();

    // Read as unsigned, a negative module id falls above 15 as well.
    if (static_cast<std::uint32_t> (section.flexerId) > 15u)
        return getFlexerConfig (TimeFlexerId).sections.front();

    const auto& rows = getFlexerConfig (static_cast<FlexerId> (section.flexerId)).sections;
    if (!juce::isPositiveAndBelow (section.localSectionIndex, (int)rows.size()))
        return rows.front();

    return rows[(size_t)section.localSectionIndex];
}

juce::StringArray getFlexerNames (const std::set<FlexerId>& ids)
{
    juce::StringArray names;
    for (auto id : ids)
        if (isValidFlexerId (id))
            names.add (getFlexerConfig (id).name);

    return names;
}

void createBandMenuNames (juce::String& out, const SectionOfBand& sectionOfBand)
{
    const auto moduleId = sectionOfBand.section.flexerId;
    const auto band = static_cast<int> (sectionOfBand.band);
    const auto& suffixes = getBandSuffixes();

    if (!isValidFlexerId (moduleId) || !juce::isPositiveAndBelow (band, suffixes.size()))
    {
        out = {};
        return;
    }

    const auto& config = getFlexerConfig (static_cast<FlexerId> (moduleId));
    auto text = config.name;
    const auto index = sectionOfBand.section.localSectionIndex;

    if (config.sections.size() >= 2 && juce::isPositiveAndBelow (index, (int)config.sections.size()))
        text << " " << config.sections[(size_t)index].name;

    out = text + suffixes[band];
}

const std::vector<FlexerId>& getTaggedFlexerIds()
{
    static const std::vector<FlexerId> ids{ TimeFlexerId, PitchFlexerId, DriveFlexerId };
    return ids;
}
