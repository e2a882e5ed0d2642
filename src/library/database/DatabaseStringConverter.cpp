#include "library/database/DatabaseStringConverter.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

const DefaultDatabaseStringConverter<juce::String>& DefaultDatabaseStringConverter<juce::String>::instance()
{
    static const DefaultDatabaseStringConverter converter;
    return converter;
}

juce::String DefaultDatabaseStringConverter<juce::String>::toSqlLiteral (const juce::String& text) const
{
    return "'" + text.replace ("'", "''") + "'";
}

juce::String DefaultDatabaseStringConverter<juce::String>::fromSqlLiteral (const juce::String& literal) const
{
    return literal.substring (1, literal.length() - 1).replace ("''", "'");
}

const DefaultDatabaseStringConverter<int>& DefaultDatabaseStringConverter<int>::instance()
{
    static const DefaultDatabaseStringConverter converter;
    return converter;
}

int DefaultDatabaseStringConverter<int>::fromString (const juce::String& text) const
{
    if (text.isEmpty())
        return 0;
    // atoi's reading (leading blanks, a sign, then digits), without its undefined result for numbers out of range.
    const long value = std::strtol (text.toRawUTF8(), nullptr, 10);
    return static_cast<int> (juce::jlimit<long> (INT_MIN, INT_MAX, value));
}

const DefaultDatabaseStringConverter<bool>& DefaultDatabaseStringConverter<bool>::instance()
{
    static const DefaultDatabaseStringConverter converter;
    return converter;
}
