#include "document/migration/UpgradeSteps.h"
#include "document/migration/UpgradeTreeHelpers.h"
#include "tables/StateIdentifiers.h"

// LFO links per section, bypass and master-mix flags, trigger smoothing, module-relative section ids, the one-shot
// end phase and the removed Crush "intensity" section.

namespace SectionNumbersAt40
{
struct Row
{
    const char* moduleKey;
    int flexerId;
    int localSectionIndex;
    const char* sectionKey;
};

/** The global section numbers of documents "38" to "42", grouped by module in order. */
constexpr int numRows = 16;
const Row rows[numRows] = {
    { "time", 0, 0, "time" },      { "crush", 1, 0, "bits" },
    { "crush", 1, 1, "decimate" }, { "crush", 1, 2, "intensity" },
    { "filter", 2, 0, "cutoff" },  { "filter", 2, 1, "resonance" },
    { "pan", 3, 0, "pan" },        { "reverb", 4, 0, "in" },
    { "reverb", 4, 1, "out" },     { "volume", 5, 0, "volume" },
    { "delay", 6, 0, "feed" },     { "delay", 6, 1, "time" },
    { "width", 7, 0, "width" },    { "noise", 8, 0, "volume" },
    { "drive", 9, 0, "drive" },    { "dynamics", 10, 0, "dynamics" },
};

/** Calls `visit (moduleKey, sectionKeys)` once per module, in table order. */
template <typename Visit>
void forEachModule (Visit&& visit)
{
    for (int i = 0; i < numRows;)
    {
        juce::StringArray keys;
        const juce::String moduleKey = rows[i].moduleKey;
        for (; i < numRows && moduleKey == rows[i].moduleKey; ++i)
            keys.add (rows[i].sectionKey);
        visit (moduleKey, keys);
    }
}

juce::ValueTree makeSectionId (int flexerId, int localSectionIndex)
{
    return makeIdValueTreeWithChildren (
        "SectionId",
        {},
        { makeIdValueTree (StateIdentifiers::intType, "flexerId", flexerId),
          makeIdValueTree (StateIdentifiers::intType, "localSectionIndex", localSectionIndex) });
}
} // namespace SectionNumbersAt40

namespace
{
void translateModuleLfoLinks (const ValueTreeAccessor& root,
                              const juce::String& moduleKey,
                              const juce::StringArray& sectionKeys)
{
    auto module = root.getChild (moduleKey);
    for (int index = 0; index < UpgradeTree::numBands; ++index)
        UpgradeTree::getBand (root, moduleKey, index).removeChild ("linkMixes");

    juce::ValueTree links (StateIdentifiers::enumerationType);
    for (const auto& key : sectionKeys)
    {
        int linked = 0;
        for (int index = 0; index < UpgradeTree::numBands; ++index)
        {
            auto section = UpgradeTree::getBand (root, moduleKey, index).getChild (key);
            if (section.getChild ("linkLfos").getBool())
                ++linked;
            section.removeChild ("linkLfos");
            auto button = section.getChild ("lfo").getChild ("selectedWaveButton");
            if (button.getInt() >= 10)
                button.setInt (0);
        }
        links.appendChild (makeIdValueTree (StateIdentifiers::boolType, {}, linked == UpgradeTree::numBands), nullptr);
    }
    module.setChild ("linkLfosInSections", links);
}

void translateModuleWaveButtons (const ValueTreeAccessor& root,
                                 const juce::String& moduleKey,
                                 const juce::StringArray& sectionKeys)
{
    for (const auto& key : sectionKeys)
        for (int index = 0; index < UpgradeTree::numBands; ++index)
        {
            auto lfo = UpgradeTree::getBand (root, moduleKey, index).getChild (key).getChild ("lfo");
            if (lfo.isNull())
                continue;
            const auto m = lfo.getChild ("selectedWaveButton").getInt();
            // Buttons count from 1; 0 (or less) selects none.
            const auto group = m > 0 ? (m - 1) / 9 : -1;
            const auto localIndex = m > 0 ? (m - 1) - 9 * group : 0;
            lfo.setChild ("selectedWaveButton",
                          makeIdValueTreeWithChildren (
                              "SelectedWaveId",
                              {},
                              { makeIdValueTree (StateIdentifiers::intType, "group", group),
                                makeIdValueTree (StateIdentifiers::intType, "localIndex", localIndex) }));
        }
}

void addModuleOneShotEndPhases (const ValueTreeAccessor& root,
                                const juce::String& moduleKey,
                                const juce::StringArray& sectionKeys)
{
    for (const auto& key : sectionKeys)
        for (int index = 0; index < UpgradeTree::numBands; ++index)
            UpgradeTree::getBand (root, moduleKey, index)
                .getChild (key)
                .getChild ("lfo")
                .appendChild (makeIdValueTree (StateIdentifiers::floatType, "oneShotEndPhase", 0.984375));
}
} // namespace

