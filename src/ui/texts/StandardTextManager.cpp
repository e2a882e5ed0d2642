#include "ui/texts/StandardTextManager.h"

#include "ui/texts/Text.h"
#include "ui/texts/TextsResource.h"

#include <regex>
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

const std::regex& identifierPattern()
{
    static const std::regex pattern ("[a-zA-Z_][a-zA-Z_0-9]*", std::regex::ECMAScript);
    return pattern;
}

const std::regex& referencePattern()
{
    static const std::regex pattern (R"((^|[^\\])\{@([A-Za-z_][A-Za-z0-9_]*)\})", std::regex::ECMAScript);
    return pattern;
}

const std::regex& hexBytePattern()
{
    static const std::regex pattern (R"(\\x([A-Za-z0-9]{2}))", std::regex::ECMAScript);
    return pattern;
}

const std::regex& placeholderPattern()
{
    static const std::regex pattern (R"((^|[^\\])\{([A-Za-z_][A-Za-z0-9_]*)\})", std::regex::ECMAScript);
    return pattern;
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

std::vector<PlaceholderOccurrence> scanPlaceholders (const juce::String& finalText)
{
    std::vector<PlaceholderOccurrence> result;
    const auto bytes = finalText.toStdString();

    // Positions are counted in characters, the units in which the fill replaces sections:
    // charIndex follows byteIndex through the UTF-8 text.
    size_t byteIndex = 0;
    int charIndex = 0;
    size_t p = 0;
    std::smatch match;

    while (p <= bytes.size()
           && std::regex_search (bytes.cbegin() + (std::ptrdiff_t)p, bytes.cend(), match, placeholderPattern()))
    {
        const auto braceByte = p + (size_t)match.position (0) + (size_t)match.length (1);

        for (; byteIndex < braceByte; ++byteIndex)
            if (!isUtf8ContinuationByte (bytes[byteIndex]))
                ++charIndex;

        result.push_back ({ juce::String (match[2].str()), charIndex, (int)(match.length (0) - match.length (1)) });
        p += (size_t)(match.position (0) + match.length (0));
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

    juce::StringArray lines;

    {
        auto stream = openSource();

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

            if (file.existsAsFile())
            {
                auto stream = std::make_unique<juce::FileInputStream> (file);

                if (stream->openedOk())
                    return stream;
            }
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

        if (!std::regex_match (id.toStdString(), identifierPattern()))
        {
            m_errors.add (formatMessage ("[line:{0}] PARSE ERROR: Expecting text ID", { juce::String (lineNumber) }));
            continue;
        }

        // The first definition wins; a repeated one is still read so that its text lines are consumed.
        const bool repeated = m_table.find (id) != m_table.end();

        if (repeated)
            m_errors.add (
                formatMessage ("[line:{0}] PARSE ERROR: ID defined twice: {1}", { juce::String (lineNumber + 1), id }));

        juce::String value;
        bool first = true;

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

            if (!first && !(value.endsWith ("\\n") || value.endsWith ("\\t")))
                value << ' ';

            value << line.trim();
            first = false;
            ++i;
        }

        if (!repeated)
            m_table.emplace (id, TextEntry{ value, false, false });
    }
}

const juce::String& StandardTextManager::resolveEntry (const juce::String& id)
{
    auto& entry = m_table.at (id);

    if (entry.resolved)
        return entry.text;

    entry.resolving = true;
    auto bytes = entry.text.toStdString();
    std::smatch match;

    // References: each is replaced by the referred entry's final text; the inserted text is not
    // searched again. A reference to the entry itself, to an entry whose resolution is under way
    // (a cycle) or to a missing entry is reported and removed.
    for (size_t p = 0;
         p <= bytes.size()
         && std::regex_search (bytes.cbegin() + (std::ptrdiff_t)p, bytes.cend(), match, referencePattern());)
    {
        const auto matchStart = p + (size_t)match.position (0);
        const auto matchLength = (size_t)match.length (0);
        const auto name = juce::String (match[2].str());
        auto replacement = match[1].str();

        const auto target = m_table.find (name);

        if (name == id || target == m_table.end() || target->second.resolving)
            m_errors.add (formatMessage ("Unresolved text reference: {0}.", { name }));
        else
            replacement += resolveEntry (name).toStdString();

        bytes.replace (matchStart, matchLength, replacement);
        p = matchStart + replacement.size();
    }

    // Hexadecimal bytes: "\x" and two characters become one byte; a character that is no
    // hexadecimal digit adds nothing.
    for (size_t p = 0;
         p <= bytes.size()
         && std::regex_search (bytes.cbegin() + (std::ptrdiff_t)p, bytes.cend(), match, hexBytePattern());)
    {
        const auto matchStart = p + (size_t)match.position (0);
        int byteValue = 0;

        for (const auto c : match[1].str())
            if (const auto digit = hexDigitValue (c); digit >= 0)
                byteValue = byteValue * 16 + digit;

        bytes.replace (matchStart, (size_t)match.length (0), 1, static_cast<char> (byteValue & 0xff));
        p = matchStart + 1;
    }

    // The text ends at the first zero byte, if any.
    auto result = juce::String::fromUTF8 (bytes.c_str());

    result = result.replace ("\\{", "{")
                 .replace ("\\}", "}")
                 .replace ("\\n", "\n")
                 .replace ("\\t", "\t")
                 .replace ("\\\"", "\"");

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
