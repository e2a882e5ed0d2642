#pragma once

#include "core/JuceHeaders.h"

#include <memory>
#include <string>

/** Bounds on outside input before a parser sees it: files are read with a size cap (never a whole unknown file), and
    texts for JUCE's JSON and XML parsers, which recurse once per nesting level, are refused when they nest too deep.
    Pure functions; any thread. */
namespace BoundedInput
{
/** Nesting that any of the system's JSON or XML formats stays far below, and that JUCE's recursive parsers meet on
    any thread's stack. */
constexpr int defaultMaxDepth = 64;

/** How large a tree JUCE's parsers may be handed. Each element costs a few hundred bytes; JUCE sets attributes one
    by one by a linear search, and keeps every distinct element and attribute name in one sorted process-wide pool
    that grows by insertion: a few kilobytes of packed "<a/>" elements, or one element with many attributes or many
    names, would otherwise hold a parse for minutes and fill the memory. */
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

/** Whether the elements of an XML text nest at most maxDepth deep. Tags are followed through quoted attribute values,
    comments, CDATA sections, processing instructions and declarations, so none of them can hide or fake a level. */
bool isXmlNestingWithin (const char* text, size_t size, int maxDepth = defaultMaxDepth);

/** Whether an XML text is free of what makes JUCE's parser expand text without a bound: it declares nothing (every
    "<!" opens a comment or a CDATA section: no document type declaration, no entity, element or attribute list
    declaration) and refers to no entity but the five predefined ones ("&amp;", "&lt;", "&gt;", "&quot;", "&apos;")
    and character references to U+0001 to U+10FFFF outside the surrogates. JUCE expands the entities of an internal
    DTD without a limit: an entity that names others three times loops for ever, one large entity named many times
    fills the memory. None of the system's XML formats has a DTD. A processing instruction is allowed only as the XML
    declaration that opens the text: JUCE's parser loops for ever on one that text follows inside an element. The
    whole text is checked, comments and CDATA sections included, so that no quoting can hide a declaration from this
    check but not from the parser. */
bool isXmlFreeOfDeclarations (const char* text, size_t size);

/** What checkXml or parseXml found. */
enum class XmlOutcome
{
    ok,
    /** Nested deeper than allowed (isXmlNestingWithin). */
    tooDeep,
    /** More elements, children of one element, attributes on one element or in all, or distinct names than the
        limits allow. */
    tooLarge,
    /** Declares something or refers to an entity of its own (isXmlFreeOfDeclarations). */
    declarations,
    /** JUCE's parser found no element. */
    malformed
};

/** The checks of parseXml without the parse, in one pass of counting (the elements, each element's children and
    attributes, all attributes, the distinct names and the nesting, over-counted rather than under-counted) and then
    isXmlFreeOfDeclarations. Gives
    ok, tooDeep, tooLarge or declarations. The text's bytes are read as they are: the markup is ASCII, so UTF-8 and
    one character per byte are counted alike. */
XmlOutcome checkXml (const char* text, size_t size, const TreeLimits& limits = {});

/** juce::XmlDocument::parse behind checkXml: a text that fails a check never reaches the parser. The only way the
    system parses XML. `root` is replaced: the root element when ok, else null. */
XmlOutcome parseXml (const juce::String& text, std::unique_ptr<juce::XmlElement>& root, const TreeLimits& limits = {});

/** Whether every number of a JSON text can be read as written: an integer part of at most 18 digits (JUCE reads it
    into 64 bits and would wrap a longer one around), an exponent of at most 9 digits (read into 32 bits). */
bool areJsonNumbersReadable (const char* text, size_t size);

/** juce::JSON::parse behind the nesting and number checks: a text nested deeper than maxDepth, or with a number that
    would wrap around, fails with an error and is never handed to the parser. */
juce::Result parseJson (const juce::String& text, juce::var& result, int maxDepth = defaultMaxDepth);
} // namespace BoundedInput
