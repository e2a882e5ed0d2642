#include "modules/drive/DriveBandGroup.h"

#include "modules/drive/DriveFlexerModulation.h"

void DriveBandGroup::run (int first, int n) noexcept
{
    DriveFlexerModulation* bands[3]{};
    StereoPort* blocks[3]{};
    int count = 0;
    for (int band = first; band < 3; ++band)
    {
        if (! m_armed[(size_t) band])
            continue;
        auto& client = *m_clients[(size_t) band];
        StereoPort* block = &blockOf (band, first, n);
        client.processBeforeDcBlocker (*block, n);
        bands[count] = &client;
        blocks[count] = block;
        ++count;
    }
    DriveFlexerModulation::blockDcTogether (bands, blocks, count, n);
    for (int k = 0; k < count; ++k)
        bands[k]->applyOutputGain (*blocks[k], n);
}
