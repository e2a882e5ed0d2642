#pragma once

#include "core/JuceHeaders.h"

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class TableDescriptorBase;
class DatabaseTableColumnBase;

/** An immutable row filter that writes itself as SQL: a condition (empty: no restriction), an order clause
    ("ORDER BY ..." or empty) and a complete SELECT for a table and a column list. Texts are made anew on every call,
    so a filter whose values come from providers follows them. Immutable filters may be shared between threads; a
    filter that reads live objects through providers is used on the thread that owns them. */
class DatabaseTableFilter
{
public:
    DatabaseTableFilter() = default;
    DatabaseTableFilter (const DatabaseTableFilter&) = default;
    DatabaseTableFilter& operator= (const DatabaseTableFilter&) = default;

    /** "SELECT columns FROM table WHERE condition order" (condition "TRUE" when empty; an empty order leaves a
        trailing blank). */
    virtual juce::String getQuery (const juce::String& table, const juce::String& columns) const;
    virtual juce::String getCondition() const = 0;
    virtual juce::String getOrder() const = 0;
    /** Whether the filter applies to the rows of that table. */
    virtual bool isValidFor (const TableDescriptorBase& table) const = 0;
    virtual ~DatabaseTableFilter() = default;

    /** The default query of any filter, from its condition and order. */
    static juce::String makeQuery (const juce::String& table,
                                   const juce::String& columns,
                                   const juce::String& condition,
                                   const juce::String& order);
};

/** The shared handle through which filters are passed and combined. An empty handle behaves as a filter without
    condition. Copies share the filter. */
class DatabaseTableFilterWrapper final : public DatabaseTableFilter
{
public:
    DatabaseTableFilterWrapper() = default;
    /** Takes ownership of a newly created filter. */
    explicit DatabaseTableFilterWrapper (const DatabaseTableFilter* filter)
        : m_filter (filter)
    {
    }
    explicit DatabaseTableFilterWrapper (std::shared_ptr<const DatabaseTableFilter> filter)
        : m_filter (std::move (filter))
    {
    }

    juce::String getQuery (const juce::String& table, const juce::String& columns) const override;
    juce::String getCondition() const override;
    juce::String getOrder() const override;
    bool isValidFor (const TableDescriptorBase& table) const override;

    const DatabaseTableFilter* get() const noexcept { return m_filter.get(); }
    bool isEmpty() const noexcept { return m_filter == nullptr; }

    /** AND of the two (`DatabaseBasicFilterFactory::allOf`). */
    DatabaseTableFilterWrapper operator&& (const DatabaseTableFilterWrapper& other) const;
    /** OR of the two; "FALSE" when neither has a condition. */
    DatabaseTableFilterWrapper operator|| (const DatabaseTableFilterWrapper& other) const;
    /** NOT of this one (`DatabaseBasicFilterFactory::noneOf` over it); "FALSE" when it has no condition. */
    DatabaseTableFilterWrapper operator!() const;

private:
    std::shared_ptr<const DatabaseTableFilter> m_filter;
};

/** A filter over child filters. */
class DatabaseTableCompositeFilter : public DatabaseTableFilter
{
public:
    explicit DatabaseTableCompositeFilter (std::vector<DatabaseTableFilterWrapper> filters)
        : m_filters (std::move (filters))
    {
    }

    juce::String getOrder() const override { return {}; }
    /** False at the first child that is not valid for the table. */
    bool isValidFor (const TableDescriptorBase& table) const override;

protected:
    std::vector<DatabaseTableFilterWrapper> m_filters;
};

/** A filter that selects every row. */
class DatabaseTableNonFilter final : public DatabaseTableFilter
{
public:
    juce::String getCondition() const override { return {}; }
    juce::String getOrder() const override { return {}; }
    bool isValidFor (const TableDescriptorBase&) const override { return true; }
};

/** The basic combinations and the value providers of the filters. */
class DatabaseBasicFilterFactory
{
public:
    /** Combines its children's conditions with AND, OR (prefix empty or "NOT"), or their complete queries with
        "UNION ALL". */
    class OperatorFilter final : public DatabaseTableCompositeFilter
    {
    public:
        OperatorFilter (juce::String prefix,
                        juce::String operatorText,
                        std::vector<DatabaseTableFilterWrapper> filters,
                        juce::String emptyResult,
                        bool combineQueries);

        juce::String getQuery (const juce::String& table, const juce::String& columns) const override;
        juce::String getCondition() const override;

    private:
        juce::String m_prefix;
        juce::String m_operator;
        juce::String m_emptyResult;
        std::function<int()> m_limit;
        bool m_combineQueries;
    };

    /** The one shared filter without condition. */
    static DatabaseTableFilterWrapper noFilter();
    /** AND over the list; empty condition when no child has one. */
    static DatabaseTableFilterWrapper allOf (std::vector<DatabaseTableFilterWrapper> filters);
    /** NOT(a AND b ...); "FALSE" when no child has a condition. */
    static DatabaseTableFilterWrapper noneOf (std::vector<DatabaseTableFilterWrapper> filters);
    /** "SELECT columns FROM (SELECT DISTINCT * FROM (Q1 UNION ALL Q2 ...))" over the children's queries. */
    static DatabaseTableFilterWrapper unionOf (std::vector<DatabaseTableFilterWrapper> filters);

