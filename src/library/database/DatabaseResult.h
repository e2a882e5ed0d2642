#pragma once

#include "core/JuceHeaders.h"

#include <exception>
#include <optional>
#include <variant>

/** The outcome of one statement: SQLite's result code (0 is success) and its message (empty on success).
    `reported` is set when the failure was already reported through the database's error callback (a failed open),
    so that callers report it no second time. A plain value; any thread. */
struct DatabaseStatus
{
    int code = 0;
    juce::String message;
    bool reported = false;

    bool succeeded() const noexcept { return code == 0; }
    /** Whether the statement gave up because another connection or thread held the database (busy or locked). */
    bool isBusy() const noexcept { return code == 5 || code == 6; }
};

/** The failure alternative of a database result: SQLite's result code and message. */
struct DatabaseError
{
    int code = 0;
    juce::String message;

    /** Whether the operation gave up because the database was busy or locked: worth trying again later. */
    bool isBusy() const noexcept { return code == 5 || code == 6; }

    bool operator== (const DatabaseError&) const = default;
};

/** The outcome of a library database operation: a value, nothing (the operation produced no value, or a query found
    no row), or an error. A plain value; any thread. */
template <typename T>
class DatabaseResult
{
public:
    /** Nothing. */
    DatabaseResult() noexcept
        : m_content (std::in_place_index<1>)
    {
    }
    DatabaseResult (T value)
        : m_content (std::in_place_index<0>, std::move (value))
    {
    }
    DatabaseResult (DatabaseError error)
        : m_content (std::in_place_index<2>, std::move (error))
    {
    }

    /** 0 a value, 1 nothing, 2 an error. */
    size_t index() const noexcept { return m_content.index(); }
    bool hasValue() const noexcept { return m_content.index() == 0; }
    bool isNothing() const noexcept { return m_content.index() == 1; }
    bool isError() const noexcept { return m_content.index() == 2; }

    const T& getValue() const { return std::get<0> (m_content); }
    T& getValue() { return std::get<0> (m_content); }
    const DatabaseError& getError() const { return std::get<2> (m_content); }

private:
    std::variant<T, std::monostate, DatabaseError> m_content;
};

/** The outcome of an operation without a value: nothing (success) or an error. */
template <>
class DatabaseResult<void>
{
public:
    DatabaseResult() noexcept = default;
    DatabaseResult (DatabaseError error)
        : m_error (std::move (error))
    {
    }

    size_t index() const noexcept { return m_error.has_value() ? 2 : 1; }
    bool isNothing() const noexcept { return ! m_error.has_value(); }
    bool isError() const noexcept { return m_error.has_value(); }
    const DatabaseError& getError() const { return *m_error; }

private:
    std::optional<DatabaseError> m_error;
};

/** Thrown by a statement that fails inside a transaction (through a view whose throw-in-transaction flag is set);
    only `DatabaseMetaView::transaction` catches it. The work of a transaction may throw the codes
    `DatabaseException::rollbackAndStop` (-100: roll back, return nothing) and `DatabaseException::rollbackAndRetry`
    (-101: roll back, run the work again). */
class DatabaseException : public std::exception
{
public:
    static constexpr int rollbackAndStop = -100;
    static constexpr int rollbackAndRetry = -101;

    DatabaseException (int code, juce::String message)
        : m_code (code)
        , m_message (std::move (message))
    {
    }

    int getCode() const noexcept { return m_code; }
    const juce::String& getMessage() const noexcept { return m_message; }

private:
    int m_code;
    juce::String m_message;
};
