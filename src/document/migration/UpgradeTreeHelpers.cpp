#include "document/migration/UpgradeTreeHelpers.h"

#include "tables/StateIdentifiers.h"

namespace UpgradeTree
{
juce::ValueTree makeDefaultSplitTree()
{
    using namespace StateIdentifiers;
    return makeIdValueTreeWithChildren ("BandSplitState",
                                        "split",
                                        { makeIdValueTree (floatType, "lowFrequencyParameter", 0.0),
                                          makeIdValueTree (intType, "lowSlope", 0),
                                          makeIdValueTree (floatType, "highFrequencyParameter", 1.0),
                                          makeIdValueTree (intType, "highSlope", 0),
                                          makeIdValueTree (intType, "selectedBand", 1),
                                          makeIdValueTree (boolType, "soloSelectedBand", false) });
}

juce::ValueTree makeDefaultModuleTree (const juce::String& type,
                                       const juce::String& key,
                                       const juce::ValueTree& bands,
                                       std::initializer_list<juce::ValueTree> extra)
{
    using namespace StateIdentifiers;
    auto split = makeDefaultSplitTree();
    auto module = makeIdValueTreeWithChildren (
        type,
        key,
        { makeIdValueTree (boolType, "VISIBLE", false),
          makeIdValueTree (boolType, "on", false),
          split,
          makeIdValueTree (intType, "selectedWaveGroup", 0),
          makeIdValueTreeWithChildren (enumerationType, "linkLfosInSections", { makeIdValueTree (boolType, {}, true) }),
          bands });
    for (const auto& member : extra)
        module.appendChild (member, nullptr);
    return module;
}

void appendModuleSlot (const ValueTreeAccessor& root, int moduleNumber)
{
    root.getChild ("moduleSlots").appendChild (makeIdValueTree (StateIdentifiers::intType, {}, moduleNumber));
}
} // namespace UpgradeTree
