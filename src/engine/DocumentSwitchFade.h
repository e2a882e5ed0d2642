#pragma once

#include "core/JuceHeaders.h"

/** The dip of a document switch while the host plays (a host's restore, a preset from the browser): the block that
    finds a switch waiting on the audio queue bends the old sound down to a floor 40 dB under its level over a few
    milliseconds, and the audio side begins taking the new document at the end of the block that reaches the floor;
    the output stays at the floor for as long as the switch is taken over (the processor's blocks at the floor do it a
    share at a time), and the blocks after it bend the new sound back up. Neither sound starts or stops with a step,
    and the output never falls silent. The modules keep their histories across the switch: the new document plays on
    from them.

    A block that follows silence, a block of no samples or a fully bypassed one takes the switch at its start: nothing
    of it is heard. Until the switch is taken the rest of the audio queue waits with it. Audio thread; allocates
    nothing. */
class DocumentSwitchFade
{
public:
    /** How long each edge of the dip lasts. */
    static constexpr double fadeSeconds = 0.003;
    /** The gain at the bottom of the dip: quiet beside either sound, never silence. */
    static constexpr float floorGain = 0.01f;

    /** Sizes the edges for the rate; the output stands at its full level. */
    void prepare (double sampleRate) noexcept;

    /** At a block's start, with whether a switch waits on the audio queue or is being taken over, the output is heard
        through the modules (not fully bypassed) and the block's length: true when the block drains the queue at its
        start (which completes a switch under way at once), as every block does while no switch waits. */
    bool beginBlock (bool switchWaiting, bool heard, int numSamples) noexcept;

    /** Bends the block's output along the dip and notes whether it was silent; true when the block has reached the
        floor with a switch waiting or under way, so that it takes the switch, or its next share, now, at its end. */
    bool process (juce::AudioBuffer<float>& buffer) noexcept;

    /** Once the switch is taken: the output heads back up unless another one waits. */
    void switchTaken (bool anotherWaiting) noexcept { m_down = anotherWaiting; }

private:
    float gainAt (int position) const noexcept;

    int m_length = 144;
    /** 0: at the floor; m_length: full level. */
    int m_position = 144;
    /** Heading down to the floor for a waiting switch. */
    bool m_down = false;
    /** Whether the last block's output was exactly silent. */
    bool m_silent = true;
};
