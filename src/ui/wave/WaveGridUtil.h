#pragma once

#include "core/JuceHeaders.h"
#include "wave/WavePoint.h"

#include <array>
#include <memory>

#include "state/StateModel.h"

class WaveSettingsState;
class WaveStateModel;

/** The nearer of two grid candidates; the lower one on a tie. */
int pickNearestGridValue (int value, int lower, int upper) noexcept;
float pickNearestGridValue (float value, float lower, float upper) noexcept;

/** The grid the wave editor snaps to: C = c1 * c2 * c3 time steps (64 by default, 48 with triplets), and value steps
    per unit of y (8 by default, 12 with the note grid). The division counts follow the LFO's length and timing
    (which the wave panel sets) and the triplet setting. Message thread. */
class WaveGridUtil
{
public:
    explicit WaveGridUtil (WaveSettingsState& settings, bool alternative = false);
    ~WaveGridUtil();

    /** The time-grid counts for a timing, length n/d and the triplet setting. */
    static std::array<int, 3> divisionsFor (bool synced, int numerator, int denominator, bool triplets) noexcept;

    /** Recomputes c1..c3; repaints the grid component when a count changed. */
    void updateDivisions();
    void setSynced (bool isSynced) noexcept { synced = isSynced; }
    void setLength (int n, int d) noexcept
    {
        numerator = n;
        denominator = d;
    }

    int getTimeSteps() const noexcept { return c1 * c2 * c3; }
    /** 12 with the note grid (unless this is the alternative grid), else m1 * m2 * m3 / 2. */
    int getValueStepsPerUnit() const noexcept;

    /** Snaps a wave x to the time grid, preferring a neighbour's x in the same cell when it is nearer. */
    int snapX (int x, const WavePoint* left, const WavePoint* right) const noexcept;
    /** Snaps a y to the value grid. */
    float snapY (float y) const noexcept;
    bool isNoteGrid() const noexcept;

    WaveSettingsState& settings;
    juce::Component* gridComponent = nullptr;
    bool synced = false;
    int numerator = 1, denominator = 1;
    int c1 = 4, c2 = 4, c3 = 4;
    int m1 = 1, m2 = 4, m3 = 4;
    const bool isAlternative;

private:
    std::unique_ptr<StateModel::Broadcaster::Listener> m_tripletListener, m_noteListener;
};

/** What the selection, the gestures and the edit operations reach the grid through. */
struct WaveGridReference
{
    WaveStateModel* wave = nullptr;
    WaveGridUtil* grid = nullptr;
};
