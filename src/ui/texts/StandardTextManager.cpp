#include "ui/texts/StandardTextManager.h"

#include "core/BoundedInput.h"

#include "ui/texts/Text.h"
#include "ui/texts/TextsResource.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>

namespace
{
// Fills "{0}", "{1}", ... with the arguments of that index; arguments the pattern does not name
// are ignored.
juce::String formatMessage (juce::String pattern, const juce::StringArray& arguments)
{
    for (int i = 0; i < arguments.size(); ++i)
        pattern = pattern.replace ("{" + juce::String (i) + "}", arguments[i]);

    return pattern;
}

// The text patterns are matched by hand: a regular expression engine that recurses per character would exhaust the
// stack on one long line of a hostile texts file. Each scanner is linear in the text's length.
bool isTextIdentifierStart (char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isTextIdentifierChar (char c)
{
    return isTextIdentifierStart (c) || (c >= '0' && c <= '9');
}

/** A whole match of [a-zA-Z_][a-zA-Z_0-9]*. */
bool isTextIdentifier (const juce::String& text)
{
    const auto bytes = text.toStdString();

    if (bytes.empty() || ! isTextIdentifierStart (bytes.front()))
        return false;

    return std::all_of (bytes.begin() + 1, bytes.end(), isTextIdentifierChar);
}

/** One match of (^|[^\\])\{@?NAME\}: where it starts, the length of its first group (the character before the
    brace, none at the start of the search), its whole length and the name. */
struct BracedNameMatch
{
    size_t start = 0;
    size_t prefixLength = 0;
    size_t length = 0;
    std::string name;
};

/** The length of "{NAME}" (or "{@NAME}" for a reference) at `at`, 0 when there is none. */
size_t bracedNameLengthAt (const std::string& bytes, size_t at, bool reference, std::string& name)
{
    auto i = at;

    if (i >= bytes.size() || bytes[i] != '{')
        return 0;
    ++i;

    if (reference)
    {
        if (i >= bytes.size() || bytes[i] != '@')
            return 0;
        ++i;
    }

    const auto nameStart = i;

    if (i >= bytes.size() || ! isTextIdentifierStart (bytes[i]))
        return 0;

    while (i < bytes.size() && isTextIdentifierChar (bytes[i]))
        ++i;

    if (i >= bytes.size() || bytes[i] != '}')
        return 0;

    name = bytes.substr (nameStart, i - nameStart);
    return i + 1 - at;
}

/** The first match at or after `from`, searched as std::regex_search searches [from, end): "^" holds only at `from`
    itself, and a brace elsewhere needs a character before it that is not a backslash. */
std::optional<BracedNameMatch> findBracedName (const std::string& bytes, size_t from, bool reference)
{
    std::string name;

    for (auto brace = bytes.find ('{', from); brace != std::string::npos; brace = bytes.find ('{', brace + 1))
    {
        if (brace == from)
        {
            if (const auto length = bracedNameLengthAt (bytes, brace, reference, name))
                return BracedNameMatch{ brace, 0, length, name };
        }
        else if (bytes[brace - 1] != '\\')
        {
            if (const auto length = bracedNameLengthAt (bytes, brace, reference, name))
                return BracedNameMatch{ brace - 1, 1, length + 1, name };
        }
    }

    return std::nullopt;
}

bool isTextHexDigitOrLetter (char c)
{
    return isTextIdentifierChar (c) && c != '_';
}

/** Where the first backslash-x followed by two letters or digits is, at or after `from`; npos when nowhere. */
size_t findHexByte (const std::string& bytes, size_t from)
{
    for (auto at = bytes.find ("\\x", from); at != std::string::npos; at = bytes.find ("\\x", at + 1))
        if (at + 3 < bytes.size() && isTextHexDigitOrLetter (bytes[at + 2]) && isTextHexDigitOrLetter (bytes[at + 3]))
            return at;

    return std::string::npos;
}

bool isBlankOrComment (const juce::String& line)
{
    const auto visible = line.trimStart();
    return visible.isEmpty() || visible.startsWithChar ('#');
}

bool isTextLine (const juce::String& line)
{
    return line.startsWithChar ('\t') || line.startsWith ("    ");
}

int hexDigitValue (char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isUtf8ContinuationByte (char c)
{
    return (static_cast<unsigned char> (c) & 0xc0) == 0x80;
}

/** Replaces the escapes \{ \} \n \t and \" in one pass from left to right (the same result as replacing
    each kind in turn, since no replacement makes a backslash). */
juce::String unescapeText (const juce::String& text)
{
    const auto bytes = text.toStdString();
    std::string result;
    result.reserve (bytes.size());

    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (bytes[i] == '\\' && i + 1 < bytes.size())
        {
            const auto next = bytes[i + 1];
            const char replacement = next == 'n'                                 ? '\n'
                                     : next == 't'                               ? '\t'
                                     : next == '{' || next == '}' || next == '"' ? next
                                                                                 : 0;

            if (replacement != 0)
            {
                result += replacement;
                ++i;
                continue;
            }
        }

        result += bytes[i];
    }

    return juce::String::fromUTF8 (result.data(), (int) result.size());
}

std::vector<PlaceholderOccurrence> scanPlaceholders (const juce::String& finalText)
{
    std::vector<PlaceholderOccurrence> result;
    const auto bytes = finalText.toStdString();

    // Positions are counted in characters, the units in which the fill replaces sections:
    // charIndex follows byteIndex through the UTF-8 text.
    size_t byteIndex = 0;
    int charIndex = 0;
    size_t p = 0;

    while (p <= bytes.size())
    {
        const auto match = findBracedName (bytes, p, false);

        if (! match)
            break;

        const auto braceByte = match->start + match->prefixLength;

        for (; byteIndex < braceByte; ++byteIndex)
            if (!isUtf8ContinuationByte (bytes[byteIndex]))
                ++charIndex;

        result.push_back ({ juce::String (match->name), charIndex, (int) (match->length - match->prefixLength) });
        p = match->start + match->length;
    }

    return result;
}
} // namespace

const char* const StandardTextManager::fallbackMessage =
    "TextsFilePath preferences key exists, but the file is not readable. Using internal texts as fallback.";

void StandardTextManager::initialise (const TextSource& source, bool markMissingTexts)
{
    m_markMissingTexts = markMissingTexts;
    m_source = source;
    loadTexts();
    m_loaded = true;
}

void StandardTextManager::registerText (Text& text)
{
    m_texts.push_back (&text);
    resolveText (text);
}

void StandardTextManager::loadTexts()
{
    // The internal texts and a given string are read once; a texts file on disk on every call.
    if (m_source.type != TextSource::file && m_loaded)
        return;

    m_table.clear();
    m_errors.clear();
    m_resolvedBytes = 0;

    juce::StringArray lines;

    {
        // Whatever the source holds becomes valid UTF-8 first: every string operation below relies on it.
        juce::MemoryBlock raw;
        openSource()->readIntoMemoryBlock (raw);
        const auto valid = BoundedInput::validUtf8 (raw.getData(), raw.getSize());
        juce::MemoryInputStream validStream (valid.data(), valid.size(), false);
        auto* stream = &validStream;

        while (!stream->isExhausted())
        {
            const auto before = stream->getPosition();
            lines.add (stream->readNextLine());

            // A stream that cannot advance (a read error) would otherwise never be exhausted.
            if (stream->getPosition() <= before)
                break;
        }
    }

    parse (lines);

    for (auto* text : m_texts)
        resolveText (*text);
}

std::unique_ptr<juce::InputStream> StandardTextManager::openSource()
{
    if (m_source.type == TextSource::text)
    {
        const auto* utf8 = m_source.value.toRawUTF8();
        return std::make_unique<juce::MemoryInputStream> (utf8, std::strlen (utf8), true);
    }

    if (m_source.type == TextSource::file && m_source.value.isNotEmpty())
    {
        // A relative path or a folder is as unreadable as a missing file.
        if (juce::File::isAbsolutePath (m_source.value))
        {
            const juce::File file (m_source.value);

            // Read with a cap: a huge file is as unreadable as a missing one.
            juce::MemoryBlock bytes;

            if (BoundedInput::readFile (file, maximumFileSize, bytes) == BoundedInput::ReadOutcome::ok)
                return std::make_unique<juce::MemoryInputStream> (std::move (bytes));
        }

        m_errors.add (formatMessage (fallbackMessage, { m_source.value }));
    }

    return TextsResource::get().createStream();
}

void StandardTextManager::parse (const juce::StringArray& lines)
{
    const auto count = lines.size();
    int i = 0;

    for (;;)
    {
        while (i < count && isBlankOrComment (lines[i]))
            ++i;

        if (i >= count)
            return;

        const auto lineNumber = i + 1;
        const auto id = lines[i].trimEnd();
        ++i;

        if (! isTextIdentifier (id))
        {
            m_errors.add (formatMessage ("[line:{0}] PARSE ERROR: Expecting text ID", { juce::String (lineNumber) }));
            continue;
        }

        // The first definition wins; a repeated one is still read so that its text lines are consumed.
        const bool repeated = m_table.find (id) != m_table.end();

        if (repeated)
            m_errors.add (
                formatMessage ("[line:{0}] PARSE ERROR: ID defined twice: {1}", { juce::String (lineNumber + 1), id }));

        // Built as bytes: appending to a juce::String copies it every time, which many short lines make quadratic.
        std::string value;
        bool first = true;

        const auto endsWithEscape = [&value] (char letter)
        { return value.size() >= 2 && value[value.size() - 2] == '\\' && value.back() == letter; };

        while (i < count)
        {
            const auto& line = lines[i];

            if (isBlankOrComment (line))
            {
                ++i;
                continue;
            }

            if (!isTextLine (line))
                break;

            if (! first && ! (endsWithEscape ('n') || endsWithEscape ('t')))
                value += ' ';

            value += line.trim().toStdString();
            first = false;
            ++i;
        }

        if (!repeated)
            m_table.emplace (id, TextEntry{ juce::String::fromUTF8 (value.data(), (int) value.size()), false, false });
    }
}

const juce::String& StandardTextManager::resolveEntry (const juce::String& id)
{
    auto& entry = m_table.at (id);

    if (entry.resolved)
        return entry.text;

    entry.resolving = true;
    ++m_resolveDepth;
    const auto source = entry.text.toStdString();
    std::string bytes;
    bytes.reserve (source.size());

    // References: each is replaced by the referred entry's final text; the inserted text is not
    // searched again. A reference to the entry itself, to an entry whose resolution is under way
    // (a cycle) or to a missing entry is reported and removed, and so is one that leads too deep
    // or would make the text too long. The result is built in one pass, so many references cost
    // no more than their own length.
    size_t p = 0;

    while (p <= source.size())
    {
        const auto match = findBracedName (source, p, true);

        if (! match)
            break;

        bytes.append (source, p, match->start - p);
        bytes.append (source, match->start, match->prefixLength);

        const auto name = juce::String (match->name);
        const auto target = m_table.find (name);
        bool resolved = false;

        if (name != id && target != m_table.end() && ! target->second.resolving
            && m_resolveDepth < maximumReferenceDepth)
        {
            const auto referred = resolveEntry (name).toStdString();

            const auto grown = bytes.size() + referred.size() + (source.size() - p);

            if (grown <= maximumTextBytes && m_resolvedBytes + grown <= maximumResolvedBytes)
            {
                bytes += referred;
                resolved = true;
            }
        }

        if (! resolved)
            m_errors.add (formatMessage ("Unresolved text reference: {0}.", { name }));

        p = match->start + match->length;
    }

    if (p < source.size())
        bytes.append (source, p, std::string::npos);

    // Hexadecimal bytes: "\x" and two characters become one byte; a character that is no
    // hexadecimal digit adds nothing.
    {
        std::string decoded;
        decoded.reserve (bytes.size());
        size_t from = 0;

        for (auto at = findHexByte (bytes, from); at != std::string::npos; at = findHexByte (bytes, from))
        {
            int byteValue = 0;

            for (const auto c : { bytes[at + 2], bytes[at + 3] })
                if (const auto digit = hexDigitValue (c); digit >= 0)
                    byteValue = byteValue * 16 + digit;

            decoded.append (bytes, from, at - from);
            decoded += static_cast<char> (byteValue & 0xff);
            from = at + 4;
        }

        decoded.append (bytes, from, std::string::npos);
        bytes = std::move (decoded);
    }

    // The text ends at the first zero byte, if any.
    auto result = unescapeText (juce::String::fromUTF8 (bytes.c_str()));
    --m_resolveDepth;
    m_resolvedBytes += bytes.size();

    entry.text = result;
    entry.resolved = true;
    entry.resolving = false;
    return entry.text;
}

void StandardTextManager::resolveText (Text& text)
{
    const bool found = m_table.find (text.key) != m_table.end();
    auto value = found ? resolveEntry (text.key) : juce::String();

    if (text.manager->isMarkingMissingTexts() && value.isEmpty())
        value = "#" + text.key;

    text.value = value;
    text.found = found;
    text.occurrences = scanPlaceholders (value);
}

bool StandardTextManager::verifyTexts()
{
    if (!m_loaded)
        return false;

    const auto errorsBefore = m_errors.size();

    std::unordered_set<juce::String> registeredKeys;

    for (const auto* text : m_texts)
        registeredKeys.insert (text->key);

    juce::String unused;

    for (const auto& [id, entry] : m_table)
        if (registeredKeys.find (id) == registeredKeys.end())
            unused << "\n    " << id;

    if (unused.isNotEmpty())
        m_errors.add ("Unused Texts:" + unused);

    juce::String missing;

    for (const auto* text : m_texts)
    {
        if (m_table.find (text->key) != m_table.end())
            continue;

        missing << "\n    " << text->key;

        if (!text->getDeclaredPlaceholders().empty())
        {
            juce::StringArray names;

            for (const auto& name : text->getDeclaredPlaceholders())
                names.add (name);

            missing << "(" << names.joinIntoString (", ") << ")";
        }
    }

    if (missing.isNotEmpty())
        m_errors.add ("Missing Texts:" + missing);

    for (const auto* text : m_texts)
    {
        if (m_table.find (text->key) == m_table.end())
            continue;

        std::vector<juce::String> used;

        for (const auto& occurrence : text->occurrences)
            if (std::find (used.begin(), used.end(), occurrence.name) == used.end())
                used.push_back (occurrence.name);

        juce::String report;

        for (const auto& name : text->getDeclaredPlaceholders())
            if (std::find (used.begin(), used.end(), name) == used.end())
                report << "\n    - missing: " << name;

        for (const auto& name : used)
            if (text->placeholderNames.find (name) == text->placeholderNames.end())
                report << "\n    - undeclared: " << name;

        if (report.isNotEmpty())
            m_errors.add ("Replacement mismatch: " + text->key + report);
    }

    return m_errors.size() == errorsBefore;
}
