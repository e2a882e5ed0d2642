#pragma once

#include "core/JuceHeaders.h"

#include <limits>

/** The road of a document switch while the host plays (a host's restore, a preset from the browser): once a switch is
    on its way to the audio side, the modules' sound cross-fades into the dry signal (the input as the bypass plays it,
    delayed by the latency the host compensates); the audio side takes the new document over while the dry signal
    plays with the modules' sound 40 dB under it (the road's floor), a share for every few samples; then the new sound
    cross-fades back in. Neither sound starts or stops with a step, the output keeps the level of what plays, and it
    falls silent only where the input and the modules' sound both are.

    Each cross-fade lasts `fadeSeconds` and is equal-power: the dry signal weighs cos (pi/2 s) and the modules' sound
    sin (pi/2 s) over the floor's `floorGain`, s running smoothly (a raised cosine) between 1 and 0. Two sounds that do
    not match (a preset against the input it reshapes) keep their summed power through a fade; two in phase rise by at
    most 3 dB at its middle; two out of phase pass quickly through its middle, at about 1.4 times the level an
    equal-gain fade would leave them.

    The road is sample-accurate and lasts as long at every block size: the block loop ends a chunk where the fade
    reaches the floor and cuts the floor into pieces of at most `floorPieceSamples`, after each of which it takes the
    switch's next share, sized by the piece; the new sound fades in from the sample after the share that completed it.
    Every switch takes this road, also one that comes while the output is silent or bypassed: the fade mixes the
   modules' sound with the dry signal before the bypass does, so a bypassed output stays exactly dry. The modules keep
   their histories across the switch: the new document plays on from them. Audio thread; allocates nothing. */
class DocumentSwitchFade
{
public:
    /** How long each cross-fade lasts. */
    static constexpr double fadeSeconds = 0.003;
    /** The modules' sound at the floor, under the dry signal: a tail that plays over a silent input stays heard. */
    static constexpr float floorGain = 0.01f;
    /** The longest piece of the floor between two shares of a switch. */
    static constexpr int floorPieceSamples = 32;

    /** Sizes the fades for the rate; the output stands on the modules' sound. */
    void prepare (double sampleRate) noexcept;

    /** A switch is on its way or under way: the sound heads for the floor (and stays there) until `switchTaken`.
     */
    void headDown() noexcept { m_down = true; }

    /** Whether the output is anywhere but on the modules' sound alone, or heading away from it. */
    bool isUnderWay() const noexcept { return m_down || m_position != m_length; }

    /** Whether the sound is heading for the floor or stands there. */
    bool isDown() const noexcept { return m_down; }

    /** The most samples the next chunk may take: up to the floor while heading for it, a piece there, else no
        limit. */
    int chunkLimit() const noexcept
    {
        if (! m_down)
            return std::numeric_limits<int>::max();
        return m_position > 0 ? m_position : floorPieceSamples;
    }

    /** Mixes `length` samples of the modules' sound in the first two channels of `buffer` from `offset` on with the
        dry signal (`dryLeft`, `dryRight` from their first sample on; null: silence) as the road stands; the number of
        those samples that stood at the floor heading down, for which the caller takes the switch's next share. */
    int process (
        juce::AudioBuffer<float>& buffer, const float* dryLeft, const float* dryRight, int offset, int length) noexcept;

    /** Once the switch is taken: the modules' sound fades back in from the next sample unless another one waits. */
    void switchTaken (bool anotherWaiting) noexcept { m_down = anotherWaiting; }

private:
    /** The weights of the modules' sound and of the dry signal at a place of a cross-fade, 0 (the floor) to `length`
        (the modules' sound alone): equal-power over the floor, each moving smoothly from its ends. */
    struct Weights
    {
        float wet = 1.0f, dry = 0.0f;
    };
    static Weights weightsAt (int position, int length) noexcept;

    int m_length = 144;
    /** 0: at the floor; m_length: on the modules' sound. */
    int m_position = 144;
    /** Heading for the floor for a switch. */
    bool m_down = false;
};
