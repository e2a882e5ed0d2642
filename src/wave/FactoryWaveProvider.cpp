#include "wave/FactoryWaveProvider.h"

#include "wave/FactoryWaveLibraries.h"
#include "wave/WaveStateModel.h"
#include "wave/WaveStateModelCache.h"

namespace
{
const juce::String& emptyText()
{
    static const juce::String text;
    return text;
}

const FactoryWaveCategory& emptyCategory()
{
    static const FactoryWaveCategory category;
    return category;
}
} // namespace

DefaultFactoryWaveProvider::DefaultFactoryWaveProvider()
{
    auto& cache = WaveStateModelCache::getInstance();

    for (int flexerId = 0; flexerId < numFlexers; ++flexerId)
    {
        const auto* module = FactoryWaveModules::find (flexerId);

        for (int section = 0; section < module->numSections; ++section)
        {
            auto& library = m_modules[(size_t)flexerId].emplace_back();

            for (const auto& config : FactoryWaveModules::createLibrary (flexerId, section))
            {
                auto& category = library.emplace_back();
                category.name = config.name;
                category.waves.reserve (config.entries.size());

                for (const auto& entry : config.entries)
                    category.waves.push_back ({ cache.getWave (*entry.resource), entry.text });
            }
        }
    }
}

const DefaultFactoryWaveProvider::SectionLibrary*
DefaultFactoryWaveProvider::findSection (int flexerId, int sectionIndex) const noexcept
{
    if (!juce::isPositiveAndBelow (flexerId, numFlexers))
        return nullptr;

    const auto& sections = m_modules[(size_t)flexerId];
    return juce::isPositiveAndBelow (sectionIndex, (int)sections.size()) ? &sections[(size_t)sectionIndex] : nullptr;
}

const FactoryWaveCategory*
DefaultFactoryWaveProvider::findCategory (int flexerId, int sectionIndex, int category) const noexcept
{
    const auto* library = findSection (flexerId, sectionIndex);

    if (library == nullptr || !juce::isPositiveAndBelow (category, (int)library->size()))
        return nullptr;

    return &(*library)[(size_t)category];
}

const FactoryWaveEntry*
DefaultFactoryWaveProvider::findEntry (int flexerId, int sectionIndex, int category, int entry) const noexcept
{
    const auto* found = findCategory (flexerId, sectionIndex, category);

    if (found == nullptr || !juce::isPositiveAndBelow (entry, (int)found->waves.size()))
        return nullptr;

    return &found->waves[(size_t)entry];
}

WaveStateModel*
DefaultFactoryWaveProvider::getWave (int flexerId, int sectionIndex, int category, int entry) const noexcept
{
    const auto* found = findEntry (flexerId, sectionIndex, category, entry);
    return found != nullptr ? found->wave : nullptr;
}

const juce::String&
DefaultFactoryWaveProvider::getWaveName (int flexerId, int sectionIndex, int category, int entry) const noexcept
{
    const auto* found = findEntry (flexerId, sectionIndex, category, entry);
    return found != nullptr ? found->name : emptyText();
}

const FactoryWaveCategory&
DefaultFactoryWaveProvider::getCategory (int flexerId, int sectionIndex, int category) const noexcept
{
    const auto* found = findCategory (flexerId, sectionIndex, category);
    return found != nullptr ? *found : emptyCategory();
}

int DefaultFactoryWaveProvider::getNumCategories (int flexerId, int sectionIndex) const noexcept
{
    const auto* library = findSection (flexerId, sectionIndex);
    return library != nullptr ? (int)library->size() : 0;
}

int DefaultFactoryWaveProvider::getNumWaves (int flexerId, int sectionIndex, int category) const noexcept
{
    const auto* found = findCategory (flexerId, sectionIndex, category);
    return found != nullptr ? (int)found->waves.size() : 0;
}
