#include "core/BoundedInput.h"

#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <sys/stat.h>

namespace BoundedInput
{
bool isRegularFile (const juce::File& file)
{
    struct stat info;
    return file.getFullPathName().isNotEmpty() && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0
           && S_ISREG (info.st_mode);
}

ReadOutcome readFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& destination)
{
    destination.reset();

    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return ReadOutcome::missing;

    if (! isRegularFile (file))
        return ReadOutcome::unreadable;

    if (file.getSize() > maxBytes)
        return ReadOutcome::tooLarge;

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return ReadOutcome::unreadable;

    // The size asked before opening may be stale: the read itself stops one byte past the cap.
    juce::MemoryOutputStream output (destination, false);
    const auto copied = output.writeFromInputStream (stream, maxBytes + 1);
    output.flush();

    if (copied > maxBytes)
    {
        destination.reset();
        return ReadOutcome::tooLarge;
    }

    if (copied < 0 || stream.getStatus().failed())
    {
        destination.reset();
        return ReadOutcome::unreadable;
    }

    destination.setSize ((size_t) copied);
    return ReadOutcome::ok;
}

std::string validUtf8 (const void* data, size_t size)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);
    std::string result;
    result.reserve (size);

    const auto isContinuation = [&] (size_t at, juce::uint8 low, juce::uint8 high)
    { return at < size && bytes[at] >= low && bytes[at] <= high; };

    for (size_t i = 0; i < size;)
    {
        const auto b = bytes[i];
        size_t length = 0;

        if (b < 0x80)
            length = 1;
        else if (b >= 0xc2 && b <= 0xdf)
            length = isContinuation (i + 1, 0x80, 0xbf) ? 2 : 0;
        else if (b >= 0xe0 && b <= 0xef)
        {
            // No overlong forms (after E0) and no surrogates (after ED).
            const juce::uint8 low = b == 0xe0 ? 0xa0 : 0x80, high = b == 0xed ? 0x9f : 0xbf;
            length = isContinuation (i + 1, low, high) && isContinuation (i + 2, 0x80, 0xbf) ? 3 : 0;
        }
        else if (b >= 0xf0 && b <= 0xf4)
        {
            // No overlong forms (after F0) and nothing beyond U+10FFFF (after F4).
            const juce::uint8 low = b == 0xf0 ? 0x90 : 0x80, high = b == 0xf4 ? 0x8f : 0xbf;
            length = isContinuation (i + 1, low, high) && isContinuation (i + 2, 0x80, 0xbf)
                             && isContinuation (i + 3, 0x80, 0xbf)
                         ? 4
                         : 0;
        }

        if (length == 0)
        {
            result += "\xef\xbf\xbd";
            ++i;
            continue;
        }

        result.append (reinterpret_cast<const char*> (bytes + i), length);
        i += length;
    }

    return result;
}

juce::String textFromBytes (const void* data, size_t size)
{
    const auto text = validUtf8 (data, size);
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

ReadOutcome readTextFile (const juce::File& file, juce::int64 maxBytes, juce::String& destination)
{
    destination.clear();
    juce::MemoryBlock bytes;
    const auto outcome = readFile (file, maxBytes, bytes);

    if (outcome == ReadOutcome::ok)
    {
        const auto* data = static_cast<const char*> (bytes.getData());
        auto size = bytes.getSize();

        if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (data))
        {
            data += 3;
            size -= 3;
        }

        destination = textFromBytes (data, size);
    }

    return outcome;
}

juce::String describe (ReadOutcome outcome, const juce::File& file)
{
    switch (outcome)
    {
        case ReadOutcome::ok:
            return "Read " + file.getFullPathName();
        case ReadOutcome::missing:
            return "No file at " + file.getFullPathName();
        case ReadOutcome::tooLarge:
            return "Skipped " + file.getFullPathName() + ": the file is too large";
        case ReadOutcome::unreadable:
            break;
    }

    return "Skipped " + file.getFullPathName() + ": the file cannot be read";
}

bool isJsonNestingWithin (const char* text, size_t size, int maxDepth)
{
    int depth = 0;
    bool inString = false;

    for (size_t i = 0; i < size; ++i)
    {
        const auto c = text[i];

        if (inString)
        {
            if (c == '\\')
                ++i; // the escaped character cannot end the string
            else if (c == '"')
                inString = false;
            continue;
        }

        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            if (++depth > maxDepth)
                return false;
        }
        else if ((c == ']' || c == '}') && depth > 0)
            --depth;
    }

    return true;
}

bool isJsonNestingWithin (const juce::String& text, int maxDepth)
{
    // The brackets and quotes are ASCII, so the UTF-8 form nests as the text does.
    return isJsonNestingWithin (text.toRawUTF8(), text.getNumBytesAsUTF8(), maxDepth);
}

namespace
{
/** The index just past the first occurrence of `end` at or after `from`, or size when it never comes. */
size_t boundedInputSkipPast (const char* text, size_t size, size_t from, const char* end)
{
    const auto length = std::strlen (end);

    for (size_t i = from; i + length <= size; ++i)
        if (std::memcmp (text + i, end, length) == 0)
            return i + length;

    return size;
}
} // namespace

