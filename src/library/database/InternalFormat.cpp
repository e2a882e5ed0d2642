#include "library/database/InternalFormat.h"

#include <sstream>

namespace Internal
{
namespace InternalFormatDetail
{
bool isDigit (char c) noexcept
{
    return c >= '0' && c <= '9';
}

/** Reads decimal digits at `p`; returns the position after them. */
const char* readNumber (const char* p, std::int64_t& number) noexcept
{
    number = 0;
    while (isDigit (*p))
    {
        if (number < (std::int64_t (1) << 40))
            number = number * 10 + (*p - '0');
        ++p;
    }
    return p;
}

/** Parses the placeholder whose "{" is at `open`. Returns the position after its "}", or null when the
    attempt fails. */
const char* parsePlaceholder (const char* open, FormatSpec& spec) noexcept
{
    const char* p = open + 1;
    if (isDigit (*p))
    {
        std::int64_t index = 0;
        p = readNumber (p, index);
        spec.index = static_cast<int> (std::min<std::int64_t> (index, 0x7fffffff));
        spec.hasIndex = true;
        if (*p == '}')
            return p + 1;
        if (*p != ':')
            return nullptr;
    }
    else if (*p == '}')
    {
        return p + 1;
    }
    else if (*p != ':')
    {
        return nullptr;
    }

    // The format part, after ':'.
    ++p;
    spec.hasFormat = true;
    if (*p == 'x')
    {
        spec.flags |= std::ios_base::hex;
        ++p;
    }
    else if (*p == 'o')
    {
        spec.flags |= std::ios_base::oct;
        ++p;
    }
    else if (*p == 'd')
    {
        ++p;
    }

    if (*p == '<')
    {
        spec.flags |= std::ios_base::left;
        ++p;
    }
    else if (*p == '>')
    {
        spec.flags |= std::ios_base::right;
        ++p;
    }

    if (*p != 0 && p[1] == '_')
    {
        spec.fill = *p;
        p += 2;
    }

    if (isDigit (*p))
        p = readNumber (p, spec.width);

    if (*p == '.')
    {
        std::int64_t precision = 0;
        p = readNumber (p + 1, precision);
        spec.precision = static_cast<int> (precision);
    }

    if (*p == 'f')
    {
        ++p;
    }
    else if (*p == 'e')
    {
        spec.flags |= std::ios_base::scientific;
        ++p;
    }

    return *p == '}' ? p + 1 : nullptr;
}

/** Applies a placeholder's format part to the stream for one write and restores the stream's settings afterwards. */
template <typename Write>
void withSpec (std::ostream& stream, const FormatSpec& spec, Write&& write)
{
    const auto flags = stream.flags();
    const auto width = stream.width();
    const auto precision = stream.precision();
    const auto fill = stream.fill();

    auto newFlags = flags | spec.flags;
    if ((spec.flags & std::ios_base::basefield) != 0)
        newFlags = (newFlags & ~std::ios_base::basefield) | (spec.flags & std::ios_base::basefield);
    stream.flags (newFlags);
    stream.precision (spec.precision);
    stream.width (static_cast<std::streamsize> (spec.width));
    stream.fill (spec.fill);

    write();

    stream.flags (flags);
    stream.width (width);
    stream.precision (precision);
    stream.fill (fill);
}
} // namespace InternalFormatDetail

void Argument<juce::String>::write (std::ostream& stream) const
{
    const auto utf8 = m_value->toUTF8();
    stream.write (utf8.getAddress(), static_cast<std::streamsize> (utf8.sizeInBytes() - 1));
}

void Argument<juce::String>::writeWithSpec (std::ostream& stream, const FormatSpec& spec) const
{
    InternalFormatDetail::withSpec (stream,
                                    spec,
                                    [this, &stream]
                                    {
                                        const auto utf8 = m_value->toUTF8();
                                        stream << std::string_view (utf8.getAddress(), utf8.sizeInBytes() - 1);
                                    });
}

void Argument<int>::write (std::ostream& stream) const
{
    stream << *m_value;
}

void Argument<int>::writeWithSpec (std::ostream& stream, const FormatSpec& spec) const
{
    InternalFormatDetail::withSpec (stream, spec, [this, &stream] { stream << *m_value; });
}

void formatArguments (std::ostream& stream, const char* pattern, const ArgumentBase* const* arguments, int count)
{
    using namespace InternalFormatDetail;
    int counter = 0;
    const char* p = pattern;
    const char* runStart = p;

    const auto flushRun = [&stream, &runStart] (const char* end)
    {
        if (end > runStart)
            stream.write (runStart, static_cast<std::streamsize> (end - runStart));
    };

    while (*p != 0)
    {
        if ((p[0] == '{' && p[1] == '{') || (p[0] == '}' && p[1] == '}'))
        {
            flushRun (p + 1);
            p += 2;
            runStart = p;
            continue;
        }
        if (*p != '{')
        {
            ++p;
            continue;
        }

        FormatSpec spec;
        const char* end = parsePlaceholder (p, spec);
        if (end == nullptr)
        {
            ++p; // the "{" alone is copied; scanning resumes after it
            continue;
        }

        flushRun (p);
        if (! spec.hasIndex)
            spec.index = counter++;

        if (spec.index >= count)
            stream.write (p, static_cast<std::streamsize> (end - p));
        else if (spec.hasFormat)
            arguments[spec.index]->writeWithSpec (stream, spec);
        else
            arguments[spec.index]->write (stream);

        p = end;
        runStart = p;
    }
    flushRun (p);
}

juce::String formatToString (const char* pattern, const ArgumentBase* const* arguments, int count)
{
    std::ostringstream stream;
    formatArguments (stream, pattern, arguments, count);
    const auto bytes = stream.str();
    return juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size()));
}
} // namespace Internal
