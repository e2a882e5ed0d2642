#include "document/migration/UpgradeSteps.h"
#include "document/migration/UpgradeTemplates.h"
#include "document/migration/UpgradeTreeHelpers.h"
#include "tables/StateIdentifiers.h"

#include <cmath>

// LFO pitch offsets, the Noise pitch section, the Shift module, the audio trigger algorithm and the Reverb bands.

namespace
{
void addModulePitchOffsets (const ValueTreeAccessor& root, const juce::String& moduleKey, const juce::StringArray& keys)
{
    for (const auto& sectionKey : keys)
        for (int index = 0; index < UpgradeTree::numBands; ++index)
            UpgradeTree::getBand (root, moduleKey, index)
                .getChild (sectionKey)
                .getChild ("lfo")
                .appendChild (makeIdValueTree (StateIdentifiers::floatType, "pitchOffset", 0.0));
}
} // namespace

void translate58To59 (ValueTreeAccessor& root)
{
    addModulePitchOffsets (root, "time", { "time" });
    addModulePitchOffsets (root, "crush", { "bits", "decimate" });
    addModulePitchOffsets (root, "filter", { "cutoff", "resonance" });
    addModulePitchOffsets (root, "pan", { "pan" });
    addModulePitchOffsets (root, "reverb", { "in", "out" });
    addModulePitchOffsets (root, "volume", { "volume" });
    addModulePitchOffsets (root, "delay", { "feed", "time" });
    addModulePitchOffsets (root, "width", { "width" });
    addModulePitchOffsets (root, "noise", { "volume" });
    addModulePitchOffsets (root, "drive", { "drive" });
    addModulePitchOffsets (root, "dynamics", { "dynamics" });
    addModulePitchOffsets (root, "liquid", { "center", "feedback" });
    addModulePitchOffsets (root, "oscilloscope", { "oscilloscope" });
}

void translate59To60 (ValueTreeAccessor& root)
{
    for (int index = 0; index < UpgradeTree::numBands; ++index)
    {
        auto band = UpgradeTree::getBand (root, "noise", index);
        if (band.isNull())
            continue;

        const auto pitch = band.getChild ("pitch").getFloat();
        band.removeChild ("pitch");
        band.appendChild (UpgradeTemplates::parse (UpgradeTemplates::Kind::noisePitchSection));

        // The old pitch (0..1) becomes the one point of the section's wave (-1..1).
        const auto y = pitch + pitch - 1.0f;
        UpgradeTree::getLfoPoints (band.getChild ("pitch"))
            .appendChild (makePointTree (0, 3, std::isfinite (y) ? juce::jlimit (-1.0f, 1.0f, y) : -1.0f));
    }
}

void translate60To61 (ValueTreeAccessor& root)
{
    root.appendChild (
        UpgradeTree::makeDefaultModuleTree ("ShiftState",
                                            "shift",
                                            UpgradeTemplates::makeThreeBands (UpgradeTemplates::Kind::shiftBand)));
    constexpr int shiftModuleNumber = 13;
    UpgradeTree::appendModuleSlot (root, shiftModuleNumber);
}

void translate61To62 (ValueTreeAccessor& root)
{
    auto algorithm = root.getChild ("audioTriggering").getChild ("algorithm");
    const auto a = algorithm.getInt();
    algorithm.setInt (a < 2 ? 0 : a - 1);
}

void translate62To63 (ValueTreeAccessor& root)
{
    auto reverb = root.getChild ("reverb");
    reverb.getChild ("split").getChild ("highFrequencyParameter").setFloat (1.0f);
    reverb.removeChild ("bands");
    reverb.appendChild (UpgradeTemplates::makeThreeBands (UpgradeTemplates::Kind::reverbBand));
}
