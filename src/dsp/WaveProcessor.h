#pragma once

#include "dsp/AudioNode.h"
#include "dsp/WaveRegistry.h"

/** The audio service that owns every section wave and re-renders those whose points
    changed, once per host block, after the audio task queue is drained and before
    the first chunk. Audio thread. */
class WaveProcessor : public AudioNode
{
public:
    explicit WaveProcessor (const AudioNode* parent);

    WaveRegistry& getRegistry() noexcept { return m_registry; }

    /** Re-renders every dirty wave in use. */
    void updateWaves() { m_registry.updateWaves(); }

    /** The wave at a position of the registry. */
    Wave& getWave (int index) const noexcept { return m_registry.getWave (index); }

    /** The wave of a drawn wave's id, or null when the id has none. */
    Wave* findWave (int id) const noexcept { return m_registry.findWave (id); }

private:
    WaveRegistry m_registry;
};
