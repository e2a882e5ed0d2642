#include <gtest/gtest.h>

#include "core/Preferences.h"
#include "engine/PluginStateFlexerAccess.h"
#include "model/PluginState.h"
#include "support/core/CoreMemoryPreferenceStore.h"

namespace
{
struct RootServices
{
    ProductInfo info;
    std::shared_ptr<CoreMemoryPreferenceStore> store = std::make_shared<CoreMemoryPreferenceStore>();
    ServiceProvider provider;

    RootServices()
    {
        info.productName = "Kestrelon3";
        info.productIdentifier = "com.example.kestrelon-flexer-access-test";
        provider.addService (ServiceDomain::shared, std::make_unique<Preferences> (provider, info, store));
    }
};
} // namespace

TEST (PluginStateFlexerAccess, ReadsAndTogglesThePluginStateMembers)
{
    RootServices services;
    PluginState state (services.provider);
    PluginStateFlexerAccess access (state, nullptr);

    EXPECT_TRUE (access.isTriggerSmoothingOn());
    state.triggerSmoothing.set (false);
    EXPECT_FALSE (access.isTriggerSmoothingOn());

    state.autoSuspendLevel.set (Defs::AutoSuspendLevel::aboutToSuspend);
    EXPECT_EQ (access.getAutoSuspendLevel(), 1);

    state.selectedSection.set (SectionId{ ReverbFlexerId, 1 });
    EXPECT_EQ (access.getSelectedSection(), (SectionId{ ReverbFlexerId, 1 }));

    // The oscillators keep a reference: it follows the state.
    const int& quality = access.getWaveOscQuality();
    state.m_waveOscQuality.set (WaveOscQuality{ 0 });
    EXPECT_EQ (quality, 0);
    state.m_waveOscQuality.set (WaveOscQuality{ 2 });
    EXPECT_EQ (quality, 2);

    int indicatorChanges = 0;
    auto listener = state.triggerIndicator.createFunctionListener ([&indicatorChanges] { ++indicatorChanges; });
    access.toggleTriggerIndicator();
    access.toggleTriggerIndicator();
    EXPECT_EQ (indicatorChanges, 2);
    EXPECT_FALSE (state.triggerIndicator.getValue());
}

TEST (PluginStateFlexerAccess, UserWavesAreReachedOnlyByIndicesZeroToEight)
{
    RootServices services;
    PluginState state (services.provider);
    PluginStateFlexerAccess access (state, nullptr);

    state.userWaves.getElementPointer (4)->targetedWaveStatus.set ({ VolumeFlexerId, 0, Defs::Band::high });
    const auto target = access.getUserWaveTarget (4);
    EXPECT_EQ (target.flexerId, VolumeFlexerId);
    EXPECT_EQ (target.localSectionIndex, 0);
    EXPECT_EQ (target.band, 2);
    EXPECT_EQ (access.getUserWave (4), &state.userWaves.getElementPointer (4)->waveStateModel);

    access.toggleUserWaveTriggerIndicator (4);
    EXPECT_TRUE (state.userWaves.getElementPointer (4)->triggerIndicator.getValue());

    for (const int index : { -1, 9, 1000 })
    {
        EXPECT_EQ (access.getUserWave (index), nullptr);
        EXPECT_LT (access.getUserWaveTarget (index).localSectionIndex, 0);
        access.toggleUserWaveTriggerIndicator (index); // nothing happens
    }
}
