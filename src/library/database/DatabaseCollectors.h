#pragma once

#include "library/database/Database.h"
#include "library/database/DatabaseStringConverter.h"

#include <vector>

class DatabaseTableFilter;
template <typename Row>
class DatabaseTableView;

/** Compares the first value of the (last) result row with an expected text. Per call, caller's thread. */
class DatabaseCompareCollector final : public DatabaseResultCollector
{
public:
    explicit DatabaseCompareCollector (const juce::String& expected) noexcept
        : m_expected (expected)
    {
    }

    void reset() override { m_gotRow = false; }
    void addRow (int columnCount, char** values, char**) override
    {
        m_gotRow = true;
        m_equal = readCell (columnCount, values, 0) == m_expected;
    }

    bool gotRow() const noexcept { return m_gotRow; }
    bool isEqual() const noexcept { return m_equal; }

private:
    const juce::String& m_expected;
    bool m_gotRow = false;
    bool m_equal = false;
};

/** A collector that fills a container of the caller's. */
template <typename T>
class DatabaseMultiResultCollector : public DatabaseResultCollector
{
public:
    explicit DatabaseMultiResultCollector (T& target) noexcept
        : m_target (&target)
    {
    }

protected:
    T* m_target;
};

/** Appends the first value of every row, converted by a text converter. */
class DatabaseStringArrayCollector final : public DatabaseMultiResultCollector<juce::StringArray>
{
public:
    DatabaseStringArrayCollector (juce::StringArray& target, const DatabaseStringConverter<juce::String>& converter)
        : DatabaseMultiResultCollector (target)
        , m_converter (&converter)
    {
    }

    void reset() override { m_target->clear(); }
    void addRow (int columnCount, char** values, char**) override
    {
        m_target->add (m_converter->fromString (readCell (columnCount, values, 0)));
    }

private:
    const DatabaseStringConverter<juce::String>* m_converter;
};

/** Abstract base of the collectors of one value. */
template <typename T>
class DatabaseSingleResultCollector : public DatabaseResultCollector
{
};

/** Stores the first value of the (last) result row into the caller's T. */
template <typename T>
class DatabaseSingleValueCollector final : public DatabaseSingleResultCollector<T>
{
public:
    DatabaseSingleValueCollector (T& target, const DatabaseStringConverter<T>& converter) noexcept
        : m_target (&target)
        , m_converter (&converter)
    {
    }

    void reset() override { m_gotRow = false; }
    void addRow (int columnCount, char** values, char**) override
    {
        m_gotRow = true;
        *m_target = m_converter->fromString (DatabaseResultCollector::readCell (columnCount, values, 0));
    }

    bool gotRow() const noexcept { return m_gotRow; }

    /** The number of rows that `filter` selects from the view's table: its query with "COUNT(*)" and ";". Nothing
        when no row arrived; a failure is reported once and returned. (Defined in DatabaseRows.h.) */
    template <typename Row>
    static DatabaseResult<int> count (DatabaseTableView<Row>& view, const DatabaseTableFilter& filter);

private:
    bool m_gotRow = false;
    T* m_target;
    const DatabaseStringConverter<T>* m_converter;
};
