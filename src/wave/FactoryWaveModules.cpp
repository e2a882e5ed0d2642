#include "wave/FactoryWaveLibraries.h"

namespace
{
// By FlexerId. Dynamics keeps the folder name "Compressor".
constexpr std::array<FactoryWaveModuleInfo, FactoryWaveModules::numModules> modules{ {
    { "Time", 1, true, true },
    { "Crush", 2, true, true },
    { "Filter", 2, true, true },
    { "Pan", 1, true, true },
    { "Reverb", 2, true, true },
    { "Volume", 1, true, true },
    { "Delay", 3, true, false },
    { "Width", 1, true, true },
    { "Noise", 2, true, true },
    { "Drive", 1, true, true },
    { "Compressor", 1, false, true },
    { "Liquid", 2, true, true },
    { "Oscilloscope", 1, false, true },
    { "Shift", 2, true, false },
    { "Limiter", 1, false, false },
    { "Pitch", 2, true, true },
} };
} // namespace

namespace FactoryWaveModules
{
const FactoryWaveModuleInfo* find (int flexerId) noexcept
{
    if (flexerId < 0 || flexerId >= numModules)
        return nullptr;

    return &modules[(size_t)flexerId];
}

std::vector<FactoryWaveCategoryConfig> createLibrary (int flexerId, int sectionIndex)
{
    const auto* module = find (flexerId);

    if (module == nullptr || sectionIndex < 0 || sectionIndex >= module->numSections)
        return {};

    switch (flexerId)
    {
        case 0:
            return createTimeFactoryWaves();
        case 1:
            return createCrushFactoryWaves (sectionIndex);
        case 2:
            return createFilterFactoryWaves (sectionIndex);
        case 3:
            return createPanFactoryWaves();
        case 4:
            return createReverbFactoryWaves();
        case 5:
            return createVolumeFactoryWaves();
        case 6:
            return createDelayFactoryWaves (sectionIndex);
        case 7:
            return createWidthFactoryWaves();
        case 8:
            return createNoiseFactoryWaves (sectionIndex);
        case 9:
            return createDriveFactoryWaves();
        case 11:
            return createLiquidFactoryWaves (sectionIndex);
        case 13:
            return createShiftFactoryWaves();
        case 15:
            return createPitchFactoryWaves (sectionIndex);
        default:
            return {};
    }
}
} // namespace FactoryWaveModules
