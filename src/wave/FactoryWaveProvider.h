#pragma once

#include "core/JuceHeaders.h"

#include <array>
#include <vector>

class WaveStateModel;

/** One entry of a loaded factory wave category: the shared decoded wave (owned by the process-wide
    wave cache) and the entry's text.
*/
struct FactoryWaveEntry
{
    WaveStateModel* wave = nullptr;
    juce::String name;
};

/** One loaded factory wave category: its name and its entries (nine for every catalogue category). */
struct FactoryWaveCategory
{
    juce::String name;
    std::vector<FactoryWaveEntry> waves;
};

/** The factory wave libraries of one plug-in instance, asked by section (module FlexerId and the
    section's index in the module), category index and entry index.

    Indices come from stored documents and editors, so every query checks them: a bad index gives no
    wave (null), an empty text, an empty category and counts of 0, and callers skip it. Queries are
    index arithmetic: no allocation, no lock, no decoding; the audio thread may ask for waves. The
    waves are read-only for every reader. Any thread once built.
*/
class FactoryWaveProvider
{
public:
    virtual ~FactoryWaveProvider() = default;

    virtual WaveStateModel* getWave (int flexerId, int sectionIndex, int category, int entry) const noexcept = 0;
    virtual const juce::String&
    getWaveName (int flexerId, int sectionIndex, int category, int entry) const noexcept = 0;
    virtual const FactoryWaveCategory& getCategory (int flexerId, int sectionIndex, int category) const noexcept = 0;
    virtual int getNumCategories (int flexerId, int sectionIndex) const noexcept = 0;
    virtual int getNumWaves (int flexerId, int sectionIndex, int category) const noexcept = 0;

    /** The number of module slots, 16. */
    virtual int getNumFlexers() const noexcept = 0;

    /** The same queries for any section record with `flexerId` and `localSectionIndex` (SectionId). */
    template <typename Section>
    WaveStateModel* getWave (const Section& section, int category, int entry) const noexcept
    {
        return getWave (section.flexerId, section.localSectionIndex, category, entry);
    }

    template <typename Section>
    const juce::String& getWaveName (const Section& section, int category, int entry) const noexcept
    {
        return getWaveName (section.flexerId, section.localSectionIndex, category, entry);
    }

    template <typename Section>
    const FactoryWaveCategory& getCategory (const Section& section, int category) const noexcept
    {
        return getCategory (section.flexerId, section.localSectionIndex, category);
    }

    template <typename Section>
    int getNumCategories (const Section& section) const noexcept
    {
        return getNumCategories (section.flexerId, section.localSectionIndex);
    }

    template <typename Section>
    int getNumWaves (const Section& section, int category) const noexcept
    {
        return getNumWaves (section.flexerId, section.localSectionIndex, category);
    }
};

/** The provider of a plug-in instance, built completely in its constructor from the libraries of every
    module section and never changed afterwards. Each wave comes from the process-wide wave cache, so a
    second instance decodes nothing and all providers share the same wave objects. Constructed on the
    thread that constructs the plug-in instance.
*/
class DefaultFactoryWaveProvider final : public FactoryWaveProvider
{
public:
    static constexpr int numFlexers = 16;

    DefaultFactoryWaveProvider();

    WaveStateModel* getWave (int flexerId, int sectionIndex, int category, int entry) const noexcept override;
    const juce::String& getWaveName (int flexerId, int sectionIndex, int category, int entry) const noexcept override;
    const FactoryWaveCategory& getCategory (int flexerId, int sectionIndex, int category) const noexcept override;
    int getNumCategories (int flexerId, int sectionIndex) const noexcept override;
    int getNumWaves (int flexerId, int sectionIndex, int category) const noexcept override;
    int getNumFlexers() const noexcept override { return numFlexers; }

    using FactoryWaveProvider::getCategory;
    using FactoryWaveProvider::getNumCategories;
    using FactoryWaveProvider::getNumWaves;
    using FactoryWaveProvider::getWave;
    using FactoryWaveProvider::getWaveName;

private:
    using SectionLibrary = std::vector<FactoryWaveCategory>;

    const SectionLibrary* findSection (int flexerId, int sectionIndex) const noexcept;
    const FactoryWaveCategory* findCategory (int flexerId, int sectionIndex, int category) const noexcept;
    const FactoryWaveEntry* findEntry (int flexerId, int sectionIndex, int category, int entry) const noexcept;

    std::array<std::vector<SectionLibrary>, numFlexers> m_modules;
};
