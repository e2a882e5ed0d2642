#include "library/filter/KestrelonCustomPresetColumnFilter.h"

#include "model/FlexerCatalogue.h"
#include "model/PluginState.h"

DatabaseTableFilterWrapper KestrelonCustomPresetColumnFilter::createFilter()
{
    using Selection = DatabaseTableSelectionFilter<bool>;
    const auto& required = m_requiredFlexers;
    const auto& excluded = m_excludedFlexers;

    std::vector<DatabaseTableFilterWrapper> requiredEach;
    std::vector<DatabaseTableFilterWrapper> excludedEach;
    for (const auto id : getStandardFlexerIds())
    {
        const auto contains = customColumnContains (getFlexerConfig (id).key);
        requiredEach.emplace_back (std::make_shared<Selection> ([&required, id]
                                                                { return required.getValue().count (id) > 0; },
                                                                std::vector<Selection::Entry>{ { true, contains } }));
        excludedEach.emplace_back (
            std::make_shared<Selection> ([&excluded, id] { return excluded.getValue().count (id) > 0; },
                                         std::vector<Selection::Entry>{ { true, noneOf ({ contains }) } }));
    }

    const auto requiredIfAny = DatabaseTableFilterWrapper (
        std::make_shared<Selection> ([&required] { return ! required.getValue().empty(); },
                                     std::vector<Selection::Entry>{ { true, allOf (std::move (requiredEach)) } }));
    return allOf ({ requiredIfAny, allOf (std::move (excludedEach)) });
}

void KestrelonCustomPresetColumnFilter::update (int change)
{
    DatabaseDynamicTableFilter::update (change);
    if (m_notifyFilter != nullptr)
        m_notifyFilter->update (change);
}

juce::String KestrelonCustomPresetColumnHandler::customColumnValue (const PluginState& state) const
{
    juce::StringArray keys;
    for (const auto id : getStandardFlexerIds())
        if (const auto* module = state.getFlexerState (id); module != nullptr && module->visible.getValue())
            keys.add (getFlexerConfig (id).key);
    return keys.joinIntoString (",");
}

std::shared_ptr<DatabaseDynamicTableRowFilter<Preset>>
KestrelonCustomPresetColumnHandler::createFilter (DatabaseDynamicTableFilter* notifyFilter) const
{
    auto filter = std::make_shared<KestrelonCustomPresetColumnFilter> (notifyFilter);
    filter->init ({ filter->m_requiredFlexers, filter->m_excludedFlexers });
    return filter;
}