namespace
{
bool boundedInputIsSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/** Counts what JUCE's parser would make of an XML text: nesting, elements (text runs and CDATA sections included),
    children per element, attributes per element and in all, and distinct names, each at least as high as the parser
    would count it. */
XmlOutcome boundedInputScanXml (const char* text, size_t size, const TreeLimits& limits)
{
    int depth = 0;
    int elements = 0;
    int allAttributes = 0;
    std::unordered_set<std::string_view> names;
    const auto addName = [&] (size_t from, size_t to)
    { return from >= to || (names.emplace (text + from, to - from), (int) names.size() <= limits.maxNames); };
    // The children met so far of each element open, by level (level 0: the elements outside any, which the parser
    // refuses beyond the first anyway).
    std::vector<int> children (1, 0);
    const auto addElement = [&]
    {
        if (++elements > limits.maxElements)
            return false;
        return ++children[(size_t) depth] <= limits.maxChildren;
    };
    size_t i = 0;

    while (i < size)
    {
        if (text[i] != '<')
        {
            // A run of text becomes a text element when it holds more than white space.
            bool blank = true;
            for (; i < size && text[i] != '<'; ++i)
                blank = blank && boundedInputIsSpace (text[i]);
            if (! blank && ! addElement())
                return XmlOutcome::tooLarge;
            continue;
        }

        const auto rest = size - i;

        if (rest >= 4 && std::memcmp (text + i, "<!--", 4) == 0)
        {
            i = boundedInputSkipPast (text, size, i + 4, "-->");
            continue;
        }

        if (rest >= 9 && std::memcmp (text + i, "<![CDATA[", 9) == 0)
        {
            if (! addElement())
                return XmlOutcome::tooLarge;
            i = boundedInputSkipPast (text, size, i + 9, "]]>");
            continue;
        }

        if (rest >= 2 && text[i + 1] == '?')
        {
            i = boundedInputSkipPast (text, size, i + 2, "?>");
            continue;
        }

        const bool closing = rest >= 2 && text[i + 1] == '/';
        const bool declaration = rest >= 2 && text[i + 1] == '!';

        // The element's name runs to the first white space, '/' or '>'.
        size_t j = i + (closing ? 2 : 1);
        const auto nameStart = j;
        while (j < size && ! boundedInputIsSpace (text[j]) && text[j] != '/' && text[j] != '>')
            ++j;
        if (! closing && ! declaration && ! addName (nameStart, j))
            return XmlOutcome::tooLarge;

        // Follows the tag to its '>', stepping over quoted values (which may hold '>' or "/>"); every '=' outside
        // them may give an attribute, named by the word before it.
        bool selfClosing = false;
        char quote = 0;
        int attributes = 0;

        for (; j < size; ++j)
        {
            const auto c = text[j];

            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '=' && ! closing && ! declaration)
            {
                if (++attributes > limits.maxAttributes || ++allAttributes > limits.maxAttributesInTree)
                    return XmlOutcome::tooLarge;
                auto end = j;
                while (end > nameStart && boundedInputIsSpace (text[end - 1]))
                    --end;
                auto begin = end;
                while (begin > nameStart && ! boundedInputIsSpace (text[begin - 1]) && text[begin - 1] != '"'
                       && text[begin - 1] != '\'' && text[begin - 1] != '=')
                    --begin;
                if (! addName (begin, end))
                    return XmlOutcome::tooLarge;
            }
            else if (c == '>')
            {
                selfClosing = text[j - 1] == '/';
                break;
            }
        }

        if (declaration)
        {
            // A document type declaration may carry an internal subset in brackets; its markup opens no element.
            i = j + 1;
            continue;
        }

        // An empty element is one level for the parser while it reads it, but leaves none open behind it.
        if (closing)
            depth = juce::jmax (0, depth - 1);
        else if (depth + 1 > limits.maxDepth)
            return XmlOutcome::tooDeep;
        else if (! addElement())
            return XmlOutcome::tooLarge;
        else if (! selfClosing)
        {
            ++depth;
            if ((size_t) depth >= children.size())
                children.push_back (0);
            children[(size_t) depth] = 0;
        }

        i = j + 1;
    }

    return XmlOutcome::ok;
}
} // namespace

bool isXmlNestingWithin (const char* text, size_t size, int maxDepth)
{
    constexpr auto unlimited = std::numeric_limits<int>::max();
    return boundedInputScanXml (text, size, { maxDepth, unlimited, unlimited, unlimited, unlimited, unlimited })
           != XmlOutcome::tooDeep;
}

