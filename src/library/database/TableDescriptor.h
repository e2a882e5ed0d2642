#pragma once

#include "library/database/DatabaseCollectors.h"

#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

/** One column of a library table: its SQL name and type text, its role, its position and its converter. Columns are
    owned by their table's descriptor and never change after it is built. Any thread. */
class DatabaseTableColumnBase
{
public:
    enum Kind : int
    {
        PLAIN = 0,
        KEY = 1,
        SUB_KEY = 2
    };

    DatabaseTableColumnBase (
        juce::String name, juce::String type, Kind kind, int index, const DatabaseSqlStringConverter& converter)
        : m_name (std::move (name))
        , m_type (std::move (type))
        , m_kind (kind)
        , m_index (index)
        , m_converter (&converter)
    {
    }
    virtual ~DatabaseTableColumnBase() = default;

    const juce::String& getName() const noexcept { return m_name; }
    const juce::String& getType() const noexcept { return m_type; }
    Kind getKind() const noexcept { return m_kind; }
    int getIndex() const noexcept { return m_index; }
    const DatabaseSqlStringConverter& getConverter() const noexcept { return *m_converter; }
    /** Whether the sync's table import doubles the single quotes of this column's incoming values. */
    bool escapesOnImport() const noexcept { return m_escapeOnImport; }
    void setEscapeOnImport (bool escape) noexcept { m_escapeOnImport = escape; }

    juce::String m_name;
    juce::String m_type;
    Kind m_kind;
    int m_index;
    const DatabaseSqlStringConverter* m_converter;
    bool m_escapeOnImport = false;
};

/** A column as the row code of one row record sees it. */
template <typename Row>
class DatabaseTableColumnRowBase : public DatabaseTableColumnBase
{
public:
    using DatabaseTableColumnBase::DatabaseTableColumnBase;

    /** Whether both rows hold equal values in the column's member. */
    virtual bool equals (const Row& a, const Row& b) const = 0;
    /** Stores the converted text into the row's member. */
    virtual DatabaseResult<void> setFromString (const juce::String& text, Row& row) const = 0;
    /** Runs a query through `run` with a single-value collector aimed at the row's member: the error, nothing when no
        row came back, otherwise a value (reported as nothing-free success). */
    virtual DatabaseResult<bool> readInto (const std::function<DatabaseStatus (DatabaseResultCollector&)>& run,
                                           Row& row) const = 0;
    virtual juce::String toString (const Row& row) const = 0;
    /** The member as an SQL literal: the text that goes into VALUES lists, SET clauses and WHERE comparisons. */
    virtual juce::String toSql (const Row& row) const = 0;

    /** A result cell into the row: a text is stored, nothing and errors pass on and leave the row untouched. */
    DatabaseResult<void> setFromCell (const DatabaseResult<juce::String>& cell, Row& row) const
    {
        if (cell.isError())
            return cell.getError();
        if (cell.isNothing())
            return {};
        return setFromString (cell.getValue(), row);
    }
};

/** A column bound to the member `m_member` of type T (juce::String, int or bool) of the row record. */
template <typename Row, typename T>
class DatabaseTableColumn final : public DatabaseTableColumnRowBase<Row>
{
public:
    DatabaseTableColumn (juce::String name,
                         juce::String type,
                         DatabaseTableColumnBase::Kind kind,
                         int index,
                         T Row::*member,
                         T defaultValue)
        : DatabaseTableColumnRowBase<Row> (
            std::move (name), std::move (type), kind, index, DefaultDatabaseStringConverter<T>::instance())
        , m_member (member)
        , m_typedConverter (&DefaultDatabaseStringConverter<T>::instance())
        , m_defaultValue (std::move (defaultValue))
    {
    }

    bool equals (const Row& a, const Row& b) const override { return a.*m_member == b.*m_member; }

    DatabaseResult<void> setFromString (const juce::String& text, Row& row) const override
    {
        row.*m_member = m_typedConverter->fromString (text);
        return {};
    }

    DatabaseResult<bool> readInto (const std::function<DatabaseStatus (DatabaseResultCollector&)>& run,
                                   Row& row) const override
    {
        DatabaseSingleValueCollector<T> collector (row.*m_member, *m_typedConverter);
        const auto status = run (collector);
        if (! status.succeeded())
            return DatabaseError{ status.code, status.message };
        if (collector.gotRow())
            return true;
        return {};
    }

    juce::String toString (const Row& row) const override { return m_typedConverter->toString (row.*m_member); }
    juce::String toSql (const Row& row) const override { return m_typedConverter->toSql (row.*m_member); }

    T Row::*getMember() const noexcept { return m_member; }
    const DatabaseStringConverter<T>& getTypedConverter() const noexcept { return *m_typedConverter; }
    const T& getDefaultValue() const noexcept { return m_defaultValue; }

