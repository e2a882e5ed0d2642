#pragma once

#include "dsp/Wave.h"

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

/** All section waves of one plug-in instance, in creation order, found by position
    or by the id of their drawn wave, with the render buffer they share.

    Built on the message thread; used by the audio thread. The shared buffer is safe
    because waves are rendered one after another.
*/
class WaveRegistry
{
public:
    /** Gives the current points (in x order) of a wave's drawn source. Called on the
        audio thread while the wave updates, so it must not allocate. */
    using PointSource = std::function<std::span<const WavePoint>()>;

    WaveRegistry();
    ~WaveRegistry();

    /** Appends a wave with the source of its points and points it at the shared render
        buffer. The first wave added for an id is the one found by that id. */
    Wave& add (std::unique_ptr<Wave> wave, PointSource source);

    int size() const noexcept { return static_cast<int> (m_entries.size()); }

    /** The wave at a position of the creation order. */
    Wave& getWave (int index) const noexcept;

    /** The wave registered under an id, or null when there is none. */
    Wave* findWave (int id) const noexcept;

    /** Calls `Wave::update` on every wave whose target is in use, in creation order.
        Audio thread: allocates nothing. */
    void updateWaves();

    /** As updateWaves, rendering at most `renders` dirty waves; true when none in use is left dirty but those whose
        tables have not arrived. Audio thread: allocates nothing. */
    bool updateWavesUpTo (int renders);

    /** Marks every wave registered for the drawn wave's id dirty and re-renders those in use at once. */
    void renderNow (int id);

private:
    struct Entry
    {
        std::unique_ptr<Wave> wave;
        PointSource source;
    };

    std::vector<float> m_renderBuffer;
    std::vector<Entry> m_entries;
    std::unordered_map<int, Wave*> m_byId;
};
