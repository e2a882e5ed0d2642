#include "document/migration/UpgradeSteps.h"
#include "document/migration/UpgradeTreeHelpers.h"
#include "tables/StateIdentifiers.h"

#include <cmath>
#include <map>

// Reverb crossovers, impulse-response names and send followers; Drive styles; Filter safety settings and
// resonance waves.

namespace ReverbNameUpgrade
{
const juce::String offName{ "01 HALL/00 Standard/00 Off 0.generated" };

ValueTreeAccessor getFileLeaf (const ValueTreeAccessor& root, int band)
{
    return UpgradeTree::getBand (root, "reverb", band).getChild ("impulseResponseFile");
}

void renameByTable (const ValueTreeAccessor& root, const std::map<juce::String, juce::String>& table)
{
    for (int index = 0; index < UpgradeTree::numBands; ++index)
    {
        auto file = getFileLeaf (root, index);
        if (file.isNull())
            continue;
        const auto found = table.find (file.getString());
        if (found != table.end())
            file.setString (found->second);
    }
}

/** True for a factory name whose last word is a revision "r<digits>.wav"; user file names are left as they are. */
bool hasRevisionSuffix (const juce::String& name)
{
    if (! name.endsWith (".wav"))
        return false;
    const auto lastWord = name.fromLastOccurrenceOf (" ", false, false).dropLastCharacters (4);
    return lastWord.length() > 1 && lastWord[0] == 'r' && lastWord.substring (1).containsOnly ("0123456789");
}
} // namespace ReverbNameUpgrade

void translate63To64 (ValueTreeAccessor& root)
{
    auto reverb = root.getChild ("reverb");
    if (! reverb.getChild ("VISIBLE").getBool())
    {
        auto split = reverb.getChild ("split");
        split.getChild ("lowFrequencyParameter").setFloat (0.254f);
        split.getChild ("highFrequencyParameter").setFloat (1.0f);
        split.getChild ("selectedBand").setInt (1);
    }

    const juce::String defaults[] = { ReverbNameUpgrade::offName,
                                      "01 HALL/00 Standard/00 Standard Hall 1 Standard-Medium_205.wav",
                                      ReverbNameUpgrade::offName };
    for (int index = 0; index < UpgradeTree::numBands; ++index)
    {
        auto file = ReverbNameUpgrade::getFileLeaf (root, index);
        if (! file.isNull() && file.getString().isEmpty())
            file.setString (defaults[index]);
    }
}

void translate64To65 (ValueTreeAccessor& root)
{
    ReverbNameUpgrade::renameByTable (root,
                                      { { "1 REVERB/1 Basic/0 Off 0.generated", ReverbNameUpgrade::offName },
                                        { "01 HALL/00 Standard/00 Standard Hall 1 Standard-Medium_205.wav",
                                          "01 HALL/00 Standard/00 Standard Hall 1 Standard-Medium_205.generated" } });
}

void translate65To66 (ValueTreeAccessor& root)
{
    ReverbNameUpgrade::renameByTable (
        root,
        { { "01 HALL/00 Standard/00 Standard Hall 1 Standard-Medium_205.generated",
            "01 HALL/00 Standard/00 Standard Hall 1 Standard-Medium_205-TAIL_EXTENDED.generated" },
          { "02 EPIC/05 Smooth/10 Character Epic Middy-Raptors.wav", "02 EPIC/05 Smooth/10 The Cavern r11.wav" },
          { "02 EPIC/05 Smooth/10 Diffuse Epic Diffuse-Tried_and_True.wav",
            "02 EPIC/05 Smooth/10 Rarefied Air r11.wav" },
          { "02 EPIC/07 Textured/20 Tomb Of Boom Heavy-Tevrun.wav", "02 EPIC/07 Textured/20 Boomtown r11.wav" },
          { "04 MECHANICAL/12 Metallic/10 Iron Gnome Direct-Metal_030-yes.wav",
            "04 MECHANICAL/12 Metallic/10 Glass Digger r11.wav" },
          { "06 NON-LINEAR/45 Slap/00 Zzzlap W-Slap-Small_004-1.wav",
            "06 NON-LINEAR/45 Slap/00 Delays Likely r11.wav" } });
}

void translate66To67 (ValueTreeAccessor& root)
{
    for (int index = 0; index < UpgradeTree::numBands; ++index)
    {
        auto band = UpgradeTree::getBand (root, "reverb", index);
        auto follower = band.getChild ("send").getChild ("envelopeFollower");
        if (! follower.getChild ("active").getBool())
            follower.getChild ("mode").setInt (1);

        auto file = band.getChild ("impulseResponseFile");
        if (file.isNull())
            continue;
        const auto name = file.getString();
        if (name == "01 HALL/00 Standard/00 Standard Hall 1 Standard-Medium_205-TAIL_EXTENDED.generated")
            file.setString ("01 HALL/00 Standard/00 Standard Hall 1 0.generated");
        else if (ReverbNameUpgrade::hasRevisionSuffix (name))
            file.setString (name.upToLastOccurrenceOf (" ", true, false) + "r12.wav");
    }
}

