#include "document/migration/UpgradeSteps.h"
#include "document/migration/UpgradeTreeHelpers.h"
#include "tables/StateIdentifiers.h"

#include <cmath>

// The distortion module becomes Drive; LFO smoothing and trigger sources, Filter stereo offset, constant base
// latency, follower modes, the audio trigger state; the Noise bands and their sample paths.

namespace SectionTableAt29
{
struct Row
{
    const char* moduleKey;
    juce::StringArray sectionKeys;
};

/** The modulated sections of documents "29" to "32". */
const std::vector<Row>& getRows()
{
    static const std::vector<Row> rows{
        { "time", { "time" } },
        { "crush", { "modulo", "bits", "decimate", "intensity" } },
        { "filter", { "cutoff", "resonance" } },
        { "pan", { "pan" } },
        { "reverb", { "in", "out" } },
        { "volume", { "volume" } },
        { "delay", { "feed", "time" } },
        { "width", { "width" } },
        { "noise", { "noise" } },
        { "drive", { "drive" } },
    };
    return rows;
}

template <typename Visit>
void forEachSection (const ValueTreeAccessor& root,
                     const juce::String& moduleKey,
                     const juce::String& sectionKey,
                     Visit&& visit)
{
    for (int index = 0; index < UpgradeTree::numBands; ++index)
        visit (UpgradeTree::getBand (root, moduleKey, index).getChild (sectionKey));
}
} // namespace SectionTableAt29

void translate24To25 (ValueTreeAccessor& root)
{
    for (int index = 0; index < UpgradeTree::numBands; ++index)
        UpgradeTree::getBand (root, "distortion", index).renameChild ("lpCutoff", "hpCutoff");
}

void translate25To26 (ValueTreeAccessor& root)
{
    for (int index = 0; index < UpgradeTree::numBands; ++index)
        UpgradeTree::getBand (root, "distortion", index)
            .appendChild (makeIdValueTree (StateIdentifiers::floatType, "inputLevel", 0.5));
}

void translate26To27 (ValueTreeAccessor& root)
{
    for (int index = 0; index < UpgradeTree::numBands; ++index)
    {
        auto band = UpgradeTree::getBand (root, "distortion", index);
        band.renameChild ("postGain", "gainCompensation");
        band.renameChild ("inputLevel", "inputGain");
        band.appendChild (makeIdValueTree (StateIdentifiers::floatType, "outputGain", 0.5));
        const auto tone = band.getChild ("hpCutoff").getFloat();
        band.appendChild (makeIdValueTree (StateIdentifiers::floatType, "tone", static_cast<double> (tone)));
        band.removeChild ("hpCutoff");
    }
}

void translate27To28 (ValueTreeAccessor& root)
{
    root.renameChild ("distortion", "drive");
    auto drive = root.getChild ("drive");
    if (drive.isNull())
        return;
    drive.setType ("DriveState");
    drive.removeChild ("oversample");
    auto bands = drive.getChild ("bands");
    for (int index = 0; index < UpgradeTree::numBands; ++index)
    {
        auto band = bands.getChildAt (index);
        if (band.isNull())
            continue;
        band.renameChild ("algorithm", "style");
        band.renameChild ("dcOffset", "push");
        band.renameChild ("thin", "grip");
        band.setType ("DriveBandState");
    }
}

void translate28To29 (ValueTreeAccessor& root)
{
    for (int index = 0; index < UpgradeTree::numBands; ++index)
    {
        auto band = UpgradeTree::getBand (root, "drive", index);
        band.renameChild ("gainCompensation", "accent");
        band.removeChild ("intensity");
    }
}

namespace
{
void addSectionLfoSmoothing (const ValueTreeAccessor& root,
                             const juce::String& moduleKey,
                             const juce::String& sectionKey)
{
    const auto smoothing = moduleKey == "drive" ? static_cast<double> (0.4f) : 0.0;
    SectionTableAt29::forEachSection (root,
                                      moduleKey,
                                      sectionKey,
                                      [smoothing] (ValueTreeAccessor section) {
                                          section.getChild ("lfo").appendChild (
                                              makeIdValueTree (StateIdentifiers::floatType, "smoothing", smoothing));
                                      });
}

void translateSectionEnvelopeFollower (const ValueTreeAccessor& root,
                                       const juce::String& moduleKey,
                                       const juce::String& sectionKey,
                                       int mode)
{
    SectionTableAt29::forEachSection (root,
                                      moduleKey,
                                      sectionKey,
                                      [mode] (ValueTreeAccessor section)
                                      {
                                          auto follower = section.getChild ("envelopeFollower");
                                          follower.removeChild ("type");
                                          follower.removeChild ("modeAudio");
                                          follower.removeChild ("modePan");
                                          follower.renameChild ("modeControl", "mode");
                                          if (mode >= 0)
                                              follower.getChild ("mode").setInt (0);
                                      });
}

void addSectionLfoTriggerSource (const ValueTreeAccessor& root,
                                 const juce::String& moduleKey,
                                 const juce::String& sectionKey)
{
    SectionTableAt29::forEachSection (
        root,
        moduleKey,
        sectionKey,
        [] (ValueTreeAccessor section)
        { section.getChild ("lfo").appendChild (makeIdValueTree (StateIdentifiers::intType, "triggerSource", 0)); });
}
} // namespace

void translate29To30 (ValueTreeAccessor& root)
{
    for (const auto& row : SectionTableAt29::getRows())
        for (const auto& key : row.sectionKeys)
            addSectionLfoSmoothing (root, row.moduleKey, key);
}

