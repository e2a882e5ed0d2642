#include "modules/noise/NoiseBandGroup.h"

#include "modules/noise/NoiseFlexerModulation.h"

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
        m_clients[(size_t) band]->finish (blockOf (band, first, n), active[band], n);
    }
}
