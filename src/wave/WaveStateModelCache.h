#pragma once

#include "core/JuceHeaders.h"

#include <atomic>
#include <memory>
#include <mutex>

struct BinaryObject;
class WaveStateModel;

/** The process-wide store of decoded factory waves, keyed by the address of the embedded data, so each
    embedded wave is decoded once per process and shared by every plug-in instance and library. It owns
    the waves until shut-down; nobody changes them, so they are read without locks afterwards.

    Hosts may construct plug-in instances on several threads at once: creating the store and every
    look-up or insertion is guarded by a lock (taken only while libraries are built, never on the audio
    thread). Any thread.
*/
class WaveStateModelCache : public juce::DeletedAtShutdown
{
public:
    /** The store of this process, created on first call. */
    static WaveStateModelCache& getInstance();

    ~WaveStateModelCache() override;

    /** The wave stored under the key, or null. */
    WaveStateModel* findWave (juce::int64 key) const;

    /** Stores a new wave under the key and returns it; when the key is taken already (another thread
        was first), the given wave is dropped and the stored one returned.
    */
    WaveStateModel* addWave (juce::int64 key, std::unique_ptr<WaveStateModel> wave);

    /** The decoded wave of an embedded resource, decoding it on first request (atomically with respect to
        other threads). A resource that does not decode gives an empty wave, cached like any other.
    */
    WaveStateModel* getWave (const BinaryObject& resource);

    int getNumWaves() const;

    /** The key of an embedded resource: the address of its data. */
    static juce::int64 keyOf (const BinaryObject& resource) noexcept;

    /** The wave of a resource's bytes (wave JSON); an empty wave when they are not a wave. */
    static std::unique_ptr<WaveStateModel> decode (const BinaryObject& resource);

private:
    WaveStateModelCache() = default;

    mutable std::mutex m_lock;
    juce::HashMap<juce::int64, WaveStateModel*> m_waves;
    juce::OwnedArray<WaveStateModel> m_ownedWaves;

    static std::atomic<WaveStateModelCache*> s_instance;

    JUCE_DECLARE_NON_COPYABLE (WaveStateModelCache)
};
