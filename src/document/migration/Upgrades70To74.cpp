#include "document/migration/UpgradeSteps.h"
#include "document/migration/UpgradeTemplates.h"
#include "document/migration/UpgradeTreeHelpers.h"
#include "tables/StateIdentifiers.h"

// Delay and Shift bands, user wave targets, the Limiter module and the Pitch module.

void translate70To71 (ValueTreeAccessor& root)
{
    auto delay = root.getChild ("delay");
    delay.getChild ("split").getChild ("highFrequencyParameter").setFloat (1.0f);
    delay.removeChild ("bands");
    delay.appendChild (UpgradeTemplates::makeThreeBands (UpgradeTemplates::Kind::delayBand));

    for (int index = 0; index < UpgradeTree::numBands; ++index)
    {
        auto band = UpgradeTree::getBand (root, "shift", index);
        if (band.isNull())
            continue;

        band.removeChild ("delayTime");
        band.appendChild (makeIdValueTree (StateIdentifiers::floatType, "delayTime", 0.0));

        auto feedback = band.getChild ("feedback");
        const bool hasFeedback = ! feedback.isNull();
        feedback.setType ("SectionEnvState");
        if (hasFeedback)
            feedback.appendChild (UpgradeTemplates::parse (UpgradeTemplates::Kind::envelopeFollower));

        band.renameChild ("filterNegative", "antiAlias");
        band.getChild ("shiftRange").setInt (3);

        // Feedback moved from 0..1 to -1..1; the result is kept in range whatever the document held.
        auto points = hasFeedback ? UpgradeTree::getLfoPoints (feedback) : ValueTreeAccessor();
        if (! points.isNull() && points.getNumChildren() > 0)
        {
            for (int p = 0; p < points.getNumChildren(); ++p)
            {
                auto y = points.getChildAt (p).getChild ("y");
                if (y.isNull())
                    continue;
                const auto value = y.getFloat();
                const auto mapped = value + value - 1.0f;
                y.setFloat (std::isfinite (mapped) ? juce::jlimit (-1.0f, 1.0f, mapped) : -1.0f);
            }
        }
        else
        {
            points.appendChild (makePointTree (0, 3, -1.0f));
        }

        band.appendChild (makeIdValueTree (StateIdentifiers::boolType, "syncOnTrigger", false));
    }
}

void translate71To72 (ValueTreeAccessor& root)
{
    auto waves = root.getChild ("userWaves");
    for (int index = 0; index < waves.getNumChildren(); ++index)
    {
        auto target = waves.getChildAt (index).getChild ("targetWave");
        if (target.isNull())
            continue;
        target.setType ("TargetedWaveStatus");
        target.setId ("targetedWaveStatus");
    }
}

void translate72To73 (ValueTreeAccessor& root)
{
    root.appendChild (UpgradeTemplates::parse (UpgradeTemplates::Kind::limiterState));
    root.getChild ("limiter").appendChild (UpgradeTemplates::makeThreeBands (UpgradeTemplates::Kind::limiterBand));
}

void translate73To74 (ValueTreeAccessor& root)
{
    root.appendChild (UpgradeTemplates::parse (UpgradeTemplates::Kind::pitchState));
    root.getChild ("pitch").appendChild (UpgradeTemplates::makeThreeBands (UpgradeTemplates::Kind::pitchBand));
}
