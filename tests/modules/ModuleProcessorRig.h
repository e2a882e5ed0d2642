#pragma once

#include "dsp/FilterAudioMath.h"
#include "engine/SharedObjects.h"
#include "support/engine/FlexerTestRig.h"

#include <array>
#include <memory>
#include <vector>

/** A module processor P over its module state S in the one-module test set-up (band chain included), with
    "FilterAudioMath" and "SharedObjects" added, and the section smoothing and look-ahead off so that lanes follow the
    drawn waves directly. */
template <typename S, typename P>
struct ModuleProcessorRig : FlexerTestRig<S>
{
    using Rig = FlexerTestRig<S>;
    SharedObjects* sharedObjects = nullptr;

    explicit ModuleProcessorRig (FlexerId id)
        : Rig (id)
    {
        this->services.template addService<FilterAudioMath> (ServiceDomain::shared,
                                                             std::make_unique<FilterAudioMath> (Rig::sampleRate));
        auto shared = std::make_unique<SharedObjects>();
        sharedObjects = shared.get();
        this->services.addService (ServiceDomain::shared, std::move (shared));
        this->config.sectionTriggerSmoothing = this->config.lookAhead = this->config.outputTriggerSmoothing = false;
        this->config.outputSmoothingDelay = 0;
        for (int band = 0; band < 3; ++band)
            for (int section = 0; section < 2; ++section)
                this->section (band, section).lfo.smoothing.set (0.0f);
    }

    /** Draws a flat wave on a section of every band: its lane holds 0.5 + 0.5 y. */
    void setLane (int section, float value)
    {
        for (int band = 0; band < 3; ++band)
            setWavePoints (this->section (band, section).lfo.wave, { { 0, 2.0f * value - 1.0f, WavePoint::soft } });
    }

    std::unique_ptr<P> make()
    {
        auto processor = std::make_unique<P> (&this->root(), this->ports(), this->config, *this->state);
        this->updateWaves();
        return processor;
    }

    /** Runs a mono signal on both channels through the processor's chunk loop and returns the left channel. */
    std::vector<float> run (P& processor, const std::vector<float>& input)
    {
        std::vector<float> output (input.size());
        for (std::size_t start = 0; start < input.size(); start += maxBlockSize)
        {
            const int n = (int) std::min<std::size_t> (maxBlockSize, input.size() - start);
            this->chain.setVarying (true);
            for (int i = 0; i < n; ++i)
                this->chain.getChannel (0)[i] = this->chain.getChannel (1)[i] = input[start + (std::size_t) i];
            processor.processChunk ({}, n);
            this->audioMath->advanceChunk (n);
            for (int i = 0; i < n; ++i)
                output[start + (std::size_t) i] = this->chain.getChannel (0)[i];
        }
        return output;
    }
};