void translate38To39 (ValueTreeAccessor& root)
{
    SectionNumbersAt40::forEachModule ([&root] (const juce::String& moduleKey, const juce::StringArray& keys)
                                       { translateModuleLfoLinks (root, moduleKey, keys); });
}

void translate39To40 (ValueTreeAccessor& root)
{
    root.appendChild (makeIdValueTree (StateIdentifiers::boolType, "bypassed", false));
    root.appendChild (makeIdValueTree (StateIdentifiers::boolType, "masterMixMorph", false));
    for (int index = 0; index < UpgradeTree::numBands; ++index)
        UpgradeTree::getBand (root, "noise", index)
            .getChild ("volume")
            .getChild ("envelopeFollower")
            .getChild ("offset")
            .setFloat (0.5f);
    root.getChild ("audioTriggering").removeChild ("inputGain");
    root.renameChild ("midiTriggerSmoothing", "triggerSmoothing");
}

void translate40To41 (ValueTreeAccessor& root)
{
    using SectionNumbersAt40::rows;

    // A number outside the table reads like an absent one: the first section.
    auto selected = root.getChild ("selectedSection").getInt();
    if (! juce::isPositiveAndBelow (selected, SectionNumbersAt40::numRows))
        selected = 0;
    root.setChild ("selectedSection",
                   SectionNumbersAt40::makeSectionId (rows[selected].flexerId, rows[selected].localSectionIndex));

    auto waves = root.getChild ("userWaves");
    for (int w = 0; w < waves.getNumChildren(); ++w)
    {
        auto wave = waves.getChildAt (w);
        const auto target = wave.getChild ("targetWave").getInt();
        // Targets past the table are handled like the negative "no target".
        const bool inTable = juce::isPositiveAndBelow (target, SectionNumbersAt40::numRows * 3);
        const auto flexerId = inTable ? rows[target / 3].flexerId : 0;
        const auto localIndex = inTable ? rows[target / 3].localSectionIndex : -1;
        const auto band = inTable ? target % 3 : 1;
        wave.setChild (
            "targetWave",
            makeIdValueTreeWithChildren ("SectionBandId",
                                         {},
                                         { makeIdValueTree (StateIdentifiers::intType, "flexerId", flexerId),
                                           makeIdValueTree (StateIdentifiers::intType, "localSectionIndex", localIndex),
                                           makeIdValueTree (StateIdentifiers::intType, "band", band) }));
    }

    SectionNumbersAt40::forEachModule ([&root] (const juce::String& moduleKey, const juce::StringArray& keys)
                                       { translateModuleWaveButtons (root, moduleKey, keys); });
}

void translate41To42 (ValueTreeAccessor& root)
{
    SectionNumbersAt40::forEachModule ([&root] (const juce::String& moduleKey, const juce::StringArray& keys)
                                       { addModuleOneShotEndPhases (root, moduleKey, keys); });
}

void translate42To43 (ValueTreeAccessor& root)
{
    for (int index = 0; index < UpgradeTree::numBands; ++index)
        UpgradeTree::getBand (root, "crush", index).removeChild ("intensity");

    const auto moveOffIntensity = [] (ValueTreeAccessor id)
    {
        if (id.getChild ("flexerId").getInt() == 1 && id.getChild ("localSectionIndex").getInt() == 2)
            id.getChild ("localSectionIndex").setInt (0);
    };
    moveOffIntensity (root.getChild ("selectedSection"));
    auto waves = root.getChild ("userWaves");
    for (int w = 0; w < waves.getNumChildren(); ++w)
        moveOffIntensity (waves.getChildAt (w).getChild ("targetWave"));
}
