#include "document/migration/UpgradeSteps.h"
#include "document/migration/UpgradeTemplates.h"
#include "document/migration/UpgradeTreeHelpers.h"
#include "tables/StateIdentifiers.h"

// The Oscilloscope module and the Noise pitch.

void translate56To57 (ValueTreeAccessor& root)
{
    using namespace StateIdentifiers;
    root.appendChild (
        UpgradeTree::makeDefaultModuleTree ("OscilloscopeState",
                                            "oscilloscope",
                                            UpgradeTemplates::makeThreeBands (UpgradeTemplates::Kind::oscilloscopeBand),
                                            { makeIdValueTree (intType, "viewMode", 1),
                                              makeIdValueTree (boolType, "showSidechain", true),
                                              makeIdValueTree (floatType, "gain", 0.25) }));
    constexpr int oscilloscopeModuleNumber = 12;
    UpgradeTree::appendModuleSlot (root, oscilloscopeModuleNumber);
}

void translate57To58 (ValueTreeAccessor& root)
{
    for (int index = 0; index < UpgradeTree::numBands; ++index)
        UpgradeTree::getBand (root, "noise", index)
            .appendChild (makeIdValueTree (StateIdentifiers::floatType, "pitch", 0.5));
}
