#include "library/filter/DatabaseTableFilter.h"

#include "library/database/InternalFormat.h"
#include "library/database/TableDescriptor.h"

#include <algorithm>

juce::String DatabaseTableFilter::makeQuery (const juce::String& table,
                                             const juce::String& columns,
                                             const juce::String& condition,
                                             const juce::String& order)
{
    return Internal::format ("SELECT {:} FROM {:} WHERE {:} {:}",
                             columns,
                             table,
                             condition.isEmpty() ? juce::String ("TRUE") : condition,
                             order);
}

juce::String DatabaseTableFilter::getQuery (const juce::String& table, const juce::String& columns) const
{
    return makeQuery (table, columns, getCondition(), getOrder());
}

//==============================================================================
juce::String DatabaseTableFilterWrapper::getQuery (const juce::String& table, const juce::String& columns) const
{
    return m_filter != nullptr ? m_filter->getQuery (table, columns) : makeQuery (table, columns, {}, {});
}

juce::String DatabaseTableFilterWrapper::getCondition() const
{
    return m_filter != nullptr ? m_filter->getCondition() : juce::String();
}

juce::String DatabaseTableFilterWrapper::getOrder() const
{
    return m_filter != nullptr ? m_filter->getOrder() : juce::String();
}

bool DatabaseTableFilterWrapper::isValidFor (const TableDescriptorBase& table) const
{
    return m_filter == nullptr || m_filter->isValidFor (table);
}

DatabaseTableFilterWrapper DatabaseTableFilterWrapper::operator&& (const DatabaseTableFilterWrapper& other) const
{
    return DatabaseBasicFilterFactory::allOf ({ *this, other });
}

DatabaseTableFilterWrapper DatabaseTableFilterWrapper::operator|| (const DatabaseTableFilterWrapper& other) const
{
    return DatabaseTableFilterWrapper (
        std::make_shared<DatabaseBasicFilterFactory::OperatorFilter> ("",
                                                                      "OR",
                                                                      std::vector{ *this, other },
                                                                      "FALSE",
                                                                      false));
}

DatabaseTableFilterWrapper DatabaseTableFilterWrapper::operator!() const
{
    return DatabaseBasicFilterFactory::noneOf ({ *this });
}

//==============================================================================
bool DatabaseTableCompositeFilter::isValidFor (const TableDescriptorBase& table) const
{
    for (const auto& filter : m_filters)
        if (! filter.isValidFor (table))
            return false;
    return true;
}

DatabaseBasicFilterFactory::OperatorFilter::OperatorFilter (juce::String prefix,
                                                            juce::String operatorText,
                                                            std::vector<DatabaseTableFilterWrapper> filters,
                                                            juce::String emptyResult,
                                                            bool combineQueries)
    : DatabaseTableCompositeFilter (std::move (filters))
    , m_prefix (std::move (prefix))
    , m_operator (std::move (operatorText))
    , m_emptyResult (std::move (emptyResult))
    , m_combineQueries (combineQueries)
{
}

juce::String DatabaseBasicFilterFactory::OperatorFilter::getCondition() const
{
    if (m_combineQueries)
        return {};

    const auto count = m_limit ? static_cast<size_t> (std::max (0, m_limit())) : m_filters.size();
    juce::StringArray kept;
    for (size_t i = 0; i < count && i < m_filters.size(); ++i)
    {
        auto condition = m_filters[i].getCondition();
        if (condition.isNotEmpty())
            kept.add (std::move (condition));
    }
    if (kept.isEmpty())
        return m_emptyResult;
    return m_prefix + "(" + kept.joinIntoString (" " + m_operator + " ") + ")";
}

juce::String DatabaseBasicFilterFactory::OperatorFilter::getQuery (const juce::String& table,
                                                                   const juce::String& columns) const
{
    if (! m_combineQueries)
        return DatabaseTableFilter::getQuery (table, columns);

    juce::StringArray queries;
    for (const auto& filter : m_filters)
        queries.add (filter.getQuery (table, "*"));
    return Internal::format ("SELECT {:} FROM (SELECT DISTINCT * FROM ({:}))",
                             columns,
                             queries.joinIntoString (" " + m_operator + " "));
}

DatabaseTableFilterWrapper DatabaseBasicFilterFactory::noFilter()
{
    static const DatabaseTableFilterWrapper shared (std::make_shared<DatabaseTableNonFilter>());
    return shared;
}

DatabaseTableFilterWrapper DatabaseBasicFilterFactory::allOf (std::vector<DatabaseTableFilterWrapper> filters)
{
    return DatabaseTableFilterWrapper (std::make_shared<OperatorFilter> ("", "AND", std::move (filters), "", false));
}