    T Row::*m_member;
    const DatabaseStringConverter<T>* m_typedConverter;
    T m_defaultValue;
};

/** The schema of one library table: its name and its columns in declaration order. Built once, on first use, by
    the table's `instance()`; read-only afterwards, any thread. */
class TableDescriptorBase
{
public:
    virtual ~TableDescriptorBase() = default;

    virtual const std::vector<const DatabaseTableColumnBase*>& getColumns() const = 0;
    virtual const DatabaseTableColumnBase* getSubKeyColumn() const = 0;
    /** The column of that name; throws std::out_of_range ("map::at:  key not found") for any other name. */
    virtual const DatabaseTableColumnBase* getColumn (const juce::String& name) const = 0;

    const DatabaseTableColumnBase* getKeyColumn() const noexcept { return m_keyColumn; }
    const juce::String& getTableName() const noexcept { return m_tableName; }

protected:
    explicit TableDescriptorBase (juce::String tableName)
        : m_tableName (std::move (tableName))
    {
    }

    const DatabaseTableColumnBase* m_keyColumn = nullptr;
    juce::String m_tableName;
};

/** The descriptor of the table of row record `Row` whose key column holds values of type `Key`. Each table defines
    `instance()` (its builder) next to its row record. */
template <typename Row, typename Key>
class TableDescriptor final : public TableDescriptorBase
{
public:
    /** The table's one descriptor, built on first use (thread-safe). */
    static const TableDescriptor& instance();

    explicit TableDescriptor (juce::String tableName)
        : TableDescriptorBase (std::move (tableName))
    {
        m_memberIndex.max_load_factor (1.0f);
    }

    ~TableDescriptor() override
    {
        while (! m_ownedColumns.empty())
            m_ownedColumns.pop_back();
    }

    const std::vector<const DatabaseTableColumnBase*>& getColumns() const override { return m_columns; }
    const std::vector<const DatabaseTableColumnRowBase<Row>*>& getRowColumns() const { return m_rowColumns; }
    const DatabaseTableColumnBase* getSubKeyColumn() const override { return m_subKeyColumn; }

    const DatabaseTableColumnBase* getColumn (const juce::String& name) const override
    {
        const auto found = m_nameIndex.find (name);
        if (found == m_nameIndex.end())
            throw std::out_of_range ("map::at:  key not found");
        return found->second;
    }

    /** The column of a member; the member must belong to one of the table's columns. */
    template <typename T>
    const DatabaseTableColumn<Row, T>& getColumnFor (T Row::*member) const
    {
        const auto found = m_memberIndex.find (memberOffset (member));
        jassert (found != m_memberIndex.end());
        return *static_cast<const DatabaseTableColumn<Row, T>*> (found->second);
    }

    /** Adds the next column; used only by the table's builder while the descriptor is built. */
    template <typename T>
    DatabaseTableColumn<Row, T>&
    addColumn (DatabaseTableColumnBase::Kind kind, T Row::*member, const juce::String& name, const juce::String& type)
    {
        auto column = std::make_unique<DatabaseTableColumn<Row, T>> (name,
                                                                     type,
                                                                     kind,
                                                                     m_nextIndex++,
                                                                     member,
                                                                     defaultRow().*member);
        auto* added = column.get();
        m_ownedColumns.push_back (std::move (column));
        if (kind == DatabaseTableColumnBase::KEY)
            m_keyColumn = added;
        else if (kind == DatabaseTableColumnBase::SUB_KEY)
            m_subKeyColumn = added;
        m_rowColumns.push_back (added);
        m_columns.push_back (added);
        m_nameIndex.emplace (name, added);
        m_memberIndex.emplace (memberOffset (member), added);
        return *added;
    }

private:
    static const Row& defaultRow()
    {
        static const Row row{};
        return row;
    }

    template <typename T>
    static std::ptrdiff_t memberOffset (T Row::*member)
    {
        const auto& row = defaultRow();
        return reinterpret_cast<const char*> (&(row.*member)) - reinterpret_cast<const char*> (&row);
    }

    int m_nextIndex = 0;
    std::vector<std::unique_ptr<DatabaseTableColumnRowBase<Row>>> m_ownedColumns;
    std::vector<const DatabaseTableColumnRowBase<Row>*> m_rowColumns;
    std::vector<const DatabaseTableColumnBase*> m_columns;
    const DatabaseTableColumnBase* m_subKeyColumn = nullptr;
    std::map<juce::String, const DatabaseTableColumnRowBase<Row>*> m_nameIndex;
    std::unordered_map<std::ptrdiff_t, const DatabaseTableColumnRowBase<Row>*> m_memberIndex;
};
