#pragma once

#include "dsp/AbstractWaveProcessor.h"
#include "dsp/AudioNode.h"
#include "dsp/WaveRegistry.h"

/** The audio service that owns every section wave and re-renders those whose points
    changed, once per host block, after the audio task queue is drained and before
    the first chunk. Audio thread. */
class WaveProcessor : public AudioNode, public AbstractWaveProcessor
{
public:
    /** Built as the first node of its own tree by the product's audio services. */
    explicit WaveProcessor (const ServiceProvider& services);

    WaveRegistry& getRegistry() noexcept { return m_registry; }

    /** Re-renders every dirty wave in use. */
    void updateWaves() override { m_registry.updateWaves(); }

    bool updateWavesUpTo (int renders) override { return m_registry.updateWavesUpTo (renders); }

    /** The wave at a position of the registry. */
    Wave& getWave (int index) const noexcept override { return m_registry.getWave (index); }

    /** The wave of a drawn wave's id, or null when the id has none. */
    Wave* findWave (int id) const noexcept override { return m_registry.findWave (id); }

    void renderNow (int id) override { m_registry.renderNow (id); }

private:
    WaveRegistry m_registry;
};
