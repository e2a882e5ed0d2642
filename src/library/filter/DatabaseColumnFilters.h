#pragma once

#include "library/database/LibraryTables.h"
#include "library/filter/DatabaseTableFilter.h"

/** The comparison words of the column filters, written into the SQL as they stand. Any thread. */
class DatabaseTableColumnFilterRelation
{
public:
    static const juce::String& like();
    static const juce::String& notLike();
    static const juce::String& equal();
    static const juce::String& notEqual();
    static const juce::String& less();
    static const juce::String& greater();
    static const juce::String& lessOrEqual();
    static const juce::String& greaterOrEqual();
};

/** Compares one column of `Row` with a value read from a provider when the text is made: "column op literal", the
    literal made by the column's converter (texts quoted with inner quotes doubled, flags 1/0, integers decimal).
    With a list provider: "column IN (a, b)" for equality, "(column op a OR column op b)" otherwise, "FALSE" for an
    empty list. */
template <typename Row, typename T>
class DatabaseTableColumnFilter final : public DatabaseTableFilter
{
public:
    DatabaseTableColumnFilter (T Row::*member, juce::String operatorText, std::function<T()> valueProvider)
        : m_column (&TableDescriptor<Row, juce::String>::instance().getColumnFor (member))
        , m_operator (std::move (operatorText))
        , m_valueProvider (std::move (valueProvider))
    {
    }

    DatabaseTableColumnFilter (T Row::*member,
                               juce::String operatorText,
                               std::function<std::vector<T>()> valuesProvider)
        : m_column (&TableDescriptor<Row, juce::String>::instance().getColumnFor (member))
        , m_operator (std::move (operatorText))
        , m_valuesProvider (std::move (valuesProvider))
    {
    }

    /** Equality with the key column of the table (a text key). */
    explicit DatabaseTableColumnFilter (const juce::String& key) requires std::is_same_v<T, juce::String>
        : m_column (static_cast<const DatabaseTableColumn<Row, juce::String>*> (
              TableDescriptor<Row, juce::String>::instance().getKeyColumn())),
          m_operator (DatabaseTableColumnFilterRelation::equal()),
          m_valueProvider ([key] { return key; })
    {
    }

    juce::String getCondition() const override
    {
        if (! m_valuesProvider)
            return single (m_valueProvider());

        const auto values = m_valuesProvider();
        if (values.empty())
            return "FALSE";
        juce::StringArray parts;
        if (m_operator == DatabaseTableColumnFilterRelation::equal())
        {
            for (const auto& value : values)
                parts.add (m_column->getTypedConverter().toSql (value));
            return m_column->getName() + " IN (" + parts.joinIntoString (", ") + ")";
        }
        for (const auto& value : values)
            parts.add (single (value));
        return "(" + parts.joinIntoString (" OR ") + ")";
    }

    juce::String getOrder() const override { return {}; }
    bool isValidFor (const TableDescriptorBase& table) const override
    {
        return &table == &TableDescriptor<Row, juce::String>::instance();
    }

    /** "state == 1" or "state == 0" on the queue. */
    static DatabaseTableFilterWrapper
    byFlag (bool flag) requires std::is_same_v<Row, LibraryCommand> && std::is_same_v<T, bool>
    {
        return DatabaseTableFilterWrapper (
            std::make_shared<DatabaseTableColumnFilter> (&LibraryCommand::state,
                                                         DatabaseTableColumnFilterRelation::equal(),
                                                         DatabaseBasicFilterFactory::makeProvider<bool> (flag)));
    }

    /** "kind == 'v'" or "path == 'v'" on the downloadable files. */
    static DatabaseTableFilterWrapper
    byText (juce::String DownloadableFile::*member,
            const juce::String& text) requires std::is_same_v<Row, DownloadableFile> && std::is_same_v<T, juce::String>
    {
        return DatabaseTableFilterWrapper (std::make_shared<DatabaseTableColumnFilter> (
            member,
            DatabaseTableColumnFilterRelation::equal(),
            DatabaseBasicFilterFactory::makeProvider<juce::String> (text)));
    }

private:
    juce::String single (const T& value) const
    {
        return m_column->getName() + " " + m_operator + " " + m_column->getTypedConverter().toSql (value);
    }

    const DatabaseTableColumn<Row, T>* m_column;
    juce::String m_operator;
    std::function<T()> m_valueProvider;
    std::function<std::vector<T>()> m_valuesProvider;
};