    /** A provider of a value fixed when it is made. */
    template <typename T, typename Arg>
    static std::function<T()> makeProvider (Arg&& argument)
    {
        return [value = T (std::forward<Arg> (argument))] { return value; };
    }

    /** A provider that reads a live object (which must outlive it) when called: a plain value, or a state model's
        current value. */
    template <typename T, typename Object>
    static std::function<T()> ref (const Object& object)
    {
        if constexpr (requires { object.getValue(); })
            return [&object] { return T (object.getValue()); };
        else
            return [&object] { return T (object); };
    }
};

/** A filter with an order clause read from a provider ("ORDER BY text", nothing for an empty text). */
class DatabaseTableFilterWithOrder final : public DatabaseTableFilter
{
public:
    DatabaseTableFilterWithOrder (std::function<juce::String()> orderProvider, DatabaseTableFilterWrapper filter)
        : m_orderProvider (std::move (orderProvider))
        , m_filter (std::move (filter))
    {
    }

    juce::String getCondition() const override { return m_filter.getCondition(); }
    juce::String getOrder() const override;
    bool isValidFor (const TableDescriptorBase& table) const override { return m_filter.isValidFor (table); }

private:
    std::function<juce::String()> m_orderProvider;
    DatabaseTableFilterWrapper m_filter;
};

/** Rows of the queried table that meet rows of a second table on one column each:
    "SELECT columns FROM (SELECT DISTINCT * FROM (SELECT __base.* FROM (base) __base INNER JOIN (joined) __join ON
    __base.a == __join.b WHERE outer-condition outer-order))". Has no condition or order of its own. */
class DatabaseTableJoinFilter final : public DatabaseTableFilter
{
public:
    DatabaseTableJoinFilter (DatabaseTableFilterWrapper baseFilter,
                             const DatabaseTableColumnBase& baseColumn,
                             const DatabaseTableColumnBase& joinColumn,
                             DatabaseTableFilterWrapper joinFilter,
                             DatabaseTableFilterWrapper outerFilter,
                             const TableDescriptorBase& joinTable);

    juce::String getQuery (const juce::String& table, const juce::String& columns) const override;
    juce::String getCondition() const override { return {}; }
    juce::String getOrder() const override { return {}; }
    bool isValidFor (const TableDescriptorBase& table) const override;

private:
    DatabaseTableFilterWrapper m_baseFilter;
    const DatabaseTableColumnBase* m_baseColumn;
    const DatabaseTableColumnBase* m_joinColumn;
    DatabaseTableFilterWrapper m_joinFilter;
    DatabaseTableFilterWrapper m_outerFilter;
    const TableDescriptorBase* m_joinTable;
    juce::String m_joinTableName;
};

/** Rows of the queried table whose column value is among those of a column of a second table's selected rows:
    the condition "EXISTS (SELECT 1 FROM joined WHERE joined.b == a AND (condition))" (written "a IN (SELECT b FROM
    joined WHERE condition)" when the second table has a column named like a). Unlike the join, it keeps the queried
    table's own query plain (no copy of the rows, no DISTINCT), so a condition on top of it reads through the table
    once. */
class DatabaseTableInFilter final : public DatabaseTableFilter
{
public:
    DatabaseTableInFilter (const DatabaseTableColumnBase& baseColumn,
                           const DatabaseTableColumnBase& joinColumn,
                           DatabaseTableFilterWrapper joinFilter,
                           const TableDescriptorBase& joinTable);

    juce::String getCondition() const override;
    juce::String getOrder() const override { return {}; }
    bool isValidFor (const TableDescriptorBase& table) const override;

private:
    const DatabaseTableColumnBase* m_baseColumn;
    const DatabaseTableColumnBase* m_joinColumn;
    DatabaseTableFilterWrapper m_joinFilter;
    const TableDescriptorBase* m_joinTable;
};

/** Chooses, on every call, one of several filters by a live key; a key without a case uses the default (the
    no-filter unless an entry without key replaces it). The first entry for a key wins. */
template <typename T>
class DatabaseTableSelectionFilter final : public DatabaseTableFilter
{
public:
    struct Entry
    {
        std::optional<T> key;
        DatabaseTableFilterWrapper filter;
    };

    DatabaseTableSelectionFilter (std::function<T()> selector, std::vector<Entry> entries)
        : m_selector (std::move (selector))
        , m_default (DatabaseBasicFilterFactory::noFilter())
    {
        for (auto& entry : entries)
        {
            if (entry.key.has_value())
                m_cases.emplace (*entry.key, entry.filter);
            else
                m_default = entry.filter;
        }
    }

    juce::String getQuery (const juce::String& table, const juce::String& columns) const override
    {
        return choose().getQuery (table, columns);
    }
    juce::String getCondition() const override { return choose().getCondition(); }
    juce::String getOrder() const override { return choose().getOrder(); }
    bool isValidFor (const TableDescriptorBase& table) const override
    {
        for (const auto& [key, filter] : m_cases)
            if (! filter.isValidFor (table))
                return false;
        return m_default.isValidFor (table);
    }

private:
    const DatabaseTableFilterWrapper& choose() const
    {
        const auto found = m_cases.find (m_selector());
        return found != m_cases.end() ? found->second : m_default;
    }

    std::function<T()> m_selector;
    std::unordered_map<T, DatabaseTableFilterWrapper> m_cases;
    DatabaseTableFilterWrapper m_default;
};