DatabaseTableFilterWrapper DatabaseBasicFilterFactory::noneOf (std::vector<DatabaseTableFilterWrapper> filters)
{
    return DatabaseTableFilterWrapper (
        std::make_shared<OperatorFilter> ("NOT", "AND", std::move (filters), "FALSE", false));
}

DatabaseTableFilterWrapper DatabaseBasicFilterFactory::unionOf (std::vector<DatabaseTableFilterWrapper> filters)
{
    return DatabaseTableFilterWrapper (
        std::make_shared<OperatorFilter> ("", "UNION ALL", std::move (filters), "FALSE", true));
}

//==============================================================================
juce::String DatabaseTableFilterWithOrder::getOrder() const
{
    const auto order = m_orderProvider();
    return order.isEmpty() ? juce::String() : "ORDER BY " + order;
}

DatabaseTableJoinFilter::DatabaseTableJoinFilter (DatabaseTableFilterWrapper baseFilter,
                                                  const DatabaseTableColumnBase& baseColumn,
                                                  const DatabaseTableColumnBase& joinColumn,
                                                  DatabaseTableFilterWrapper joinFilter,
                                                  DatabaseTableFilterWrapper outerFilter,
                                                  const TableDescriptorBase& joinTable)
    : m_baseFilter (std::move (baseFilter))
    , m_baseColumn (&baseColumn)
    , m_joinColumn (&joinColumn)
    , m_joinFilter (std::move (joinFilter))
    , m_outerFilter (std::move (outerFilter))
    , m_joinTable (&joinTable)
    , m_joinTableName (joinTable.getTableName())
{
}

juce::String DatabaseTableJoinFilter::getQuery (const juce::String& table, const juce::String& columns) const
{
    auto condition = m_outerFilter.getCondition();
    if (condition.isEmpty())
        condition = "TRUE";
    const auto inner = Internal::format (
        "SELECT __base.* FROM ({:}) __base INNER JOIN ({:}) __join ON __base.{:} == __join.{:} WHERE {:} {:}",
        m_baseFilter.getQuery (table, "*"),
        m_joinFilter.getQuery (m_joinTableName, "*"),
        m_baseColumn->getName(),
        m_joinColumn->getName(),
        condition,
        m_outerFilter.getOrder());
    return Internal::format ("SELECT {:} FROM (SELECT DISTINCT * FROM ({:}))", columns, inner);
}

bool DatabaseTableJoinFilter::isValidFor (const TableDescriptorBase& table) const
{
    return m_baseFilter.isValidFor (table) && m_outerFilter.isValidFor (table)
           && m_joinFilter.isValidFor (*m_joinTable);
}

//==============================================================================
DatabaseTableInFilter::DatabaseTableInFilter (const DatabaseTableColumnBase& baseColumn,
                                              const DatabaseTableColumnBase& joinColumn,
                                              DatabaseTableFilterWrapper joinFilter,
                                              const TableDescriptorBase& joinTable)
    : m_baseColumn (&baseColumn)
    , m_joinColumn (&joinColumn)
    , m_joinFilter (std::move (joinFilter))
    , m_joinTable (&joinTable)
{
}

juce::String DatabaseTableInFilter::getCondition() const
{
    auto condition = m_joinFilter.getCondition();
    if (condition.isEmpty())
        condition = "TRUE";
    // A look-up per row in the other table's index: an IN list would first collect and sort the whole other table,
    // on every query. The base column stands unqualified inside and so must not be a column of the other table too.
    const auto& baseName = m_baseColumn->getName();
    const auto& columns = m_joinTable->getColumns();
    const auto clash =
        std::any_of (columns.begin(),
                     columns.end(),
                     [&baseName] (const DatabaseTableColumnBase* c) { return c->getName() == baseName; });
    if (clash)
        return Internal::format ("{:} IN (SELECT {:} FROM {:} WHERE {:})",
                                 baseName,
                                 m_joinColumn->getName(),
                                 m_joinTable->getTableName(),
                                 condition);
    return Internal::format ("EXISTS (SELECT 1 FROM {:} WHERE {:}.{:} == {:} AND ({:}))",
                             m_joinTable->getTableName(),
                             m_joinTable->getTableName(),
                             m_joinColumn->getName(),
                             baseName,
                             condition);
}

bool DatabaseTableInFilter::isValidFor (const TableDescriptorBase& table) const
{
    return table.getColumn (m_baseColumn->getName()) != nullptr && m_joinFilter.isValidFor (*m_joinTable);
}
