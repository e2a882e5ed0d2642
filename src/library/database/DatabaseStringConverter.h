#pragma once

#include "library/database/DatabaseResult.h"

/** Turns texts into SQL literals and back. Stateless; any thread. */
class DatabaseSqlStringConverter
{
public:
    virtual juce::String toSqlLiteral (const juce::String& text) const = 0;
    virtual juce::String fromSqlLiteral (const juce::String& literal) const = 0;
    virtual ~DatabaseSqlStringConverter() = default;
};

/** Converts member values of type T to text and SQL literals, and SQLite's result texts back into values. */
template <typename T>
class DatabaseStringConverter : public DatabaseSqlStringConverter
{
public:
    virtual juce::String toString (const T& value) const = 0;
    /** The SQL literal of a value: the text of `toString` made a literal. */
    juce::String toSql (const T& value) const { return this->toSqlLiteral (toString (value)); }
    virtual T fromString (const juce::String& text) const = 0;
    virtual bool canConvert (const juce::String& text) const = 0;
    virtual juce::String getTypeName() const = 0;

    /** A result cell as a value: nothing and errors pass unchanged; a text that cannot be converted gives the error
        -1 "String could not be interpreted as <type>: \"<text>\"". */
    DatabaseResult<T> convert (const DatabaseResult<juce::String>& cell) const
    {
        if (cell.isNothing())
            return {};
        if (cell.isError())
            return cell.getError();
        if (! canConvert (cell.getValue()))
            return DatabaseError{ -1,
                                  "String could not be interpreted as " + getTypeName() + ": \"" + cell.getValue()
                                      + "\"" };
        return fromString (cell.getValue());
    }
};

/** The converters every column uses: texts become quoted literals with inner single quotes doubled; integers are
    written in decimal and read like C's atoi (empty and non-numeric texts read 0); flags are written 1 and 0 and read
    false exactly for the text "0". One shared constant object per type (`instance()`). */
template <typename T>
class DefaultDatabaseStringConverter;

template <>
class DefaultDatabaseStringConverter<juce::String> final : public DatabaseStringConverter<juce::String>
{
public:
    static const DefaultDatabaseStringConverter& instance();

    juce::String toSqlLiteral (const juce::String& text) const override;
    juce::String fromSqlLiteral (const juce::String& literal) const override;
    juce::String toString (const juce::String& value) const override { return value; }
    juce::String fromString (const juce::String& text) const override { return text; }
    bool canConvert (const juce::String&) const override { return true; }
    juce::String getTypeName() const override { return "String"; }
};

template <>
class DefaultDatabaseStringConverter<int> final : public DatabaseStringConverter<int>
{
public:
    static const DefaultDatabaseStringConverter& instance();

    juce::String toSqlLiteral (const juce::String& text) const override { return text; }
    juce::String fromSqlLiteral (const juce::String& literal) const override { return literal; }
    juce::String toString (const int& value) const override { return juce::String (value); }
    int fromString (const juce::String& text) const override;
    bool canConvert (const juce::String&) const override { return true; }
    juce::String getTypeName() const override { return "int"; }
};

template <>
class DefaultDatabaseStringConverter<bool> final : public DatabaseStringConverter<bool>
{
public:
    static const DefaultDatabaseStringConverter& instance();

    juce::String toSqlLiteral (const juce::String& text) const override { return text; }
    juce::String fromSqlLiteral (const juce::String& literal) const override { return literal; }
    juce::String toString (const bool& value) const override { return value ? "1" : "0"; }
    bool fromString (const juce::String& text) const override { return text != "0"; }
    bool canConvert (const juce::String&) const override { return true; }
    juce::String getTypeName() const override { return "bool"; }
};
