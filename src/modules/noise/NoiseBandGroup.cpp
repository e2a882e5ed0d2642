#include "modules/noise/NoiseBandGroup.h"

#include "modules/noise/NoiseFlexerModulation.h"

#include <algorithm>

NoiseBandGroup::NoiseBandGroup (const std::array<NoiseFlexerModulation*, 3>& clients) noexcept
    : m_clients (clients)
{
    for (int band = 0; band < 3; ++band)
        if (m_clients[(size_t) band] != nullptr)
            m_clients[(size_t) band]->setGroup (this, band);
}

void NoiseBandGroup::arm (const BandGroupChoice& choice) noexcept
{
    clearChunk();
    if (choice.count < 2)
        return;
    for (int band = 0; band < 3; ++band)
        m_armed[(size_t) band] = choice.members[(size_t) band] && m_clients[(size_t) band] != nullptr;
}

bool NoiseBandGroup::processBand (int band, int numSamples) noexcept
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

void NoiseBandGroup::run (int first, int n) noexcept
{
    NoiseFlexerModulation* deferred[3]{};
    int numDeferred = 0;
    bool active[3]{};
    // The white noise's clock, run by the first band that plays it, serves every later band that starts from the
    // same phase.
    const NoiseFlexerModulation* clock = nullptr;
    for (int band = first; band < 3; ++band)
    {
        if (! m_armed[(size_t) band])
            continue;
        auto& client = *m_clients[(size_t) band];
        if (client.processBeforeHighPass (n, true, active[band], clock))
            deferred[numDeferred++] = &client;
        if (clock == nullptr && client.ranWhiteClock())
            clock = &client;
    }
    NoiseFlexerModulation::highPassTogether (deferred, numDeferred, n);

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
            m_made[(size_t) band] = true;
        }
        client.finish (*block, active[band], n);
    }
}
