#include "core/ApplicationSettingsFile.h"

#include "core/BoundedInput.h"

#include <cstdio>

namespace ApplicationSettingsFile
{
namespace
{
/** JUCE's PropertySet::getXmlValue hands a text value to its parser as it is. Without a '<' it holds no element, no
    declaration and no processing instruction; with one, what could make the parser loop or expand without a bound is
    a declaration (JUCE finds a document type declaration anywhere in the text), a processing instruction inside it
    or deep nesting. Entity references alone expand nothing where nothing is declared: a path such as "a < b & c" is
    a fine value. */
bool isTextValueSafe (const juce::String& value)
{
    if (! value.containsChar ('<'))
        return true;
    const auto escaped = value.replace ("&", "&amp;");
    const auto* bytes = escaped.toRawUTF8();
    const auto size = escaped.getNumBytesAsUTF8();
    return BoundedInput::isXmlNestingWithin (bytes, size) && BoundedInput::isXmlFreeOfDeclarations (bytes, size);
}
} // namespace

bool isSafeToOpen (const juce::File& file)
{
    // JUCE reads nothing where nothing is (a link that leads nowhere included); anything else at the path is read
    // only as a regular file.
    if (! file.exists())
        return true;

    juce::String text;
    if (BoundedInput::readTextFile (file, maximumFileSize, text) != BoundedInput::ReadOutcome::ok)
        return false;

    std::unique_ptr<juce::XmlElement> root;
    if (BoundedInput::parseXml (text, root) != BoundedInput::XmlOutcome::ok || ! root->hasTagName ("PROPERTIES"))
        return false;

    int values = 0;
    for (auto* value : root->getChildIterator())
    {
        if (++values > maximumValues)
            return false;
        for (int i = 0; i < value->getNumAttributes(); ++i)
            if (! isTextValueSafe (value->getAttributeValue (i)))
                return false;
    }
    return true;
}

Outcome keepAsideIfUnsafe (const juce::File& file)
{
    if (isSafeToOpen (file))
        return {};

    const auto stamp = juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");
    const auto base = file.getFileNameWithoutExtension() + "-" + stamp;
    auto kept = file.getSiblingFile (base + file.getFileExtension());
    for (int i = 2; kept.exists() || kept.isSymbolicLink(); ++i)
        kept = file.getSiblingFile (base + "-" + juce::String (i) + file.getFileExtension());

    // rename(2) moves what is at the path, a link or a pipe included, without opening it.
    if (std::rename (file.getFullPathName().toRawUTF8(), kept.getFullPathName().toRawUTF8()) != 0)
        return { true, {} };
    return { true, kept };
}
} // namespace ApplicationSettingsFile
