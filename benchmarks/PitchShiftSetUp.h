#pragma once

#include "dsp/AbstractWaveProcessor.h"
#include "dsp/Wave.h"
#include "engine/AudioProcessor.h"
#include "model/PluginState.h"

/** Every Pitch band of a prepared processor shifted by a number of semitones (0: ratio 1): a constant wave played on
    the pitch lanes, without smoothing. */
inline void shiftEveryPitchBand (AudioProcessor& processor, float semitones)
{
    auto* waves = processor.getServiceProvider().getService<AbstractWaveProcessor> (ServiceDomain::audio);
    for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
    {
        auto& lfo = processor.getAudioState().pitch.getBand (band)->pitch.lfo;
        lfo.smoothing.set (0.0f);
        lfo.waveData.getData().inUse = true;
        if (auto* wave = waves != nullptr ? waves->findWave (lfo.wave.getId()) : nullptr)
        {
            const WavePoint points[] = { { 0, semitones / 24.0f, WavePoint::soft } };
            wave->markDirty();
            wave->update (points);
        }
    }
}

/** Every Pitch band shifted by +7 semitones. The benchmarks that time the Pitch engines share it. */
inline void shiftEveryPitchBandByAFifth (AudioProcessor& processor)
{
    shiftEveryPitchBand (processor, 7.0f);
}
