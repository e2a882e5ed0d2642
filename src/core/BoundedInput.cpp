#include "core/BoundedInput.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>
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
bool boundedInputIsSpace (char c)
{
    // JUCE's white space: the space and the controls from tab to carriage return.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool boundedInputIsNameCharacter (char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
           || c == ':' || c == '.';
}

void boundedInputAppendUtf8 (std::string& out, juce::uint32 code)
{
    if (code < 0x80)
        out += (char) code;
    else if (code < 0x800)
    {
        out += (char) (0xc0 | (code >> 6));
        out += (char) (0x80 | (code & 0x3f));
    }
    else if (code < 0x10000)
    {
        out += (char) (0xe0 | (code >> 12));
        out += (char) (0x80 | ((code >> 6) & 0x3f));
        out += (char) (0x80 | (code & 0x3f));
    }
    else
    {
        out += (char) (0xf0 | (code >> 18));
        out += (char) (0x80 | ((code >> 12) & 0x3f));
        out += (char) (0x80 | ((code >> 6) & 0x3f));
        out += (char) (0x80 | (code & 0x3f));
    }
}

/** The reader behind readXml: one pass over the bytes, every bound counted as the markup is met, the elements built
    as they close. No recursion: the open elements are a stack of their own. */
class BoundedXmlReader
{
public:
    BoundedXmlReader (const char* text, size_t size, const TreeLimits& limits, TextEncoding encoding)
        : m_text (text)
        , m_size (size)
        , m_limits (limits)
        , m_encoding (encoding)
    {
    }

    XmlOutcome read (std::unique_ptr<juce::XmlElement>& root)
    {
        if (m_size >= 3 && std::memcmp (m_text, "\xef\xbb\xbf", 3) == 0)
            m_pos = 3;

        // The prolog: the XML declaration first, then white space and comments. No document type, and no other
        // processing instruction: JUCE's reader loops for ever on one that text follows inside an element.
        skipSpace();
        if (startsWith ("<?xml") && m_pos + 5 < m_size && (boundedInputIsSpace (m_text[m_pos + 5]) || m_text[m_pos + 5] == '?'))
        {
            if (! skipPast ("?>", m_pos + 5))
                return XmlOutcome::malformed;
        }
        for (;;)
        {
            skipSpace();
            if (startsWith ("<!--"))
            {
                if (! skipPast ("-->", m_pos + 4))
                    return XmlOutcome::malformed;
            }
            else if (startsWith ("<!") || startsWith ("<?"))
                return XmlOutcome::declarations;
            else
                break;
        }
        if (! startsWith ("<"))
            return XmlOutcome::malformed;

        // The root element and its content; what follows its end is not read (nor does JUCE read it).
        // The first entry of the stack stands for the document, whose one child is the root.
        m_open.push_back ({ nullptr, {} });
        auto outcome = startTag();
        while (outcome == XmlOutcome::ok && m_open.size() > 1)
            outcome = content();
        if (outcome != XmlOutcome::ok)
            return outcome;
        root = std::move (m_open.front().children.front());
        return XmlOutcome::ok;
    }

private:
    /** An element whose content is being read: its children so far, joined to it when it closes (in one pass from
        the last, so that appending stays linear). */
    struct Open
    {
        juce::XmlElement* element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    bool startsWith (const char* token) const
    {
        const auto length = std::strlen (token);
        return m_size - m_pos >= length && std::memcmp (m_text + m_pos, token, length) == 0;
    }

    void skipSpace()
    {
        while (m_pos < m_size && boundedInputIsSpace (m_text[m_pos]))
            ++m_pos;
    }

    /** Moves past the first `end` at or after `from`; false when none comes. */
    bool skipPast (const char* end, size_t from)
    {
        const std::string_view rest (m_text + from, m_size - from);
        const auto at = rest.find (end);
        if (at == std::string_view::npos)
            return false;
        m_pos = from + at + std::strlen (end);
        return true;
    }

