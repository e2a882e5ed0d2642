#pragma once

#include "dsp/PitchAudioMath.h"
#include "dsp/WaveData.h"
#include "dsp/WaveProcessor.h"
#include "engine/AbstractFlexerStateAccess.h"
#include "engine/AudioMath.h"
#include "engine/FlexerProcessor.h"
#include "engine/WaveRegistryBuilder.h"
#include "model/FlexerBandStateBase.h"
#include "model/FlexerPorts.h"
#include "model/FlexerSectionState.h"
#include "wave/FactoryWaveProvider.h"
#include "wave/WaveStateModel.h"

#include <array>
#include <memory>
#include <vector>

/** The plug-in state as module processors see it, held in plain state models a test sets directly. */
class FakeFlexerStateAccess final : public AbstractFlexerStateAccess
{
public:
    struct UserWave
    {
        WaveStateModel wave;
        UserWaveTarget target;
        BoolState indicator{ false };
    };

    BoolState triggerSmoothing{ true };
    BoolState triggerIndicator{ false };
    int autoSuspendLevel = 0;
    SectionId selectedSection{ NoFlexerId, 0 };
    bool liveAnalysis = true;
    int quality = 1;
    std::array<UserWave, numUserWaves> userWaves;
    const FactoryWaveProvider* factoryWaves = nullptr;

    bool isTriggerSmoothingOn() const noexcept override { return triggerSmoothing.getValue(); }
    int getAutoSuspendLevel() const noexcept override { return autoSuspendLevel; }
    SectionId getSelectedSection() const noexcept override { return selectedSection; }
    bool isLiveAnalysisOn() const noexcept override { return liveAnalysis; }
    void toggleTriggerIndicator() noexcept override { triggerIndicator.set (! triggerIndicator.getValue()); }
    const int& getWaveOscQuality() const noexcept override { return quality; }

    UserWaveTarget getUserWaveTarget (int index) const noexcept override
    {
        return juce::isPositiveAndBelow (index, numUserWaves) ? userWaves[(std::size_t) index].target
                                                              : UserWaveTarget{};
    }

    WaveStateModel* getUserWave (int index) noexcept override
    {
        return juce::isPositiveAndBelow (index, numUserWaves) ? &userWaves[(std::size_t) index].wave : nullptr;
    }

    void toggleUserWaveTriggerIndicator (int index) noexcept override
    {
        if (juce::isPositiveAndBelow (index, numUserWaves))
        {
            auto& indicator = userWaves[(std::size_t) index].indicator;
            indicator.set (! indicator.getValue());
        }
    }

    const FactoryWaveProvider* getFactoryWaves() const noexcept override { return factoryWaves; }
};

/** One module state of kind S with its port blocks, over a registry holding what a module processor looks up:
    "AudioMath" at 48 kHz (tempo 120, stopped), "PitchAudioMath", the wave processor with the module's section
    waves (all in use) and a fake plug-in state. The catalogue record is a copy whose flags a test may change
    before it builds the processor. */
template <typename S>
struct FlexerTestRig
{
    static constexpr double sampleRate = 48000.0;

    ServiceProvider services;
    AudioMath* audioMath = nullptr;
    WaveProcessor* waveProcessor = nullptr;
    FakeFlexerStateAccess* access = nullptr;
    FlexerStateBase::OwnerList owners;
    std::unique_ptr<S> state;
    FlexerConfig config;

    StereoPort chain, sidechain, rangeDry, rangeSidechain, rangeSignal;
    std::array<std::vector<FlexerPorts::SectionPorts*>, 3> sectionLists;
    std::vector<std::unique_ptr<FlexerPorts::SectionPorts>> sectionPorts;
    /** The module's port set (split positions and band mixes), the master mix and the band buffers the band chain
        works on. The mixes start wet (1) and the splits off, so a chain of identity band clients passes the signal. */
    std::unique_ptr<FlexerPorts> modulePorts;
    MonoPort masterMix;
    std::array<StereoPort, 3> bandBuffers;

