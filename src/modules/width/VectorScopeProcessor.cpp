#include "modules/width/VectorScopeProcessor.h"

#include "core/ServiceProvider.h"
#include "engine/SharedObjects.h"
#include "model/PluginState.h"

#include <algorithm>
#include <cmath>

int VectorScopeProcessor::cellOf (float left, float right) noexcept
{
    constexpr float pi = 3.14159265358979f;
    const float magnitude = std::min (1.0f, std::hypot (left, right));
    const float angle = std::atan2 (right, left) + pi * 0.25f + 0.000001f;
    const float c0 = magnitude * std::cos (angle);
    const float c1 = magnitude * std::sin (angle);
    const bool off = std::abs (c1) > 0.00001f;
    const float sign = off && c1 < 0.0f ? -1.0f : 1.0f;
    const int column =
        std::clamp (static_cast<int> ((0.5f - sign * c0 * 0.5f) * (float) numColumns), 0, numColumns - 1);
    const int row =
        std::clamp (off ? static_cast<int> ((1.0f - std::abs (c1)) * (float) numRows) : numRows, 0, numRows - 1);
    return row * numColumns + column;
}

void VectorScopeProcessor::plot (const float* left, const float* right, int numSamples) noexcept
{
    if (m_grid == nullptr)
        return;
    for (int i = 0; i < numSamples; ++i)
        m_grid[cellOf (left[i], right[i])] = 1.0f;
}

VectorScopeProcessor::VectorScopeProcessor (const ServiceProvider& services, Grid grid, FlexerId moduleId)
    : m_grid (nullptr)
    , m_moduleId (moduleId)
{
    if (auto* shared = services.findService<SharedObjects> (ServiceDomain::shared))
        m_grid = reinterpret_cast<float*> (shared->vectorScopes[(size_t) grid].get());
    m_pluginState = dynamic_cast<PluginState*> (services.findService<PluginStateBase> (ServiceDomain::audio));
}

void VectorScopeProcessor::feed (const StereoPort& output, int numSamples) noexcept
{
    if (numSamples <= 0 || m_pluginState == nullptr || ! m_pluginState->getMetaData().editorOpen.getValue()
        || m_pluginState->selectedSection.getValue().flexerId != m_moduleId)
        return;
    plot (output.getChannel (0), output.getChannel (1), output.isVarying() ? numSamples : 1);
}
