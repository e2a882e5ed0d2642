#include "document/migration/UpgradeSteps.h"
#include "document/migration/UpgradeTreeHelpers.h"
#include "tables/StateIdentifiers.h"

#include <cmath>

// Liquid type split, audio trigger clean-up, the sidechain flag, Crush "soften" and "treble", Liquid "center",
// Dynamics LFOs, Width gain scale, section LFO smoothing and Filter resonance waves.

void translate44To45 (ValueTreeAccessor& root)
{
    for (int index = 0; index < UpgradeTree::numBands; ++index)
    {
        auto band = UpgradeTree::getBand (root, "liquid", index);
        if (band.isNull())
            continue;
        const auto t = band.getChild ("typeWithBypass").getInt();
        band.getChild ("typeWithBypass").setInt (t == 0 ? 0 : t < 9 ? 2 : 1);
        const auto mode = (t != 0 && ! (t >= 5 && t <= 9)) ? 1 : 0;
        const auto stages = (t >= 1 && t <= 8) ? (t - 1) % 4 : 2;
        band.setChild ("mode", makeIdValueTree (StateIdentifiers::intType, {}, mode));
        band.setChild ("phaserStages", makeIdValueTree (StateIdentifiers::intType, {}, stages));
    }
}

void translate45To46 (ValueTreeAccessor& root)
{
    root.getChild ("audioTriggering").removeChild ("lookahead");
}

void translate46To47 (ValueTreeAccessor& root)
{
    root.removeChild ("masterMixMorph");
}

void translate47To48 (ValueTreeAccessor& root)
{
    auto trigger = root.getChild ("audioTriggering");
    trigger.renameChild ("sensitivity", "detail");
    trigger.removeChild ("minInterval");
    trigger.removeChild ("midiOut");
}

void translate48To49 (ValueTreeAccessor& root)
{
    auto trigger = root.getChild ("audioTriggering");
    trigger.getChild ("active").setBool (false);
    trigger.getChild ("useSidechain").setBool (false);
    trigger.getChild ("hpCutoff").setFloat (0.2f);
    trigger.getChild ("lpCutoff").setFloat (1.0f);
    trigger.getChild ("threshold").setFloat (std::pow (2.0f, -3.5f));
    trigger.getChild ("detail").setFloat (0.5f);
    trigger.getChild ("delay").setFloat (0.5f);
    trigger.getChild ("algorithm").setInt (0);
    trigger.getChild ("midiOutNote").setInt (0);
}

void translate49To50 (ValueTreeAccessor& root)
{
    root.removeChild ("showSidechain");
    root.getChild ("volume").appendChild (makeIdValueTree (StateIdentifiers::boolType, "showSidechain", true));
    for (int index = 0; index < UpgradeTree::numBands; ++index)
    {
        auto band = UpgradeTree::getBand (root, "crush", index);
        band.renameChild ("postGain", "soften");
        band.getChild ("soften").setFloat (0.0f);
    }
}

void translate50To51 (ValueTreeAccessor& root)
{
    for (int index = 0; index < UpgradeTree::numBands; ++index)
    {
        auto band = UpgradeTree::getBand (root, "crush", index);
        band.removeChild ("lpCutoff");
        band.removeChild ("soften");
        band.appendChild (makeIdValueTree (StateIdentifiers::floatType, "treble", 1.0));
    }
}

void translate51To52 (ValueTreeAccessor& root)
{
    for (int index = 0; index < UpgradeTree::numBands; ++index)
        UpgradeTree::getBand (root, "liquid", index).renameChild ("centre", "center");
}

void translate52To53 (ValueTreeAccessor& root)
{
    for (int index = 0; index < UpgradeTree::numBands; ++index)
        UpgradeTree::getBand (root, "dynamics", index)
            .getChild ("dynamics")
            .getChild ("lfo")
            .getChild ("triggerMode")
            .setInt (0);
}

namespace WidthGainUpgrade
{
/** The old gain factor g on the new 0..1 scale: 0.75 + log2 (g) / 4, limited. A negative or non-finite factor has no
    place on the scale and gives the lower limit. */
float toUnitScale (float g)
{
    if (! (g > 0.0f) || ! std::isfinite (g))
        return g == std::numeric_limits<float>::infinity() ? 1.0f : 0.0f;
    const auto x = 2.0f * g;
    const auto t = std::log2 (x);
    auto r = ((t * 6.0f) / 12.0f) * 0.5f + 0.5f;
    if (r < 0.0f)
        r = 0.0f;
    else if (r > 1.0f)
        r = 1.0f;
    return r;
}
} // namespace WidthGainUpgrade

void translate53To54 (ValueTreeAccessor& root)
{
    for (int index = 0; index < UpgradeTree::numBands; ++index)
    {
        auto gain = UpgradeTree::getBand (root, "width", index).getChild ("gain");
        if (! gain.isNull())
            gain.setFloat (WidthGainUpgrade::toUnitScale (gain.getFloat()));
    }

    root.getChild ("dynamics").getChild ("linkLfosInSections").getChildAt (0).setBool (true);

    for (int index = 0; index < UpgradeTree::numBands; ++index)
    {
        auto lfo = UpgradeTree::getBand (root, "dynamics", index).getChild ("dynamics").getChild ("lfo");
        lfo.getChild ("timingMode").setInt (0);
        lfo.getChild ("triggerMode").setInt (0);
        lfo.getChild ("triggerSource").setInt (0);
        lfo.getChild ("length").setInt (17);
        lfo.getChild ("speed").setFloat (0.5f);
        lfo.getChild ("smoothing").setFloat (0.0f);
    }
}

namespace
{
void setSectionLfoSmoothing (ValueTreeAccessor& root,
                             const juce::String& moduleKey,
                             const juce::String& sectionKey,
                             float smoothing)
{
    for (int index = 0; index < UpgradeTree::numBands; ++index)
        UpgradeTree::getBand (root, moduleKey, index)
            .getChild (sectionKey)
            .getChild ("lfo")
            .getChild ("smoothing")
            .setFloat (smoothing);
}
} // namespace

void translate54To55 (ValueTreeAccessor& root)
{
    setSectionLfoSmoothing (root, "noise", "volume", 0.2f);
    setSectionLfoSmoothing (root, "crush", "decimate", 0.4f);
    setSectionLfoSmoothing (root, "volume", "volume", 0.4f);
    setSectionLfoSmoothing (root, "pan", "pan", 0.4f);
    setSectionLfoSmoothing (root, "width", "width", 0.4f);
}

void translate55To56 (ValueTreeAccessor& root)
{
    for (int index = 0; index < UpgradeTree::numBands; ++index)
    {
        auto band = UpgradeTree::getBand (root, "filter", index);
        if (band.isNull())
            continue;
        const auto t = band.getChild ("typeWithoutBypass").getInt();
        if (t != 0 && t != 5)
            continue;
        auto wave = band.getChild ("resonance").getChild ("lfo").getChild ("wave");
        wave.removeChild ("points");
        wave.appendChild (
            makeIdValueTreeWithChildren (StateIdentifiers::enumerationType, "points", { makePointTree (0, 3, -1.0f) }));
    }
}
