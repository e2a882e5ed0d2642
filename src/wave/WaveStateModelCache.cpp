#include "wave/WaveStateModelCache.h"

#include "resources/BinaryObject.h"
#include "wave/WaveStateModel.h"

std::atomic<WaveStateModelCache*> WaveStateModelCache::s_instance{ nullptr };

namespace
{
std::mutex& creationLock()
{
    static std::mutex lock;
    return lock;
}
} // namespace

WaveStateModelCache& WaveStateModelCache::getInstance()
{
    if (auto* instance = s_instance.load (std::memory_order_acquire))
        return *instance;

    const std::lock_guard<std::mutex> guard (creationLock());

    if (auto* instance = s_instance.load (std::memory_order_acquire))
        return *instance;

    auto* created = new WaveStateModelCache();
    s_instance.store (created, std::memory_order_release);
    return *created;
}

WaveStateModelCache::~WaveStateModelCache()
{
    // Only clear the instance pointer while it still names this store.
    auto* self = this;
    s_instance.compare_exchange_strong (self, nullptr);

    const std::lock_guard<std::mutex> guard (m_lock);

    for (int i = m_ownedWaves.size(); --i >= 0;)
        m_ownedWaves.remove (i);

    m_waves.clear();
}

WaveStateModel* WaveStateModelCache::findWave (juce::int64 key) const
{
    const std::lock_guard<std::mutex> guard (m_lock);
    return m_waves[key];
}

WaveStateModel* WaveStateModelCache::addWave (juce::int64 key, std::unique_ptr<WaveStateModel> wave)
{
    const std::lock_guard<std::mutex> guard (m_lock);

    if (auto* existing = m_waves[key])
        return existing;

    auto* stored = m_ownedWaves.add (wave.release());
    m_waves.set (key, stored);
    return stored;
}

WaveStateModel* WaveStateModelCache::getWave (const BinaryObject& resource)
{
    const auto key = keyOf (resource);
    const std::lock_guard<std::mutex> guard (m_lock);

    if (auto* existing = m_waves[key])
        return existing;

    auto* stored = m_ownedWaves.add (decode (resource).release());
    m_waves.set (key, stored);
    return stored;
}

int WaveStateModelCache::getNumWaves() const
{
    const std::lock_guard<std::mutex> guard (m_lock);
    return m_ownedWaves.size();
}

juce::int64 WaveStateModelCache::keyOf (const BinaryObject& resource) noexcept
{
    return (juce::int64) (juce::pointer_sized_int)resource.data;
}

std::unique_ptr<WaveStateModel> WaveStateModelCache::decode (const BinaryObject& resource)
{
    auto wave = WaveStateModel::createEmpty();
    if (resource.data != nullptr && resource.size > 0)
    {
        juce::MemoryInputStream stream (resource.data, (size_t) resource.size, false);
        WaveStateModel::loadCompressed (*wave, stream);
    }
    return wave;
}
