#include "dsp/WaveRegistry.h"

#include "core/JuceHeaders.h"

#include "dsp/WaveData.h"

#include <limits>

WaveRegistry::WaveRegistry()
    : m_renderBuffer (static_cast<std::size_t> (WavePoint::waveSize), 0.0f)
{
}

WaveRegistry::~WaveRegistry()
{
    // The waves go last first.
    while (! m_entries.empty())
        m_entries.pop_back();
}

Wave& WaveRegistry::add (std::unique_ptr<Wave> wave, PointSource source)
{
    jassert (wave != nullptr);
    wave->setRenderBuffer (m_renderBuffer.data(), static_cast<int> (m_renderBuffer.size()));
    auto& added = *wave;
    m_byId.try_emplace (added.getId(), &added);
    m_entries.push_back ({ std::move (wave), std::move (source) });
    return added;
}

Wave& WaveRegistry::getWave (int index) const noexcept
{
    return *m_entries[static_cast<std::size_t> (index)].wave;
}

Wave* WaveRegistry::findWave (int id) const noexcept
{
    const auto found = m_byId.find (id);
    return found != m_byId.end() ? found->second : nullptr;
}

void WaveRegistry::updateWaves()
{
    updateWavesUpTo (std::numeric_limits<int>::max());
}

bool WaveRegistry::updateWavesUpTo (int renders)
{
    int rendered = 0;
    for (auto& entry : m_entries)
        if (entry.wave->isDirty() && entry.wave->getTarget().inUse)
        {
            if (rendered == renders)
                return false;
            entry.wave->update (entry.source ? entry.source() : std::span<const WavePoint>());
            // A wave without its tables yet stays dirty, costs nothing and waits for them.
            if (! entry.wave->isDirty())
                ++rendered;
        }
    return true;
}

void WaveRegistry::renderNow (int id)
{
    for (auto& entry : m_entries)
        if (entry.wave->getId() == id)
        {
            entry.wave->markDirty();
            if (entry.wave->getTarget().inUse)
                entry.wave->update (entry.source ? entry.source() : std::span<const WavePoint>());
        }
}