void translate30To31 (ValueTreeAccessor& root)
{
    for (int index = 0; index < UpgradeTree::numBands; ++index)
        UpgradeTree::getBand (root, "filter", index)
            .appendChild (makeIdValueTree (StateIdentifiers::floatType, "stereoOffset", 0.5));
}

void translate31To32 (ValueTreeAccessor& root)
{
    root.appendChild (makeIdValueTree (StateIdentifiers::boolType, "useConstantBaseLatency", true));

    struct FollowerRow
    {
        const char* moduleKey;
        juce::StringArray sectionKeys;
        int mode;
    };
    const FollowerRow rows[] = {
        { "crush", { "modulo", "bits", "decimate", "intensity" }, -1 },
        { "filter", { "cutoff", "resonance" }, -1 },
        { "pan", { "pan" }, 0 },
        { "volume", { "volume" }, 0 },
        { "width", { "width" }, -1 },
        { "noise", { "noise" }, -1 },
        { "drive", { "drive" }, -1 },
    };
    for (const auto& row : rows)
        for (const auto& key : row.sectionKeys)
            translateSectionEnvelopeFollower (root, row.moduleKey, key, row.mode);
}

void translate32To33 (ValueTreeAccessor& root)
{
    using namespace StateIdentifiers;
    for (const auto& row : SectionTableAt29::getRows())
        for (const auto& key : row.sectionKeys)
            addSectionLfoTriggerSource (root, row.moduleKey, key);

    auto trigger = root.getChild ("audioTriggering");
    if (! trigger.isNull())
    {
        trigger.setType ("AudioTriggerState");
        trigger.removeChild ("active");
        trigger.removeChild ("algorithm");
        trigger.appendChild (makeIdValueTree (boolType, "midiOut", false));
        trigger.appendChild (makeIdValueTree (intType, "midiOutNote", 0));
    }

    for (int index = 0; index < UpgradeTree::numBands; ++index)
    {
        auto band = UpgradeTree::getBand (root, "noise", index);
        band.renameChild ("noise", "volume");
        band.renameChild ("noiseLevel", "gain");
        band.removeChild ("algorithm");
        band.appendChild (makeIdValueTree (boolType, "includeInput", true));
        band.removeChild ("noiseMode");
        band.appendChild (makeIdValueTree (boolType, "isStereo", true));
        band.appendChild (makeIdValueTree (floatType, "hpCutoff", 0.25));
        band.appendChild (makeIdValueTree (floatType, "lpCutoff", 1.0));
    }
}

void translate33To34 (ValueTreeAccessor& root)
{
    for (int index = 0; index < UpgradeTree::numBands; ++index)
    {
        auto band = UpgradeTree::getBand (root, "noise", index);
        band.removeChild ("isStereo");
        band.appendChild (makeIdValueTree (StateIdentifiers::boolType, "isMono", false));
        band.renameChild ("includeInput", "solo");
        auto solo = band.getChild ("solo");
        solo.setBool (! solo.getBool());
        auto follower = band.getChild ("volume").getChild ("envelopeFollower");
        follower.getChild ("amount").setFloat (index == 1 ? 0.5f : 0.0f);
        follower.getChild ("hold").setFloat (0.2f);
        band.getChild ("gain").setFloat (0.75f);
    }
}

void translate34To35 (ValueTreeAccessor& root)
{
    for (int index = 0; index < UpgradeTree::numBands; ++index)
        UpgradeTree::getBand (root, "noise", index)
            .getChild ("volume")
            .getChild ("lfo")
            .getChild ("selectedWaveButton")
            .setInt (0);
}

void translate35To36 (ValueTreeAccessor& root)
{
    const juce::String offSample{ "1 NOISE/1 Basic/0 Off 0.generated" };
    const juce::String whiteNoiseSample{ "1 NOISE/1 Basic/1 White Noise 110.generated" };

    for (int index = 0; index < UpgradeTree::numBands; ++index)
    {
        auto band = UpgradeTree::getBand (root, "noise", index);
        auto file = band.getChild ("file");
        auto name = file.getString().replace (" - ", "/");
        if (name.contains (" Hum"))
            name = name.upToLastOccurrenceOf (" Hum", true, false) + " 0.wav";
        file.setString (name.isEmpty() ? offSample : name);

        if (name.contains ("White Noise"))
        {
            auto follower = band.getChild ("volume").getChild ("envelopeFollower");
            auto amount = follower.getChild ("amount");
            if (amount.getFloat() == 0.0f && follower.getChild ("mode").getInt() == 1)
            {
                amount.setFloat (0.5f);
                file.setString (offSample);
            }
            else
            {
                file.setString (whiteNoiseSample);
            }
        }

        auto gain = band.getChild ("gain");
        if (! gain.isNull())
        {
            const auto g = gain.getFloat();
            const auto product = g * 0.8f;
            const auto scaled = product + 0.2f;
            gain.setFloat (std::isfinite (scaled) ? scaled : 0.2f);
        }

        auto cutoff = band.getChild ("hpCutoff");
        if (cutoff.getFloat() == 0.25f)
            cutoff.setFloat (0.254f);
    }
}

void translate36To37 (ValueTreeAccessor& root)
{
    auto trigger = root.getChild ("audioTriggering");
    trigger.appendChild (makeIdValueTree (StateIdentifiers::boolType, "active", false));
    trigger.appendChild (makeIdValueTree (StateIdentifiers::intType, "algorithm", 1));
}
