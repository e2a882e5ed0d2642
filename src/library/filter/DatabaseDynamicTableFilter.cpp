#include "library/filter/DatabaseDynamicTableFilter.h"

class DatabaseDynamicTableFilter::Trigger final : public StateModel::Broadcaster::Listener
{
public:
    explicit Trigger (DatabaseDynamicTableFilter& filter) noexcept
        : m_filter (filter)
    {
    }

    void stateChanged (StateUpdateContext, StateModel&) override { m_filter.update (0); }

private:
    DatabaseDynamicTableFilter& m_filter;
};

DatabaseDynamicTableFilter::DatabaseDynamicTableFilter()
    : m_filter (DatabaseBasicFilterFactory::noFilter())
{
}

DatabaseDynamicTableFilter::~DatabaseDynamicTableFilter() = default;

void DatabaseDynamicTableFilter::init (std::vector<std::reference_wrapper<const StateModel>> models)
{
    hook();
    m_filter = createFilter();
    m_trigger = std::make_unique<Trigger> (*this);
    for (const auto& model : models)
        const_cast<StateModel&> (model.get()).attach (m_trigger.get());
}

juce::String DatabaseDynamicTableFilter::getQuery (const juce::String& table, const juce::String& columns) const
{
    if (table != m_queryTable)
    {
        m_queryValid = false;
        m_queryTable = table;
    }
    if (columns != m_queryColumns)
    {
        m_queryValid = false;
        m_queryColumns = columns;
    }
    if (! m_queryValid)
    {
        m_query = m_filter.getQuery (table, columns);
        m_queryValid = true;
    }
    return m_query;
}

juce::String DatabaseDynamicTableFilter::getCondition() const
{
    if (! m_conditionValid)
    {
        m_condition = m_filter.getCondition();
        m_conditionValid = true;
    }
    return m_condition;
}

juce::String DatabaseDynamicTableFilter::getOrder() const
{
    if (! m_orderValid)
    {
        m_order = m_filter.getOrder();
        m_orderValid = true;
    }
    return m_order;
}

bool DatabaseDynamicTableFilter::isValidFor (const TableDescriptorBase& table) const
{
    return m_filter.isValidFor (table);
}

void DatabaseDynamicTableFilter::update (int change)
{
    m_queryValid = m_conditionValid = m_orderValid = false;
    m_query = m_condition = m_order = {};
    hook();
    broadcast ([this, change] (DatabaseDynamicFilterListener& listener) { listener.filterChanged (*this, change); });
}
