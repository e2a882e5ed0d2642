#pragma once

#include "core/JuceHeaders.h"

#include <memory>
#include <string>

/** Bounds on outside input: files are read with a size cap (never a whole unknown file), XML is read by the system's
    own bounded reader (readXml), and texts for JUCE's JSON parser, which recurses once per nesting level, are refused
    when they nest too deep. Pure functions; any thread. */
namespace BoundedInput
{
/** Nesting that any of the system's JSON or XML formats stays far below, and that JUCE's recursive parsers meet on
    any thread's stack. */
constexpr int defaultMaxDepth = 64;

/** How large a tree an XML text or a value-tree stream may make. Each element costs a few hundred bytes; JUCE sets
    attributes one by one by a linear search, and keeps every distinct element and attribute name in one sorted
    process-wide pool that grows by insertion: a few kilobytes of packed "<a/>" elements, or one element with many
    attributes or many names, would otherwise hold a load for minutes and fill the memory. */
struct TreeLimits
{
    /** Levels of nested elements. */
    int maxDepth = defaultMaxDepth;
    /** Elements (text runs and CDATA sections included) in the whole tree. */
    int maxElements = 1 << 18;
    /** Attributes (value-tree properties) of one element. */
    int maxAttributes = 64;
    /** Distinct element and attribute names in the whole tree. */
    int maxNames = 4096;
    /** Attributes (value-tree properties) of all elements together. */
    int maxAttributesInTree = 1 << 19;
    /** Children of one element (text runs and CDATA sections included). */
    int maxChildren = 1 << 18;
    /** Character and entity references in the whole text. */
    int maxReferences = 1 << 20;
    /** Bytes of one attribute value or text, as written. */
    int maxValueBytes = 1 << 24;
    /** Bytes of one value that holds a reference, as written: JUCE's own reader, where it reads such a value again
        (the Standalone's settings), takes time that grows with its length times its references. */
    int maxEscapedValueBytes = 1 << 24;
};

/** What a bounded file read found. */
enum class ReadOutcome
{
    ok,
    /** No file there (or a folder). */
    missing,
    /** The file holds more than the cap: nothing of it was kept. */
    tooLarge,
    /** The file exists but could not be opened or read. */
    unreadable
};

/** Whether the file, after following links, is a regular file. Opening a named pipe waits for a writer that may never
    come, and a device may never end: neither is read as a file. */
bool isRegularFile (const juce::File& file);

/** Reads a whole file into destination (replaced), when it holds at most maxBytes; otherwise destination is empty.
    Reads at most maxBytes + 1 bytes whatever size the file claims, so a growing or endless file is refused too; what
    is not a regular file (isRegularFile) is unreadable and never opened. */
ReadOutcome readFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& destination);

/** Outside bytes as text: UTF-8 where the bytes are valid UTF-8, and U+FFFD for each byte that is not part of a valid
    sequence. JUCE's strings assume valid UTF-8 (an invalid sequence can make them read or write past their end), so
    no outside bytes become a juce::String any other way. */
std::string validUtf8 (const void* data, size_t size);
juce::String textFromBytes (const void* data, size_t size);

/** readFile, then the bytes as text by textFromBytes (a byte-order mark is dropped). */
ReadOutcome readTextFile (const juce::File& file, juce::int64 maxBytes, juce::String& destination);

/** A line for a log: the file's path and why it was not read. */
juce::String describe (ReadOutcome outcome, const juce::File& file);

/** Whether the arrays and objects of a JSON text nest at most maxDepth deep (brackets inside strings do not count).
    Only the nesting is checked: a text that passes may still be malformed. */
bool isJsonNestingWithin (const char* text, size_t size, int maxDepth = defaultMaxDepth);
bool isJsonNestingWithin (const juce::String& text, int maxDepth = defaultMaxDepth);

/** What readXml or parseXml found. */
enum class XmlOutcome
{
    ok,
    /** Nested deeper than allowed. */
    tooDeep,
    /** More elements, children of one element, attributes on one element or in all, distinct names or references
        than the limits allow, or a value longer than they allow. */
    tooLarge,
    /** A document type or other declaration, a processing instruction other than the XML declaration that opens the
        text, or a reference to an entity other than the five predefined ones or to a character XML does not allow. */
    declarations,
    /** Not a complete element of the grammar below. */
    malformed
};

/** How the bytes of a text become characters: UTF-8 (each invalid byte read as U+FFFD), or one character per byte. */
enum class TextEncoding
{
    utf8,
    latin1
};

/** The system's one XML reader, for every XML text that comes from outside. One pass, linear in the bytes, and every
    bound of `limits` applied while it reads: the elements are built as they close (JUCE's XmlElement, as JUCE's own
    reader builds them: attributes in order, text runs holding more than white space and CDATA sections as text
    elements, references expanded, line ends of text made "\n"), and a text that breaks a bound is refused at that
    point. No XML text reaches JUCE's reader, which expands declared entities without a bound and takes time that grows
    with the square of a value's references.

    The grammar is the XML the product and JUCE write: an optional XML declaration, white space and comments, one root
    element, and whatever follows the root unread. A start tag is '<', a name (ASCII letters, digits, '_', '-', ':',
    '.'), attributes each a name, '=' and a value in double or single quotes, and '>' or "/>"; no name twice; white
    space only between them. Content is text, comments, CDATA sections, elements, and the end tag with the element's
    own name. References are the five predefined entities and decimal or hexadecimal character references. Anything
    else (a comment, a processing instruction or a stray quote inside a tag, a document type) is refused.

    `root` is replaced: the root element when ok, else null. Any thread. */
XmlOutcome readXml (const char* text,
                    size_t size,
                    std::unique_ptr<juce::XmlElement>& root,
                    const TreeLimits& limits = {},
                    TextEncoding encoding = TextEncoding::utf8);

/** readXml of a string's UTF-8 form. */
XmlOutcome parseXml (const juce::String& text, std::unique_ptr<juce::XmlElement>& root, const TreeLimits& limits = {});

/** Whether every number of a JSON text can be read as written: an integer part of at most 18 digits (JUCE reads it
    into 64 bits and would wrap a longer one around), an exponent of at most 9 digits (read into 32 bits). */
bool areJsonNumbersReadable (const char* text, size_t size);

/** juce::JSON::parse behind the nesting and number checks: a text nested deeper than maxDepth, or with a number that
    would wrap around, fails with an error and is never handed to the parser. */
juce::Result parseJson (const juce::String& text, juce::var& result, int maxDepth = defaultMaxDepth);
} // namespace BoundedInput
