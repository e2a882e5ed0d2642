#include "engine/ProcessingOrder.h"

#include "model/FlexerCatalogue.h"
#include "model/PluginState.h"

#include <algorithm>

namespace ProcessingOrder
{
const std::vector<FlexerId>& getStandardIds()
{
    static const std::vector<FlexerId> ids = getStandardFlexerIds();
    return ids;
}

int fillProcessingOrder (const PluginState& state, std::array<FlexerId, numFlexerIds>& order) noexcept
{
    int count = 0;
    const auto take = [&order, &count, &state] (std::int32_t id)
    {
        if (! isValidFlexerId (id) || count >= numFlexerIds)
            return;
        const auto flexerId = static_cast<FlexerId> (id);
        if (! getFlexerConfig (flexerId).available)
            return;
        const auto* module = state.getFlexerState (flexerId);
        if (module == nullptr || ! module->visible.getValue())
            return;
        if (std::find (order.begin(), order.begin() + count, flexerId) == order.begin() + count)
            order[static_cast<size_t> (count++)] = flexerId;
    };
    for (int slot = 0; slot < state.moduleSlots.getNumSlots(); ++slot)
        take (static_cast<std::int32_t> (state.moduleSlots.get (slot).getValue()));
    for (const auto id : getStandardIds())
        take (id);
    return count;
}

std::vector<FlexerId> getProcessingOrder (const PluginState& state)
{
    std::array<FlexerId, numFlexerIds> order{};
    const auto count = fillProcessingOrder (state, order);
    return { order.begin(), order.begin() + count };
}

SectionId getMainSection (std::int32_t flexerId)
{
    if (! isValidFlexerId (flexerId))
        return SectionId{};
    const auto& config = getFlexerConfig (static_cast<FlexerId> (flexerId));
    const auto index = config.mainSectionIndex;
    return juce::isPositiveAndBelow (index, (int) config.sections.size()) ? config.sections[(size_t) index].sectionId
                                                                          : SectionId{ flexerId, 0 };
}

SectionId getFirstSection (std::int32_t flexerId)
{
    if (! isValidFlexerId (flexerId))
        return SectionId{};
    const auto& sections = getFlexerConfig (static_cast<FlexerId> (flexerId)).sections;
    return sections.empty() ? SectionId{ flexerId, 0 } : sections.front().sectionId;
}
} // namespace ProcessingOrder
