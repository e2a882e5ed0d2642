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