    explicit FlexerTestRig (FlexerId id)
        : config (getFlexerConfig (id))
    {
        auto math = std::make_unique<AudioMath> (services);
        audioMath = math.get();
        audioMath->setSampleRate (512, sampleRate);
        services.addService<AudioMath> (ServiceDomain::shared, std::move (math));
        services.addService<PitchAudioMath> (ServiceDomain::shared, std::make_unique<PitchAudioMath>());

        auto processor = std::make_unique<WaveProcessor> (services);
        waveProcessor = processor.get();
        services.addService<AbstractWaveProcessor> (ServiceDomain::audio, std::move (processor));

        auto fake = std::make_unique<FakeFlexerStateAccess>();
        access = fake.get();
        services.addService<AbstractFlexerStateAccess> (ServiceDomain::audio, std::move (fake));

        state = std::make_unique<S> (&owners);
        WaveRegistryBuilder::ModuleStates states{};
        states[(std::size_t) id] = state.get();

        int nextId = 1000;
        for (int band = 0; band < 3; ++band)
            for (auto* section : state->getBandState (static_cast<Defs::Band> (band))->getSections())
            {
                section->lfo.wave.setId (nextId++);
                // Every lane in use, with the tables the message thread gives such a lane.
                section->lfo.waveData.getData().inUse = true;
                section->lfo.waveData.getData().allocateTables();
                sectionPorts.push_back (
                    std::make_unique<FlexerPorts::SectionPorts> (sectionLists[(std::size_t) band], *section));
            }
        WaveRegistryBuilder::build (waveProcessor->getRegistry(), states);

        for (auto* port : { &chain, &sidechain })
            port->setVarying (true);

        modulePorts = std::make_unique<FlexerPorts> (FlexerPorts::SharedPorts{}, *state, id);
        modulePorts->bandSplitPorts.lowPort.buffer.setConstant (0.0f);
        modulePorts->bandSplitPorts.highPort.buffer.setConstant (1.0f);
        for (auto& mix : modulePorts->bandMixPorts)
            mix.buffer.setConstant (1.0f);
        masterMix.setConstant (1.0f);
    }

    FlexerProcessor::Ports ports()
    {
        FlexerProcessor::Ports p;
        p.chain = &chain;
        p.sidechain = &sidechain;
        p.rangeDry = &rangeDry;
        p.rangeSidechain = &rangeSidechain;
        p.rangeSignal = &rangeSignal;
        for (int band = 0; band < 3; ++band)
            p.sections[(std::size_t) band] = &sectionLists[(std::size_t) band];
        p.modulePorts = modulePorts.get();
        p.masterMix = &masterMix;
        p.bandBuffers = bandBuffers.data();
        return p;
    }

    /** The root every processor of the test hangs from. */
    const AudioNode& root()
    {
        if (m_root == nullptr)
            m_root = std::make_unique<AudioNode> (services);
        return *m_root;
    }

    FlexerSectionState& section (int band, int index)
    {
        return *state->getBandState (static_cast<Defs::Band> (band))->getSection (index);
    }

    /** The lane of a section's band as the processor last wrote it. */
    MonoPort& lane (int band, int index) { return sectionLists[(std::size_t) band][(std::size_t) index]->lane; }

    /** Starts the host transport at a position (quarter notes) and tempo for blocks of numSamples. */
    void play (double ppq, double bpm, int numSamples)
    {
        juce::AudioPlayHead::PositionInfo position;
        position.setBpm (bpm);
        position.setPpqPosition (ppq);
        position.setTimeInSeconds (ppq * 60.0 / bpm);
        position.setIsPlaying (true);
        audioMath->syncToHost (position, numSamples);
    }

    /** Renders the drawn waves that changed, as the block loop does once per host block. */
    void updateWaves() { waveProcessor->updateWaves(); }

private:
    std::unique_ptr<AudioNode> m_root;
};

/** Sets a drawn wave's points directly. */
inline void setWavePoints (WaveStateModel& wave, std::vector<WavePoint> points)
{
    auto copy = std::make_unique<WaveStateModel>();
    copy->setPointValues (std::move (points));
    StateUpdateContext context;
    wave.getCurrentModifier()->assign (*copy, context);
}
