#pragma once

#include "core/Service.h"
#include "core/ServiceProviderCarrier.h"
#include "library/filter/DatabaseDynamicTableFilter.h"
#include "library/filter/FilterStates.h"

class PluginState;

/** Selects presets by the modules they use (the presets table's custom column, a comma-separated list of module
    keys): every module of `m_requiredFlexers` must be listed, none of `m_excludedFlexers`. A change of either set
    refreshes this filter's listeners and the filter it notifies (the preset filter). Message thread. */
class KestrelonCustomPresetColumnFilter final : public DatabaseDynamicTableRowFilter<Preset>
{
public:
    explicit KestrelonCustomPresetColumnFilter (DatabaseDynamicTableFilter* notifyFilter) noexcept
        : m_notifyFilter (notifyFilter)
    {
    }

    DatabaseTableFilterWrapper createFilter() override;
    void update (int change) override;

    SimpleStateModel<FlexerIdSet> m_requiredFlexers;
    SimpleStateModel<FlexerIdSet> m_excludedFlexers;

private:
    DatabaseDynamicTableFilter* m_notifyFilter;
};

/** The product's custom preset column: the list of modules a preset's state shows, and the filters that select
    presets by it. Registered as "CustomPresetColumnHandler". Message thread. */
class CustomPresetColumnHandler : public Service, public ServiceProviderCarrier
{
public:
    KESTRELON_SERVICE_IDENTIFIER (CustomPresetColumnHandler)

    using ServiceProviderCarrier::ServiceProviderCarrier;
    ~CustomPresetColumnHandler() override = default;

    /** The custom column text of a plug-in state. */
    virtual juce::String customColumnValue (const PluginState& state) const = 0;
    /** A new, initialised module-tag filter that also refreshes `notifyFilter` (null allowed). */
    virtual std::shared_ptr<DatabaseDynamicTableRowFilter<Preset>>
    createFilter (DatabaseDynamicTableFilter* notifyFilter) const = 0;
};

class KestrelonCustomPresetColumnHandler final : public CustomPresetColumnHandler
{
public:
    using CustomPresetColumnHandler::CustomPresetColumnHandler;

    /** The keys of the visible modules in the standard module order, joined with "," ("" when none is visible). */
    juce::String customColumnValue (const PluginState& state) const override;
    std::shared_ptr<DatabaseDynamicTableRowFilter<Preset>>
    createFilter (DatabaseDynamicTableFilter* notifyFilter) const override;
};