namespace
{
/** The length of the reference at text[i] (its '&' up to and with its ';') when it is one of the predefined entities
    or a character reference to a character XML allows; 0 otherwise. */
size_t boundedInputPlainReferenceLength (const char* text, size_t size, size_t i)
{
    // The longest reference allowed: "&#1114111;" (ten characters) or "&#x0010FFFF;" (twelve).
    constexpr size_t longest = 12;
    size_t end = i + 1;
    while (end < size && end - i < longest && text[end] != ';')
        ++end;
    if (end >= size || text[end] != ';')
        return 0;

    const std::string_view name (text + i + 1, end - i - 1);
    for (const auto* predefined : { "amp", "lt", "gt", "quot", "apos" })
        if (name == predefined)
            return end - i + 1;

    if (name.size() < 2 || name[0] != '#')
        return 0;
    const bool hex = name[1] == 'x';
    const auto digits = name.substr (hex ? 2 : 1);
    if (digits.empty())
        return 0;
    juce::uint64 code = 0;
    for (const auto c : digits)
    {
        const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) c)
                               : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (digit < 0)
            return 0;
        code = code * (hex ? 16u : 10u) + (juce::uint64) digit;
    }
    const bool character = code >= 1 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
    return character ? end - i + 1 : 0;
}
} // namespace

bool isXmlFreeOfDeclarations (const char* text, size_t size)
{
    // A processing instruction is allowed only as the XML declaration that opens the text (after a byte-order mark
    // and white space): JUCE's parser loops for ever on one that text follows inside an element.
    size_t start = size >= 3 && std::memcmp (text, "\xef\xbb\xbf", 3) == 0 ? 3 : 0;
    while (start < size && (text[start] == ' ' || text[start] == '\t' || text[start] == '\r' || text[start] == '\n'))
        ++start;

    for (size_t i = 0; i < size; ++i)
    {
        if (text[i] == '<' && i + 1 < size && text[i + 1] == '?' && i != start)
            return false;

        if (text[i] == '<' && i + 1 < size && text[i + 1] == '!')
        {
            const auto rest = size - i;
            const bool comment = rest >= 4 && std::memcmp (text + i, "<!--", 4) == 0;
            const bool cdata = rest >= 9 && std::memcmp (text + i, "<![CDATA[", 9) == 0;
            if (! comment && ! cdata)
                return false;
        }
        else if (text[i] == '&')
        {
            const auto length = boundedInputPlainReferenceLength (text, size, i);
            if (length == 0)
                return false;
            i += length - 1;
        }
    }
    return true;
}

XmlOutcome checkXml (const char* text, size_t size, const TreeLimits& limits)
{
    if (const auto shape = boundedInputScanXml (text, size, limits); shape != XmlOutcome::ok)
        return shape;
    return isXmlFreeOfDeclarations (text, size) ? XmlOutcome::ok : XmlOutcome::declarations;
}

XmlOutcome parseXml (const juce::String& text, std::unique_ptr<juce::XmlElement>& result, const TreeLimits& limits)
{
    result.reset();
    if (const auto outcome = checkXml (text.toRawUTF8(), text.getNumBytesAsUTF8(), limits); outcome != XmlOutcome::ok)
        return outcome;
    result = juce::XmlDocument::parse (text);
    return result != nullptr ? XmlOutcome::ok : XmlOutcome::malformed;
}

bool areJsonNumbersReadable (const char* text, size_t size)
{
    const auto isDigit = [] (char c) { return c >= '0' && c <= '9'; };
    bool inString = false;

    for (size_t i = 0; i < size; ++i)
    {
        const auto c = text[i];

        if (inString)
        {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }

        if (c == '"')
        {
            inString = true;
            continue;
        }

        if (! isDigit (c))
            continue;

        // One number: its integer digits and its exponent's digits, both counted from the first digit that is not a
        // leading zero.
        size_t integerDigits = 0, exponentDigits = 0;
        auto j = i;

        for (; j < size && isDigit (text[j]); ++j)
            if (integerDigits > 0 || text[j] != '0')
                ++integerDigits;

        while (j < size)
        {
            if (isDigit (text[j]) || text[j] == '.')
                ++j;
            else if (text[j] == 'e' || text[j] == 'E')
            {
                ++j;
                if (j < size && (text[j] == '+' || text[j] == '-'))
                    ++j;
                for (; j < size && isDigit (text[j]); ++j)
                    if (exponentDigits > 0 || text[j] != '0')
                        ++exponentDigits;
            }
            else
                break;
        }

        // The integer digits are read into 64 bits even when a fraction follows (the number is then read again).
        if (integerDigits > 18 || exponentDigits > 9)
            return false;

        i = j - 1;
    }

    return true;
}

juce::Result parseJson (const juce::String& text, juce::var& result, int maxDepth)
{
    result = juce::var();

    if (! isJsonNestingWithin (text, maxDepth))
        return juce::Result::fail ("The JSON text nests deeper than " + juce::String (maxDepth) + " levels");

    // JUCE's parser reads an integer into 64 bits and an exponent into 32 without a bound: a longer one would wrap
    // around to another value (2^64 would read as 0).
    if (! areJsonNumbersReadable (text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return juce::Result::fail ("The JSON text holds a number too long to read");

    return juce::JSON::parse (text, result);
}
} // namespace BoundedInput
