#include "engine/KestrelonPluginStateConsistencyService.h"
#include "engine/KestrelonStateTransmitter.h"
#include "model/PluginState.h"
#include "wave/FactoryWaveProvider.h"

#include <gtest/gtest.h>

namespace
{
using Consistency = KestrelonPluginStateConsistencyService;

std::unique_ptr<WaveStateModel> waveOf (std::vector<WavePoint> points)
{
    auto wave = std::make_unique<WaveStateModel>();
    wave->setPointValues (std::move (points));
    return wave;
}

const std::vector<WavePoint> ramp{ { 0, -1.0f, WavePoint::soft }, { 4096, 0.5f, WavePoint::hard } };
const std::vector<WavePoint> bump{ { 0, 0.0f, WavePoint::soft }, { 2048, 1.0f, WavePoint::soft } };

/** Factory waves: one wave for every query. */
class OneWaveFactory : public FactoryWaveProvider
{
public:
    explicit OneWaveFactory (std::vector<WavePoint> points)
        : m_wave (waveOf (std::move (points)))
    {
    }

    WaveStateModel* getWave (int, int, int category, int entry) const noexcept override
    {
        return category == 0 && entry >= 0 && entry < 9 ? m_wave.get() : nullptr;
    }
    const juce::String& getWaveName (int, int, int, int) const noexcept override { return m_name; }
    const FactoryWaveCategory& getCategory (int, int, int) const noexcept override { return m_category; }
    int getNumCategories (int, int) const noexcept override { return 1; }
    int getNumWaves (int, int, int) const noexcept override { return 9; }
    int getNumFlexers() const noexcept override { return 16; }

private:
    std::unique_ptr<WaveStateModel> m_wave;
    juce::String m_name;
    FactoryWaveCategory m_category;
};

struct Fixture
{
    ServiceProvider provider;
    OneWaveFactory factory{ ramp };
    bool logic = false;
    Consistency service{ provider, Consistency::WaveSources{ nullptr, &factory }, [this] { return logic; } };
    PluginStateLoader::Result result;
    PluginState* state = nullptr;

    Fixture()
    {
        auto owned = std::make_shared<PluginState> (provider);
        state = owned.get();
        result.state = owned;
        result.success = true;
    }

    void check() { service.checkAndRepair (result); }

    FlexerLfoState& lfo (FlexerStateBase& module, Defs::Band band = Defs::Band::mid, int section = 0)
    {
        return module.getBandState (band)->getSection (section)->lfo;
    }
};

std::vector<int> slotsOf (const PluginState& state)
{
    std::vector<int> slots;
    for (int i = 0; i < 16; ++i)
        slots.push_back ((int) state.moduleSlots.get (i).getValue());
    return slots;
}
} // namespace

TEST (PluginStateConsistency, WavesFollowTheButtonsThatNameThem)
{
    Fixture f;
    f.state->filter.visible.set (true);
    f.state->userWaves.get (2).waveStateModel.setPointValues (bump);

    auto& user = f.lfo (f.state->filter, Defs::Band::low, 0);
    user.wave.setPointValues (ramp);
    user.selectedWaveButton.set (SelectedWaveId{ 0, 2 });

    auto& factory = f.lfo (f.state->filter, Defs::Band::mid, 0);
    factory.wave.setPointValues (ramp);
    factory.selectedWaveButton.set (SelectedWaveId{ 1, 3 });
    factory.automatedWaveButton.set (Defs::AutomatedWaveButton (5));

    auto& favourite = f.lfo (f.state->filter, Defs::Band::high, 0);
    favourite.wave.setPointValues (bump);
    favourite.selectedWaveButton.set (SelectedWaveId{ 1000, 4 });
    favourite.automatedWaveButton.set (Defs::AutomatedWaveButton (2));

    auto& none = f.lfo (f.state->filter, Defs::Band::mid, 1);
    none.selectedWaveButton.set (SelectedWaveId::none());
    none.automatedWaveButton.set (Defs::AutomatedWaveButton (4));

    auto& hidden = f.lfo (f.state->crush);
    hidden.selectedWaveButton.set (SelectedWaveId{ 0, 2 });

    f.check();

    EXPECT_TRUE (Consistency::areEqualWaves (user.wave, f.state->userWaves.get (2).waveStateModel));
    EXPECT_EQ ((int) user.automatedWaveButton.getValue(), 3);
    EXPECT_TRUE (factory.selectedWaveButton.getValue() == (SelectedWaveId{ 1, 3 }));
    EXPECT_EQ ((int) factory.automatedWaveButton.getValue(), 0);
    // The favourite has gone: the selection is cleared, the wave and the automation stay.
    EXPECT_TRUE (favourite.selectedWaveButton.getValue() == SelectedWaveId::none());
    EXPECT_EQ (favourite.wave.getPointValues(), bump);
    EXPECT_EQ ((int) favourite.automatedWaveButton.getValue(), 2);
    EXPECT_EQ ((int) none.automatedWaveButton.getValue(), 0);
    // Hidden modules are left as loaded and want no tables.
    EXPECT_TRUE (hidden.wave.getPointValues().empty());
    EXPECT_FALSE (hidden.waveData.getData().inUse);
    EXPECT_TRUE (user.waveData.getData().inUse);
}

