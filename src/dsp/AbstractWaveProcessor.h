#pragma once

#include "core/Service.h"

class Wave;

/** The section waves of the plug-in, as nodes find them (service "AbstractWaveProcessor",
    audio domain). */
class AbstractWaveProcessor : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (AbstractWaveProcessor)

    /** Re-renders every dirty wave in use. Audio thread, once per host block. */
    virtual void updateWaves() = 0;

    /** As updateWaves, rendering at most `renders` waves; true when every dirty wave in use that can render has.
        Audio thread: allocates nothing. */
    virtual bool updateWavesUpTo (int renders) = 0;

    /** The wave at a position of the registry. */
    virtual Wave& getWave (int index) const noexcept = 0;

    /** The wave of a drawn wave's id, or null when the id has none. */
    virtual Wave* findWave (int id) const noexcept = 0;

    /** Marks the wave of a drawn wave's id changed and re-renders it at once (a module switched the section's
        wave). Does nothing when the id has no wave. Audio thread: allocates nothing (a lane without tables yet
        renders once they have arrived). */
    virtual void renderNow (int id) = 0;
};
