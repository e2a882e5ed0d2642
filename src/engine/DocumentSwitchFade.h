#pragma once

#include "core/JuceHeaders.h"

#include <limits>

/** The dip of a document switch while the host plays (a host's restore, a preset from the browser): once a switch is on
    its way to the audio side, the modules' sound bends down to a floor 40 dB under its level over a few milliseconds;
    the audio side takes the new document over at the floor, a share for every few samples there, and the sound bends
    back up once it has. Neither sound starts or stops with a step, and the output never falls silent.

    The dip is sample-accurate and lasts as long at every block size: the block loop ends a chunk where the edge reaches
    the floor and cuts the time at the floor into pieces of at most `floorPieceSamples`, after each of which it takes
    the switch's next share, sized by the piece; the rise begins at the sample after the share that completed it. Every
    switch takes this road, also one that comes while the output is silent or bypassed: the dip bends the modules' sound
    alone, before the bypass mixes in the dry signal. The modules keep their histories across the switch: the new
    document plays on from them. Audio thread; allocates nothing. */
class DocumentSwitchFade
{
public:
    /** How long each edge of the dip lasts. */
    static constexpr double fadeSeconds = 0.003;
    /** The gain at the bottom of the dip: quiet beside either sound, never silence. */
    static constexpr float floorGain = 0.01f;
    /** The longest piece of the floor between two shares of a switch. */
    static constexpr int floorPieceSamples = 32;

    /** Sizes the edges for the rate; the output stands at its full level. */
    void prepare (double sampleRate) noexcept;

    /** A switch is on its way or under way: the sound heads for the floor (and stays there) until `switchTaken`. */
    void headDown() noexcept { m_down = true; }

    /** Whether the sound is heading for the floor or stands there. */
    bool isDown() const noexcept { return m_down; }

    /** The most samples the next chunk may take: up to the floor while heading for it, a piece at the floor, else no
        limit. */
    int chunkLimit() const noexcept
    {
        if (! m_down)
            return std::numeric_limits<int>::max();
        return m_position > 0 ? m_position : floorPieceSamples;
    }

    /** Bends `length` samples of the channels from `offset` on along the dip; the number of those samples that stood
        at the floor heading down, for which the caller takes the switch's next share. */
    int process (juce::AudioBuffer<float>& buffer, int offset, int length) noexcept;

    /** Once the switch is taken: the output heads back up from the next sample unless another one waits. */
    void switchTaken (bool anotherWaiting) noexcept { m_down = anotherWaiting; }

private:
    float gainAt (int position) const noexcept;

    int m_length = 144;
    /** 0: at the floor; m_length: full level. */
    int m_position = 144;
    /** Heading down to the floor for a switch. */
    bool m_down = false;
};