void translate67To68 (ValueTreeAccessor& root)
{
    ReverbNameUpgrade::renameByTable (
        root,
        { { "02 EPIC/10 Modern/00 Wall Of Sound r12.wav", "02 EPIC/10 Sustained/00 Wall Of Sound r12.wav" },
          { "02 EPIC/10 Modern/05 Fade From Black r12.wav", "02 EPIC/10 Sustained/05 Fade From Black r12.wav" },
          { "02 EPIC/10 Modern/10 Stereo Slider r12.wav", "02 EPIC/10 Sustained/10 Stereo Slider r12.wav" },
          { "02 EPIC/10 Modern/10 The Vortex r12.wav", "02 EPIC/10 Sustained/10 The Vortex r12.wav" },
          { "02 EPIC/10 Modern/15 Decelerator r12.wav", "02 EPIC/10 Sustained/15 Decelerator r12.wav" },
          { "02 EPIC/10 Modern/20 Pure White r12.wav", "02 EPIC/10 Sustained/20 Pure White r13.wav" },
          { "02 EPIC/10 Modern/25 Pure Pink r12.wav", "02 EPIC/10 Sustained/25 Pure Pink r13.wav" } });
}

//==============================================================================
void translate68To69 (ValueTreeAccessor& root)
{
    for (int index = 0; index < UpgradeTree::numBands; ++index)
    {
        auto style = UpgradeTree::getBand (root, "drive", index).getChild ("style");
        const auto s = style.getInt();
        if (s > 0 && s < std::numeric_limits<int>::max())
            style.setInt (s + 1);
    }
}

namespace FilterResonanceUpgrade
{
float limitToUnit (float y)
{
    if (! std::isfinite (y))
        return -1.0f;
    y = std::min (1.0f, y);
    return y < -1.0f ? -1.0f : y;
}

float mapA (float y)
{
    y = limitToUnit (y);
    const auto p = y * 0.5f + 0.5f;
    const auto a = std::pow (p, 0.2f) * 2.045f;
    auto b = std::max (0.0f, p * 1.1398f + (-0.1398f));
    auto b8 = b * b;
    b8 = b8 * b8;
    b8 = b8 * b8;
    const auto r = (b8 * (-0.166f) + a) * 0.5f;
    return limitToUnit ((r * r * r) * 2.0f + (-1.0f));
}

float mapB (float y)
{
    y = limitToUnit (y);
    const auto p = y * 0.5f + 0.5f;
    auto u = std::min (1.0f, 1.0f - p);
    if (1.0f - p < 0.0f)
        u = 0.0f;
    auto w = u * u;
    w = w * w;
    return limitToUnit ((1.0f - w) * 2.0f + (-1.0f));
}
} // namespace FilterResonanceUpgrade

void translate69To70 (ValueTreeAccessor& root)
{
    for (int index = 0; index < UpgradeTree::numBands; ++index)
    {
        auto band = UpgradeTree::getBand (root, "filter", index);
        if (band.isNull())
            continue;

        band.appendChild (makeIdValueTree (StateIdentifiers::boolType, "safeResonance", true));
        band.appendChild (makeIdValueTree (StateIdentifiers::floatType, "drive", static_cast<double> (0.182575f)));
        band.appendChild (makeIdValueTree (StateIdentifiers::intType, "clippingCurve", 0));

        const auto type = band.getChild ("typeWithoutBypass").getInt();
        auto lfo = band.getChild ("resonance").getChild ("lfo");
        auto points = lfo.getChild ("wave").getChild ("points");

        float (*mapping) (float) = nullptr;
        switch (type)
        {
            case 2:
            case 4:
            case 7:
            case 9:
            case 11:
            case 13:
                mapping = FilterResonanceUpgrade::mapA;
                break;
            case 15:
            case 17:
                mapping = FilterResonanceUpgrade::mapB;
                break;
            default:
                break;
        }

        if (mapping != nullptr && ! points.isNull())
        {
            if (points.getNumChildren() == 0)
            {
                points.appendChild (makePointTree (0, 3, mapping (0.5f)));
            }
            else
            {
                for (int p = 0; p < points.getNumChildren(); ++p)
                {
                    auto y = points.getChildAt (p).getChild ("y");
                    if (! y.isNull())
                        y.setFloat (mapping (y.getFloat()));
                }
            }
        }

        auto selected = lfo.getChild ("selectedWaveButton");
        selected.getChild ("group").setInt (-1);
        selected.getChild ("localIndex").setInt (-1);
    }
}
