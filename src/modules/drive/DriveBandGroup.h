#pragma once

#include "modules/BandGroupChoice.h"

#include <array>

class DriveFlexerModulation;

/** The Drive module's bands stepped together: the first armed band's call runs every armed band up to its DC blocker
    (the others on copies of their blocks, which the chain has not touched yet), their DC blockers in one pass (whose
    recursions then overlap instead of running one band after the other) and their output gains; each later armed band's
    call takes its made block. Every band gets exactly the result of its own call.

    Armed per range by the Drive processor, before its band chain runs, and cleared after it. Audio thread, no
    allocation. */
class DriveBandGroup : public BandGroupBase
{
public:
    /** The three band clients; each joins the group. Message thread. */
    explicit DriveBandGroup (const std::array<DriveFlexerModulation*, 3>& clients) noexcept;

    /** Arms the group for the bands of `choice` (nothing when it chose fewer than two). */
    void arm (const BandGroupChoice& choice) noexcept;
    /** Forgets the range: no band is armed. */
    void clear() noexcept { clearChunk(); }

    /** A band client's call: true when the group ran the band (or had made its block), false when the band runs
        alone. */
    bool processBand (int band, int numSamples) noexcept;

private:
    void run (int first, int numSamples) noexcept;

    std::array<DriveFlexerModulation*, 3> m_clients{};
    std::array<StereoPort, 3> m_blocks;
};
