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
class DriveBandGroup : public ClientBandGroup<DriveBandGroup, DriveFlexerModulation>
{
public:
    /** The three band clients; each joins the group. Message thread. */
    explicit DriveBandGroup (const std::array<DriveFlexerModulation*, 3>& clients) noexcept
        : ClientBandGroup (clients)
    {
    }

private:
    friend class ClientBandGroup<DriveBandGroup, DriveFlexerModulation>;
    void run (int first, int numSamples) noexcept;
};
