#pragma once

#include "state/ValueTreeAccessor.h"

/** Small lookups shared by the upgrade steps. */
namespace UpgradeTree
{
/** Number of bands every module element holds. */
constexpr int numBands = 3;

/** Band `index` of the module `moduleKey` (a null accessor when any of them is absent). */
inline ValueTreeAccessor getBand (const ValueTreeAccessor& root, const juce::String& moduleKey, int index)
{
    return root.getChild (moduleKey).getChild ("bands").getChildAt (index);
}

/** The point list of a section's LFO wave. */
inline ValueTreeAccessor getLfoPoints (const ValueTreeAccessor& section)
{
    return section.getChild ("lfo").getChild ("wave").getChild ("points");
}
/** A new full-range band split ("split", type "BandSplitState") with the middle band selected. */
juce::ValueTree makeDefaultSplitTree();

/** A new module element of a later version at its defaults, hidden and off: "VISIBLE", "on", a full-range "split",
    "selectedWaveGroup", one linked LFO in "linkLfosInSections", then `bands` and the module's `extra` members. */
juce::ValueTree makeDefaultModuleTree (const juce::String& type,
                                       const juce::String& key,
                                       const juce::ValueTree& bands,
                                       std::initializer_list<juce::ValueTree> extra = {});

/** Appends a module number to "moduleSlots" when the document has that list. */
void appendModuleSlot (const ValueTreeAccessor& root, int moduleNumber);
} // namespace UpgradeTree
