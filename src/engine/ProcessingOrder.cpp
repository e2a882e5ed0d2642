#include "engine/ProcessingOrder.h"

#include "model/FlexerCatalogue.h"
#include "model/PluginState.h"

#include <algorithm>
#include <array>

namespace ProcessingOrder
{
const std::vector<FlexerId>& getStandardIds()
{
    static const std::vector<FlexerId> ids{ TimeFlexerId,        PitchFlexerId,  DriveFlexerId, NoiseFlexerId,
                                            FilterFlexerId,      LiquidFlexerId, CrushFlexerId, VolumeFlexerId,
                                            PanFlexerId,         ReverbFlexerId, WidthFlexerId, DynamicsFlexerId,
                                            OscilloscopeFlexerId };
    return ids;
}

std::vector<FlexerId> getProcessingOrder (const PluginState& state)
{
    std::vector<FlexerId> order;
    auto take = [&order, &state] (std::int32_t id)
    {
        if (! isValidFlexerId (id) || order.size() >= (size_t) numFlexerIds)
            return;
        const auto flexerId = static_cast<FlexerId> (id);
        if (std::find (order.begin(), order.end(), flexerId) != order.end())
            return;
        if (auto* module = state.getFlexerState (flexerId); module != nullptr && module->visible.getValue())
            order.push_back (flexerId);
    };

    for (int slot = 0; slot < state.moduleSlots.getNumSlots(); ++slot)
    {
        const auto id = static_cast<std::int32_t> (state.moduleSlots.get (slot).getValue());
        if (isValidFlexerId (id) && getFlexerConfig (static_cast<FlexerId> (id)).available)
            take (id);
    }
    for (auto id : getStandardIds())
        take (id);
    return order;
}

SectionId getMainSection (std::int32_t flexerId)
{
    // The catalogue's main section rows: Crush and Reverb are represented by their second lane.
    static constexpr std::array<int, numFlexerIds> mainSectionIndex{ 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    if (! isValidFlexerId (flexerId))
        return SectionId{};
    const auto& sections = getFlexerConfig (static_cast<FlexerId> (flexerId)).sections;
    const auto index = (size_t) mainSectionIndex[(size_t) flexerId];
    return index < sections.size() ? sections[index].sectionId : SectionId{ flexerId, 0 };
}

SectionId getFirstSection (std::int32_t flexerId)
{
    if (! isValidFlexerId (flexerId))
        return SectionId{};
    const auto& sections = getFlexerConfig (static_cast<FlexerId> (flexerId)).sections;
    return sections.empty() ? SectionId{ flexerId, 0 } : sections.front().sectionId;
}
} // namespace ProcessingOrder