TEST (PluginStateConsistency, WaveEqualityAllowsAMillionthInY)
{
    // Around 0 the differences are exactly the single-precision values of 1e-6 and 2e-6.
    const auto base = waveOf ({ { 0, 0.0f, 1 }, { 100, -0.5f, 2 } });
    struct Case
    {
        std::vector<WavePoint> points;
        bool equal;
    };
    const Case cases[] = {
        { { { 0, 0.0f, 1 }, { 100, -0.5f, 2 } }, true },
        { { { 0, 1.0e-6f, 1 }, { 100, -0.5f, 2 } }, true },
        { { { 0, -1.0e-6f, 1 }, { 100, -0.5f, 2 } }, true },
        { { { 0, 2.0e-6f, 1 }, { 100, -0.5f, 2 } }, false },
        { { { 0, 0.0f, 1 }, { 101, -0.5f, 2 } }, false },
        { { { 0, 0.0f, 1 }, { 100, -0.5f, 3 } }, false },
        { { { 0, 0.0f, 1 } }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Consistency::areEqualWaves (*base, *waveOf (c.points)), c.equal);
}

TEST (PluginStateConsistency, SelectionNamesAVisibleModuleAndTheOrderListsEveryModuleOnce)
{
    {
        Fixture f;
        f.state->drive.visible.set (true);
        f.state->reverb.visible.set (true);
        f.state->moduleSlots.get (0).set (DriveFlexerId);
        f.state->moduleSlots.get (1).set (ReverbFlexerId);
        f.state->selectedSection.set (SectionId{ PanFlexerId, 0 });
        f.check();
        EXPECT_TRUE (f.state->selectedSection.getValue() == (SectionId{ DriveFlexerId, 0 }));
        EXPECT_EQ (slotsOf (*f.state), (std::vector<int>{ 9, 4, 0, 1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15 }));
    }
    {
        Fixture f;
        f.state->selectedSection.set (SectionId{ ReverbFlexerId, 1 });
        f.check();
        EXPECT_TRUE (f.state->selectedSection.getValue() == (SectionId{ TimeFlexerId, 0 }));
    }
    {
        Fixture f;
        f.state->reverb.visible.set (true);
        f.state->selectedSection.set (SectionId{ ReverbFlexerId, 1 });
        f.check();
        EXPECT_TRUE (f.state->selectedSection.getValue() == (SectionId{ ReverbFlexerId, 1 }));
    }
}

TEST (PluginStateConsistency, LibraryPresetsUnderLogicHideTheSidechainDisplays)
{
    for (auto requester : { LoadingRequester::PresetManager, LoadingRequester::Daw })
        for (bool logic : { false, true })
        {
            Fixture f;
            f.logic = logic;
            f.state->metaData.requester.set (requester);
            f.check();
            const bool hidden = logic && requester != LoadingRequester::Daw;
            EXPECT_EQ (f.state->volume.showSidechain.getValue(), ! hidden);
            EXPECT_EQ (f.state->oscilloscope.showSidechain.getValue(), ! hidden);
        }
}

TEST (PluginStateConsistency, QuickPresetLoadsRenderOnlyTheirModule)
{
    for (bool remove : { false, true })
    {
        Fixture f;
        f.state->filter.visible.set (true);
        f.state->volume.visible.set (true);
        f.lfo (f.state->filter).wave.setPointValues (ramp);
        auto marker = std::make_shared<ServiceProvider>();
        auto quick = std::make_unique<KestrelonStateTransmitter::QuickPresetService>();
        quick->flexerId = FilterFlexerId;
        quick->removeFromChain = remove;
        marker->addService (ServiceDomain::shared, std::move (quick));
        f.result.serviceProvider = marker;
        f.check();

        auto& filterData = f.lfo (f.state->filter).waveData.getData();
        EXPECT_EQ (filterData.inUse, ! remove);
        EXPECT_EQ (filterData.rendered, ! remove);
        EXPECT_FALSE (f.lfo (f.state->volume).waveData.getData().inUse);
        EXPECT_FALSE (f.lfo (f.state->time).waveData.getData().inUse);
    }
}

TEST (PluginStateConsistency, HiddenReverbHoldsNoImpulseResponse)
{
    for (bool visible : { false, true })
    {
        Fixture f;
        f.state->reverb.visible.set (visible);
        for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
            f.state->reverb.getBand (band)->impulseResponseFile.set ("02 ROOM/01 Small/03 Wood.wav");
        f.check();
        for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
        {
            auto* reverbBand = f.state->reverb.getBand (band);
            EXPECT_EQ (reverbBand->impulseResponseFile.getValue(),
                       visible ? "02 ROOM/01 Small/03 Wood.wav" : Consistency::getIdleImpulseResponseFile());
            if (! visible)
            {
                EXPECT_EQ (reverbBand->impulseResponse.getValue(), nullptr);
                EXPECT_EQ (reverbBand->delayBuffer.getValue(), nullptr);
            }
        }
    }
}

TEST (PluginStateConsistency, MidiTriggeringCountsOnlyOpenBandsOfRunningModules)
{
    struct Case
    {
        const char* name;
        Defs::Band band;
        float lowFrequency;
        bool on;
        LfoTimingMode timing;
        LfoTriggerMode trigger;
        LfoTriggerSource source;
        bool active;
    };
    const Case cases[] = {
        { "note timing, closed low band",
          Defs::Band::low,
          0.0f,
          true,
          LfoTimingMode::Note,
          LfoTriggerMode::Free,
          LfoTriggerSource::Audio,
          false },
        { "note timing, open low band",
          Defs::Band::low,
          0.3f,
          true,
          LfoTimingMode::Note,
          LfoTriggerMode::Free,
          LfoTriggerSource::Audio,
          true },
        { "midi retrigger, mid band",
          Defs::Band::mid,
          0.0f,
          true,
          LfoTimingMode::Beat,
          LfoTriggerMode::Loop,
          LfoTriggerSource::Midi,
          true },
        { "audio retrigger",
          Defs::Band::mid,
          0.0f,
          true,
          LfoTimingMode::Beat,
          LfoTriggerMode::Loop,
          LfoTriggerSource::Audio,
          false },
        { "free running",
          Defs::Band::mid,
          0.0f,
          true,
          LfoTimingMode::Hz,
          LfoTriggerMode::Free,
          LfoTriggerSource::Midi,
          false },
        { "module off",
          Defs::Band::mid,
          0.0f,
          false,
          LfoTimingMode::Note,
          LfoTriggerMode::Loop,
          LfoTriggerSource::Midi,
          false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Fixture f;
        f.state->volume.visible.set (true);
        f.state->volume.on.set (c.on);
        f.state->volume.split.lowFrequencyParameter.set (c.lowFrequency);
        for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
        {
            auto& lfo = f.lfo (f.state->volume, band);
            lfo.timingMode.set (LfoTimingMode::Beat);
            lfo.triggerMode.set (LfoTriggerMode::Free);
        }
        auto& lfo = f.lfo (f.state->volume, c.band);
        lfo.timingMode.set (c.timing);
        lfo.triggerMode.set (c.trigger);
        lfo.triggerSource.set (c.source);
        f.check();
        EXPECT_EQ (f.state->midiTriggeringActive.getValue(), c.active);
    }
}
