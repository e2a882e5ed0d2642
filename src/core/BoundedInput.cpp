#include "core/BoundedInput.h"

namespace BoundedInput
{
ReadOutcome readFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& destination)
{
    destination.reset();

    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return ReadOutcome::missing;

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

        destination = juce::String::fromUTF8 (data, (int) size);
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

bool isXmlNestingWithin (const char* text, size_t size, int maxDepth)
{
    int depth = 0;
    size_t i = 0;

    while (i < size)
    {
        if (text[i] != '<')
        {
            ++i;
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

        // Follows the tag to its '>', stepping over quoted values (which may hold '>' or "/>").
        size_t j = i + 1;
        bool selfClosing = false;
        char quote = 0;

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

        if (closing)
            depth = juce::jmax (0, depth - 1);
        else if (! selfClosing && ++depth > maxDepth)
            return false;

        i = j + 1;
    }

    return true;
}

juce::Result parseJson (const juce::String& text, juce::var& result, int maxDepth)
{
    result = juce::var();

    if (! isJsonNestingWithin (text, maxDepth))
        return juce::Result::fail ("The JSON text nests deeper than " + juce::String (maxDepth) + " levels");

    return juce::JSON::parse (text, result);
}
} // namespace BoundedInput
