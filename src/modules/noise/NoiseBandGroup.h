#pragma once

#include "modules/BandGroupChoice.h"

#include <array>

class NoiseFlexerModulation;

/** The Noise module's bands stepped together: the first armed band's call makes and shapes every armed band's noise,
    runs the bands' mono high-passes in one pass (whose recursions then overlap instead of running one band after the
    other) and adds each band's noise to its block (the later bands' to copies of their blocks, which the chain has not
    touched yet); each later armed band's call takes its made block. Every band gets exactly the result of its own
    call.

    Armed per range by the Noise processor, before its band chain runs, and cleared after it. Audio thread, no
    allocation. */
class NoiseBandGroup : public BandGroupBase
{
public:
    /** The three band clients; each joins the group. Message thread. */
    explicit NoiseBandGroup (const std::array<NoiseFlexerModulation*, 3>& clients) noexcept;

    /** Arms the group for the bands of `choice` (nothing when it chose fewer than two). */
    void arm (const BandGroupChoice& choice) noexcept;
    /** Forgets the range: no band is armed. */
    void clear() noexcept { clearChunk(); }

    /** A band client's call: true when the group ran the band (or had made its block), false when the band runs
        alone. */
    bool processBand (int band, int numSamples) noexcept;

private:
    void run (int first, int numSamples) noexcept;

    std::array<NoiseFlexerModulation*, 3> m_clients{};
    std::array<StereoPort, 3> m_blocks;
};
