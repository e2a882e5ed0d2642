#pragma once

#include "core/JuceHeaders.h"

#include <ostream>

/** The "{:}" text formatter that builds the library's SQL texts and a few message texts.

    A plain substitution engine: it never quotes, escapes or validates what it inserts, so callers that put values
    into SQL quote them first with the column value converters. Placeholders: "{}" or "{:}" (next argument), "{N}"
    (argument N), each optionally with a format part ":[x|o|d][<|>][F_][width][.precision][f|e]"; "{{" and "}}" write
    single braces. A malformed placeholder is copied as text and an index out of range copies the placeholder.
    Arguments are `juce::String` or `int`. Any thread. */
namespace Internal
{
/** The parsed form of one placeholder. */
struct FormatSpec
{
    int index = 0;
    int precision = 6;
    std::int64_t width = 0;
    char fill = ' ';
    std::ios_base::fmtflags flags{};
    bool hasIndex = false;
    bool hasFormat = false;
};

/** One argument of a formatting call; points to a value that lives for the duration of the call. */
class ArgumentBase
{
public:
    virtual ~ArgumentBase() = default;
    /** Appends the argument's text with the stream's current settings. */
    virtual void write (std::ostream& stream) const = 0;
    /** Appends the argument's text under its placeholder's base, width, fill and alignment. */
    virtual void writeWithSpec (std::ostream& stream, const FormatSpec& spec) const = 0;
};

template <typename T>
class Argument;

template <>
class Argument<juce::String> final : public ArgumentBase
{
public:
    explicit Argument (const juce::String& value) noexcept
        : m_value (&value)
    {
    }
    void write (std::ostream& stream) const override;
    void writeWithSpec (std::ostream& stream, const FormatSpec& spec) const override;

private:
    const juce::String* m_value;
};

template <>
class Argument<int> final : public ArgumentBase
{
public:
    explicit Argument (const int& value) noexcept
        : m_value (&value)
    {
    }
    void write (std::ostream& stream) const override;
    void writeWithSpec (std::ostream& stream, const FormatSpec& spec) const override;

private:
    const int* m_value;
};

/** The engine behind both forms of `format`. */
void formatArguments (std::ostream& stream, const char* pattern, const ArgumentBase* const* arguments, int count);

/** The formatted pattern as a new text (UTF-8 in, UTF-8 out). */
juce::String formatToString (const char* pattern, const ArgumentBase* const* arguments, int count);

namespace FormatDetail
{
template <typename... Holders>
void appendWith (std::ostream& stream, const char* pattern, const Holders&... holders)
{
    const ArgumentBase* pointers[] = { &holders..., nullptr };
    formatArguments (stream, pattern, pointers, static_cast<int> (sizeof...(Holders)));
}

template <typename... Holders>
juce::String textWith (const char* pattern, const Holders&... holders)
{
    const ArgumentBase* pointers[] = { &holders..., nullptr };
    return formatToString (pattern, pointers, static_cast<int> (sizeof...(Holders)));
}
} // namespace FormatDetail

/** Appends the formatted pattern to `stream`. */
template <typename... Args>
void format (std::ostream& stream, const char* pattern, Args... args)
{
    static_assert (((std::is_same_v<Args, juce::String> || std::is_same_v<Args, int>) &&...),
                   "format takes juce::String and int arguments");
    FormatDetail::appendWith (stream, pattern, Argument<Args> (args)...);
}

template <typename... Args>
juce::String format (const char* pattern, Args... args)
{
    static_assert (((std::is_same_v<Args, juce::String> || std::is_same_v<Args, int>) &&...),
                   "format takes juce::String and int arguments");
    return FormatDetail::textWith (pattern, Argument<Args> (args)...);
}
} // namespace Internal
