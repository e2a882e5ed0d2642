#pragma once

#include "engine/AllPorts.h"
#include "modules/ModuleProcessors.h"
#include "support/engine/FlexerTestRig.h"

#include <functional>
#include <memory>
#include <vector>

/** A module built through the module catalogue (`createModuleProcessor`) over a module port set of its own, at
    48 kHz, as the product would build it if it offered the module (the hidden Delay and Shift), or to reach a module's
    parts one by one: the splits leave the whole signal in the mid band, every band is fully wet,
    and the section lanes follow the drawn waves unsmoothed. */
template <typename S>
struct HiddenModuleRig : FlexerTestRig<S>
{
    using Rig = FlexerTestRig<S>;
    std::unique_ptr<ModulePorts> moduleSet;
    std::shared_ptr<FlexerProcessor> processor;

    /** `addServices` runs before the processor is built, for services it looks up (an oscilloscope, say). */
    explicit HiddenModuleRig (FlexerId id, const std::function<void (Rig&)>& addServices = {})
        : Rig (id)
    {
        if (addServices)
            addServices (*this);
        this->config.sectionTriggerSmoothing = this->config.lookAhead = this->config.outputTriggerSmoothing = false;
        this->config.outputSmoothingDelay = 0;
        moduleSet = std::make_unique<ModulePorts> (FlexerPorts::SharedPorts{}, *this->state, id);
        moduleSet->bandSplitPorts.lowPort.buffer.setConstant (0.0f);
        moduleSet->bandSplitPorts.highPort.buffer.setConstant (1.0f);
        for (auto& mix : moduleSet->bandMixPorts)
            mix.buffer.setConstant (1.0f);
        for (int band = 0; band < 3; ++band)
            for (auto* section : this->state->getBandState (static_cast<Defs::Band> (band))->getSections())
                section->lfo.smoothing.set (0.0f);

        auto p = this->ports();
        p.modulePorts = moduleSet.get();
        for (int band = 0; band < 3; ++band)
            p.sections[(std::size_t) band] = &moduleSet->band (band).sections;
        processor = createModuleProcessor (id, &this->root(), p, this->config, *this->state);
        this->updateWaves();
    }

    /** Draws a flat wave on a section of every band: its lane holds 0.5 + 0.5 y. */
    void setLane (int section, float value)
    {
        for (int band = 0; band < 3; ++band)
            setWavePoints (this->section (band, section).lfo.wave, { { 0, 2.0f * value - 1.0f, WavePoint::soft } });
        this->updateWaves();
    }

    /** Runs a mono signal on both channels through the processor's chunk loop; returns the left and right outputs. */
    std::pair<std::vector<float>, std::vector<float>> run (const std::vector<float>& input,
                                                           const TimedEventList& events = {})
    {
        std::vector<float> left (input.size()), right (input.size());
        for (std::size_t start = 0; start < input.size(); start += maxBlockSize)
        {
            const int n = (int) std::min<std::size_t> (maxBlockSize, input.size() - start);
            this->chain.setVarying (true);
            for (int i = 0; i < n; ++i)
                this->chain.getChannel (0)[i] = this->chain.getChannel (1)[i] = input[start + (std::size_t) i];
            processor->processChunk (start == 0 ? events : TimedEventList{}, n);
            this->audioMath->advanceChunk (n);
            for (int i = 0; i < n; ++i)
            {
                left[start + (std::size_t) i] = this->chain.getChannel (0)[i];
                right[start + (std::size_t) i] = this->chain.getChannel (1)[i];
            }
        }
        return { left, right };
    }
};
