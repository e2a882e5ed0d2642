#include "modules/drive/DriveBandGroup.h"

#include "modules/drive/DriveFlexerModulation.h"

#include <algorithm>

DriveBandGroup::DriveBandGroup (const std::array<DriveFlexerModulation*, 3>& clients) noexcept
    : m_clients (clients)
{
    for (int band = 0; band < 3; ++band)
        if (m_clients[(size_t) band] != nullptr)
            m_clients[(size_t) band]->setGroup (this, band);
}

void DriveBandGroup::arm (const BandGroupChoice& choice) noexcept
{
    clearChunk();
    if (choice.count < 2)
        return;
    for (int band = 0; band < 3; ++band)
        m_armed[(size_t) band] = choice.members[(size_t) band] && m_clients[(size_t) band] != nullptr;
}

bool DriveBandGroup::processBand (int band, int numSamples) noexcept
{
    switch (beginBand (band, numSamples))
    {
        case BandStep::alone:
            return false;
        case BandStep::takeMade:
            BandGroupChoice::takeBlock (m_blocks[(size_t) band], m_clients[(size_t) band]->getSignalPort(), numSamples);
            return true;
        case BandStep::runFirst:
            run (band, numSamples);
            return true;
    }
    return false;
}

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
        StereoPort* block = &client.getSignalPort();
        if (band != first)
        {
            // The band's block as its own call would find it, each channel's value kept when it is constant.
            auto& copy = m_blocks[(size_t) band];
            for (int c = 0; c < 2; ++c)
                std::copy_n (block->getChannel (c), block->isVarying() ? n : 1, copy.getChannel (c));
            copy.setVarying (block->isVarying());
            block = &copy;
        }
        client.processBeforeDcBlocker (*block, n);
        bands[count] = &client;
        blocks[count] = block;
        ++count;
    }
    DriveFlexerModulation::blockDcTogether (bands, blocks, count, n);
    for (int k = 0; k < count; ++k)
        bands[k]->applyOutputGain (*blocks[k], n);
    for (int band = first + 1; band < 3; ++band)
        m_made[(size_t) band] = m_armed[(size_t) band];
}
