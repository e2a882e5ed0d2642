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
class NoiseBandGroup : public ClientBandGroup<NoiseBandGroup, NoiseFlexerModulation>
{
public:
    /** The three band clients; each joins the group. Message thread. */
    explicit NoiseBandGroup (const std::array<NoiseFlexerModulation*, 3>& clients) noexcept
        : ClientBandGroup (clients)
    {
    }

private:
    friend class ClientBandGroup<NoiseBandGroup, NoiseFlexerModulation>;
    void run (int first, int numSamples) noexcept;
};
