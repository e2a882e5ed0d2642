#pragma once

#include "library/filter/DatabaseColumnFilters.h"
#include "state/AbstractBroadcaster.h"
#include "state/StateModel.h"

class DatabaseDynamicTableFilter;

/** Told when a dynamic filter's texts were dropped because something it follows changed. */
class DatabaseDynamicFilterListener
{
public:
    virtual ~DatabaseDynamicFilterListener() = default;
    virtual void filterChanged (DatabaseDynamicTableFilter& filter, int change) = 0;
};

/** A filter that builds its tree once (`createFilter`) with providers that read state models, caches the texts it
    makes, and drops them and tells its listeners whenever a followed model changes. Message thread (the models it
    follows and its caches are unguarded). */
class DatabaseDynamicTableFilter : public DatabaseTableFilter, public AbstractBroadcaster<DatabaseDynamicFilterListener>
{
public:
    DatabaseDynamicTableFilter();
    ~DatabaseDynamicTableFilter() override;

    /** The built tree's query, made at most once per (table, columns) between two changes. */
    juce::String getQuery (const juce::String& table, const juce::String& columns) const override;
    juce::String getCondition() const override;
    juce::String getOrder() const override;
    bool isValidFor (const TableDescriptorBase& table) const override;

    /** Drops the cached texts and tells every listener `filterChanged (*this, change)`. */
    virtual void update (int change);
    virtual void hook() {}
    /** The filter tree; the base has none. */
    virtual DatabaseTableFilterWrapper createFilter() { return DatabaseBasicFilterFactory::noFilter(); }

    /** Builds the tree and starts following the models (every change of any of them runs `update (0)`). Called once,
        right after construction. */
    void init (std::vector<std::reference_wrapper<const StateModel>> models);

    /** The built filter tree. */
    const DatabaseTableFilterWrapper& getFilter() const noexcept { return m_filter; }

private:
    class Trigger;

    std::unique_ptr<Trigger> m_trigger;
    DatabaseTableFilterWrapper m_filter;
    mutable juce::String m_query;
    mutable bool m_queryValid = false;
    mutable juce::String m_condition;
    mutable bool m_conditionValid = false;
    mutable juce::String m_order;
    mutable bool m_orderValid = false;
    mutable juce::String m_queryTable;
    mutable juce::String m_queryColumns;
};

/** A dynamic filter that builds column filters of one row type. */
template <typename Row>
class DatabaseDynamicTableRowFilter : public DatabaseDynamicTableFilter, public DatabaseTableFilterFactory<Row>
{
};
