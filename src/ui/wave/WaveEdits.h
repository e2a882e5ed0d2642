#pragma once

#include "state/UserModificationDispatcher.h"
#include "wave/WaveStateModel.h"

#include <functional>

/** The road by which the wave editor reaches the live wave. It also tells the wave control which changes of the wave
    are its own: everything made while `isWriting` is above 0. Message thread. */
struct CurrentWaveReference
{
    WaveStateModel* wave = nullptr;
    int writing = 0;

    bool isWriting() const noexcept { return writing > 0; }

    /** Runs f with the writing mark set. */
    template <typename F>
    decltype (auto) write (F&& f)
    {
        struct Mark
        {
            int& count;
            ~Mark() { --count; }
        } mark{ ++writing };
        return f();
    }

    /** The wave's undo log, when the wave is edited through a recording environment that keeps one. */
    StateModelTargetedModificationLog* findLog() const;
};

using WaveChange = std::function<void (WaveStateModel&)>;

/** Runs the change on a scratch copy of the live wave and assigns the result to the live wave through its current
    modifier in one change, only when the point objects or the selection object differ. */
void performWaveModification (CurrentWaveReference& reference, const WaveChange& change);

/** As performWaveModification, but the scratch wave starts empty. */
void performWaveReplacement (CurrentWaveReference& reference, const WaveChange& change);

/** Same points (count, and per index x, factor equal and y within 1e-6). */
bool sameWavePoints (const WaveStateModel& a, const WaveStateModel& b);