/** Compares a text column with a pattern text: "(column op 'text')", the text quoted but otherwise unchanged, so
    "%" and "_" in it act as LIKE wildcards. With an escape character the condition ends in "ESCAPE 'c'", so that
    the pattern can hold them literally (escaped). */
template <typename Row>
class DatabaseTableColumnStringFilter final : public DatabaseTableFilter
{
public:
    DatabaseTableColumnStringFilter (juce::String Row::*member,
                                     juce::String operatorText,
                                     std::function<juce::String()> valueProvider,
                                     juce::String escapeCharacter = {})
        : m_column (&TableDescriptor<Row, juce::String>::instance().getColumnFor (member))
        , m_operator (std::move (operatorText))
        , m_valueProvider (std::move (valueProvider))
        , m_escape (std::move (escapeCharacter))
    {
    }

    juce::String getCondition() const override
    {
        const auto escape = m_escape.isEmpty() ? juce::String() : " ESCAPE " + m_column->getConverter().toSqlLiteral (m_escape);
        return "(" + m_column->getName() + " " + m_operator + " "
               + m_column->getConverter().toSqlLiteral (m_valueProvider()) + escape + ")";
    }
    juce::String getOrder() const override { return {}; }
    bool isValidFor (const TableDescriptorBase& table) const override
    {
        return &table == &TableDescriptor<Row, juce::String>::instance();
    }

private:
    const DatabaseTableColumn<Row, juce::String>* m_column;
    juce::String m_operator;
    std::function<juce::String()> m_valueProvider;
    juce::String m_escape;
};

/** Whether a text column holding a separated list (such as "drive,filter") holds one whole item:
    "( 's' || column || 's' LIKE'%sXs%')". */
template <typename Row>
class DatabaseTableColumnSeparatorListFilter final : public DatabaseTableFilter
{
public:
    DatabaseTableColumnSeparatorListFilter (juce::String Row::*member,
                                            std::function<juce::String()> separatorProvider,
                                            std::function<juce::String()> valueProvider)
        : m_column (&TableDescriptor<Row, juce::String>::instance().getColumnFor (member))
        , m_separatorProvider (std::move (separatorProvider))
        , m_valueProvider (std::move (valueProvider))
    {
    }

    juce::String getCondition() const override
    {
        const auto value = m_valueProvider();
        const auto separator = m_separatorProvider();
        return "( '" + separator + "' || " + m_column->getName() + " || '" + separator + "' "
               + DatabaseTableColumnFilterRelation::like()
               + m_column->getConverter().toSqlLiteral ("%" + separator + value + separator + "%") + ")";
    }
    juce::String getOrder() const override { return {}; }
    bool isValidFor (const TableDescriptorBase& table) const override
    {
        return &table == &TableDescriptor<Row, juce::String>::instance();
    }

private:
    const DatabaseTableColumn<Row, juce::String>* m_column;
    std::function<juce::String()> m_separatorProvider;
    std::function<juce::String()> m_valueProvider;
};

/** Builds the column filters of one row type. */
template <typename Row>
class DatabaseTableFilterFactory : public DatabaseBasicFilterFactory, public DatabaseTableColumnFilterRelation
{
public:
    /** "(column LIKE '%v%' ESCAPE '\\')": a case-insensitive (ASCII) substring search in which "%", "_" and the
        backslash of the text match themselves. */
    static DatabaseTableFilterWrapper containsIgnoreCase (juce::String Row::*member, std::function<juce::String()> text)
    {
        return DatabaseTableFilterWrapper (std::make_shared<DatabaseTableColumnStringFilter<Row>> (
            member,
            like(),
            [text = std::move (text)]
            {
                const auto literal = text().replace ("\\", "\\\\").replace ("%", "\\%").replace ("_", "\\_");
                return "%" + literal + "%";
            },
            "\\"));
    }

    static DatabaseTableFilterWrapper containsIgnoreCase (juce::String Row::*member, const juce::String& text)
    {
        return containsIgnoreCase (member, makeProvider<juce::String> (text));
    }
};

/** The preset whose hash is `hash` on the view's table, or an empty preset (empty hash) when there is none or the
    query failed (the failure is reported by the query). */
template <typename Row>
class DatabaseTableView;
Preset findPresetByHash (DatabaseTableView<Preset>& presets, const juce::String& hash);

/** The presets whose custom column holds `key` as one whole comma-separated item. */
DatabaseTableFilterWrapper customColumnContains (const juce::String& key);
