#pragma once

#include "wave/FactoryWaveCategoryConfig.h"

#include <vector>

/** The factory wave library builders of the modules. Each returns one section's library, a
    new list of categories in display order, nine entries each; a builder keeps no state, so a
    second call returns an equal, separate library. Builders that take a section index test it
    as documented; the others serve every section of their module with the same library.
    Any thread.
*/
std::vector<FactoryWaveCategoryConfig> createTimeFactoryWaves();

/** 0: the bits library; any other value: the resample library. */
std::vector<FactoryWaveCategoryConfig> createCrushFactoryWaves (int sectionIndex);

/** 0: the cutoff library; any other value: the resonance library. */
std::vector<FactoryWaveCategoryConfig> createFilterFactoryWaves (int sectionIndex);

std::vector<FactoryWaveCategoryConfig> createPanFactoryWaves();

/** The same library for the send and the volume section. */
std::vector<FactoryWaveCategoryConfig> createReverbFactoryWaves();

std::vector<FactoryWaveCategoryConfig> createVolumeFactoryWaves();

/** 0: the send library; 1: the volume library; any other value: the time library. */
std::vector<FactoryWaveCategoryConfig> createDelayFactoryWaves (int sectionIndex);

std::vector<FactoryWaveCategoryConfig> createWidthFactoryWaves();

/** 0: the volume library; any other value: the pitch library. */
std::vector<FactoryWaveCategoryConfig> createNoiseFactoryWaves (int sectionIndex);

std::vector<FactoryWaveCategoryConfig> createDriveFactoryWaves();

/** 0: the centre library; any other value: the feedback library. */
std::vector<FactoryWaveCategoryConfig> createLiquidFactoryWaves (int sectionIndex);

/** The same library for the shift and the feedback section. */
std::vector<FactoryWaveCategoryConfig> createShiftFactoryWaves();

/** 0: the pitch library; any other value: the formant library. */
std::vector<FactoryWaveCategoryConfig> createPitchFactoryWaves (int sectionIndex);

/** What the wave subsystem needs to know of each module kind (by FlexerId 0 to 15): the
    name that names its favourites folder, its number of modulated sections, whether it has
    a factory wave library and whether the product offers it. Any thread.
*/
struct FactoryWaveModuleInfo
{
    const char* name;
    int numSections;
    bool hasFactoryWaves;
    bool offered;
};

namespace FactoryWaveModules
{
inline constexpr int numModules = 16;

/** The module of the given FlexerId; null when the id is not 0 to 15. */
const FactoryWaveModuleInfo* find (int flexerId) noexcept;

/** The library of one section, built by the module's builder; empty for a module without
    factory waves or a section index the module does not have.
*/
std::vector<FactoryWaveCategoryConfig> createLibrary (int flexerId, int sectionIndex);
} // namespace FactoryWaveModules