    /** One more element (or text) among the children of the innermost open element. */
    XmlOutcome addElement (std::unique_ptr<juce::XmlElement> element)
    {
        auto& parent = m_open.back();
        if (++m_elements > m_limits.maxElements || (int) parent.children.size() >= m_limits.maxChildren)
            return XmlOutcome::tooLarge;
        parent.children.push_back (std::move (element));
        return XmlOutcome::ok;
    }

    /** The name at m_pos, counted among the distinct names. */
    XmlOutcome name (juce::Identifier& result)
    {
        const auto start = m_pos;
        while (m_pos < m_size && boundedInputIsNameCharacter (m_text[m_pos]))
            ++m_pos;
        if (m_pos == start)
            return XmlOutcome::malformed;
        const std::string_view text (m_text + start, m_pos - start);
        auto found = m_names.find (text);
        if (found == m_names.end())
        {
            if ((int) m_names.size() >= m_limits.maxNames)
                return XmlOutcome::tooLarge;
            found = m_names.emplace (text, juce::Identifier (juce::String::fromUTF8 (text.data(), (int) text.size()))).first;
        }
        result = found->second;
        return XmlOutcome::ok;
    }

    /** The reference at m_pos (its '&'), appended to m_value: the five predefined entities and character
        references to U+0001 to U+10FFFF outside the surrogates; any other names an entity of a declaration. */
    XmlOutcome reference (bool& space)
    {
        if (++m_references > m_limits.maxReferences)
            return XmlOutcome::tooLarge;
        ++m_valueReferences;
        static constexpr std::pair<const char*, char> predefined[] = {
            { "&amp;", '&' }, { "&lt;", '<' }, { "&gt;", '>' }, { "&quot;", '"' }, { "&apos;", '\'' }
        };
        for (const auto& [token, character] : predefined)
            if (startsWith (token))
            {
                m_value += character;
                m_pos += std::strlen (token);
                space = false;
                return XmlOutcome::ok;
            }
        if (! startsWith ("&#"))
            return XmlOutcome::declarations;
        auto at = m_pos + 2;
        const bool hex = at < m_size && (m_text[at] == 'x' || m_text[at] == 'X');
        at += hex ? 1 : 0;
        // JUCE reads at most eight hexadecimal or twelve decimal digits.
        const size_t maxDigits = hex ? 8 : 12;
        juce::uint64 code = 0;
        size_t digits = 0;
        for (; at < m_size && m_text[at] != ';'; ++at, ++digits)
        {
            const auto c = m_text[at];
            const int digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) c)
                                  : (c >= '0' && c <= '9' ? c - '0' : -1);
            if (digit < 0 || digits >= maxDigits)
                return XmlOutcome::declarations;
            code = code * (hex ? 16u : 10u) + (juce::uint64) digit;
        }
        if (at >= m_size || digits == 0 || code < 1 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return XmlOutcome::declarations;
        boundedInputAppendUtf8 (m_value, (juce::uint32) code);
        space = juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) code);
        m_pos = at + 1;
        return XmlOutcome::ok;
    }

    /** Appends the bytes [from, to) to m_value as text of the input's encoding. */
    void appendBytes (size_t from, size_t to)
    {
        if (m_encoding == TextEncoding::latin1)
        {
            for (auto i = from; i < to; ++i)
            {
                const auto b = (juce::uint8) m_text[i];
                if (b < 0x80)
                    m_value += (char) b;
                else
                    boundedInputAppendUtf8 (m_value, b);
            }
        }
        else
            m_value.append (m_text + from, to - from);
    }

    /** m_value as a string; its bytes read against the value bounds first. */
    XmlOutcome valueString (size_t rawBytes, juce::String& result)
    {
        if (rawBytes > (size_t) m_limits.maxValueBytes
            || (m_valueReferences > 0 && rawBytes > (size_t) m_limits.maxEscapedValueBytes))
            return XmlOutcome::tooLarge;
        const auto ascii = std::all_of (m_value.begin(), m_value.end(), [] (char c) { return (juce::uint8) c < 0x80; });
        if (m_encoding == TextEncoding::utf8 && ! ascii)
        {
            const auto valid = validUtf8 (m_value.data(), m_value.size());
            result = juce::String::fromUTF8 (valid.data(), (int) valid.size());
        }
        else
            result = juce::String::fromUTF8 (m_value.data(), (int) m_value.size());
        return XmlOutcome::ok;
    }

    /** A start tag at m_pos ('<' and a name): its attributes, then its content opens unless it closes itself. */
    XmlOutcome startTag()
    {
        if ((int) m_open.size() > m_limits.maxDepth)
            return XmlOutcome::tooDeep;
        ++m_pos;
        juce::Identifier tag;
        if (const auto outcome = name (tag); outcome != XmlOutcome::ok)
            return outcome;
        auto element = std::make_unique<juce::XmlElement> (tag);
        auto* made = element.get();
        if (const auto outcome = addElement (std::move (element)); outcome != XmlOutcome::ok)
            return outcome;

        std::vector<juce::Identifier> attributes;
        for (;;)
        {
            skipSpace();
            if (startsWith ("/>"))
            {
                m_pos += 2;
                return XmlOutcome::ok;
            }
            if (startsWith (">"))
            {
                ++m_pos;
                m_open.push_back ({ made, {} });
                return XmlOutcome::ok;
            }
            // An attribute: a name, '=' and a quoted value. Anything else inside a tag (a comment, a processing
            // instruction, a stray quote) is no document of ours.
            if ((int) attributes.size() >= m_limits.maxAttributes || ++m_attributes > m_limits.maxAttributesInTree)
                return XmlOutcome::tooLarge;
            juce::Identifier attribute;
            if (const auto outcome = name (attribute); outcome != XmlOutcome::ok)
                return outcome;
            if (std::find (attributes.begin(), attributes.end(), attribute) != attributes.end())
                return XmlOutcome::malformed;
            attributes.push_back (attribute);
            skipSpace();
            if (! startsWith ("="))
                return XmlOutcome::malformed;
            ++m_pos;
            skipSpace();
            if (m_pos >= m_size || (m_text[m_pos] != '"' && m_text[m_pos] != '\''))
                return XmlOutcome::malformed;
            const auto quote = m_text[m_pos++];
            const auto start = m_pos;
            m_value.clear();
            m_valueReferences = 0;
            for (;;)
            {
                auto run = m_pos;
                while (run < m_size && m_text[run] != quote && m_text[run] != '&' && m_text[run] != 0)
                    ++run;
                appendBytes (m_pos, run);
                m_pos = run;
                if (m_pos >= m_size || m_text[m_pos] == 0)
                    return XmlOutcome::malformed;
                if (m_text[m_pos] == quote)
                    break;
                bool space = false;
                if (const auto outcome = reference (space); outcome != XmlOutcome::ok)
                    return outcome;
            }
            juce::String value;
            if (const auto outcome = valueString (m_pos - start, value); outcome != XmlOutcome::ok)
                return outcome;
            ++m_pos;
            made->setAttribute (attribute, value);
        }
    }

    /** The element's end tag: its own name, white space, '>'. */
    XmlOutcome endTag()
    {
        m_pos += 2;
        const auto start = m_pos;
        while (m_pos < m_size && boundedInputIsNameCharacter (m_text[m_pos]))
            ++m_pos;
        auto& open = m_open.back();
        const auto& tag = open.element->getTagName();
        if (std::string_view (tag.toRawUTF8(), tag.getNumBytesAsUTF8()) != std::string_view (m_text + start, m_pos - start))
            return XmlOutcome::malformed;
        skipSpace();
        if (! startsWith (">"))
            return XmlOutcome::malformed;
        ++m_pos;
        for (auto child = open.children.rbegin(); child != open.children.rend(); ++child)
            open.element->prependChildElement (child->release());
        m_open.pop_back();
        return XmlOutcome::ok;
    }

    /** What follows in the innermost open element: a run of text (with its comments), a CDATA section, a child or
        the end tag. */
    XmlOutcome content()
    {
        // A run of text up to the next markup other than a comment. As JUCE reads it: references expanded, line ends
        // made "\n", and kept as a text element only when it holds more than white space.
        m_value.clear();
        m_valueReferences = 0;
        bool blank = true;
        size_t rawBytes = 0;
        for (;;)
        {
            auto run = m_pos;
            while (run < m_size && m_text[run] != '<' && m_text[run] != '&' && m_text[run] != '\r' && m_text[run] != 0)
            {
                blank = blank && boundedInputIsSpace (m_text[run]);
                ++run;
            }
            appendBytes (m_pos, run);
            rawBytes += run - m_pos;
            m_pos = run;
            if (m_pos >= m_size || m_text[m_pos] == 0)
                return XmlOutcome::malformed;
            if (m_text[m_pos] == '\r')
            {
                m_value += '\n';
                ++rawBytes;
                m_pos += m_pos + 1 < m_size && m_text[m_pos + 1] == '\n' ? 2 : 1;
            }
            else if (m_text[m_pos] == '&')
            {
                const auto before = m_pos;
                bool space = false;
                if (const auto outcome = reference (space); outcome != XmlOutcome::ok)
                    return outcome;
                blank = blank && space;
                rawBytes += m_pos - before;
            }
            else if (startsWith ("<!--"))
            {
                if (! skipPast ("-->", m_pos + 4))
                    return XmlOutcome::malformed;
            }
            else
                break;
        }
        if (! blank)
        {
            juce::String text;
            if (const auto outcome = valueString (rawBytes, text); outcome != XmlOutcome::ok)
                return outcome;
            if (const auto outcome = addElement (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (text)));
                outcome != XmlOutcome::ok)
                return outcome;
        }

        if (startsWith ("</"))
            return endTag();
        if (startsWith ("<![CDATA["))
        {
            const auto start = m_pos + 9;
            if (! skipPast ("]]>", start))
                return XmlOutcome::malformed;
            m_value.clear();
            m_valueReferences = 0;
            appendBytes (start, m_pos - 3);
            juce::String text;
            if (const auto outcome = valueString (m_pos - 3 - start, text); outcome != XmlOutcome::ok)
                return outcome;
            return addElement (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (text)));
        }
        if (startsWith ("<!") || startsWith ("<?"))
            return XmlOutcome::declarations;
        return startTag();
    }

    const char* m_text;
    size_t m_size;
    size_t m_pos = 0;
    TreeLimits m_limits;
    TextEncoding m_encoding;
    std::vector<Open> m_open;
    std::unordered_map<std::string_view, juce::Identifier> m_names;
    std::string m_value;
    int m_valueReferences = 0;
    int m_elements = 0;
    int m_attributes = 0;
    int m_references = 0;
};
} // namespace

XmlOutcome readXml (const char* text,
                    size_t size,
                    std::unique_ptr<juce::XmlElement>& root,
                    const TreeLimits& limits,
                    TextEncoding encoding)
{
    root.reset();
    if (text == nullptr || size == 0)
        return XmlOutcome::malformed;
    try
    {
        return BoundedXmlReader (text, size, limits, encoding).read (root);
    }
    catch (const std::bad_alloc&)
    {
        root.reset();
        return XmlOutcome::tooLarge;
    }
}

XmlOutcome parseXml (const juce::String& text, std::unique_ptr<juce::XmlElement>& root, const TreeLimits& limits)
{
    return readXml (text.toRawUTF8(), text.getNumBytesAsUTF8(), root, limits, TextEncoding::utf8);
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
