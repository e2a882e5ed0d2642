#include "core/ApplicationSettingsFile.h"

#include "core/BoundedInput.h"

#include <cstdio>

namespace ApplicationSettingsFile
{
namespace
{
/** The bounds of a settings file and of the XML values in it. JUCE reads the file again with its own reader once it
    passed, and each XML value when it asks for it: a value that holds references is short, and there are few
    references, so that its reading stays quick too (its cost grows with a value's length times its references). */
constexpr BoundedInput::TreeLimits settingsLimits{ BoundedInput::defaultMaxDepth,
                                                   1 << 16,
                                                   64,
                                                   4096,
                                                   1 << 17,
                                                   maximumValues,
                                                   4096,
                                                   (int) maximumFileSize,
                                                   1 << 16 };

/** JUCE's PropertySet::getXmlValue hands a text value to its parser as it is. JUCE's reader makes nothing of a text
    whose first character after white space is not '<' (a path such as "/home/a<?b/c.fxp" is a plain value); one that
    starts with '<' must be an XML text of the system's own reader. */
bool isTextValueSafe (const juce::String& value)
{
    const auto* text = value.toRawUTF8();
    const auto size = value.getNumBytesAsUTF8();
    size_t first = 0;
    while (first < size && (text[first] == ' ' || (text[first] >= '\t' && text[first] <= '\r')))
        ++first;
    if (first >= size || text[first] != '<')
        return true;
    std::unique_ptr<juce::XmlElement> element;
    return BoundedInput::readXml (text, size, element, settingsLimits) == BoundedInput::XmlOutcome::ok;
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
    if (BoundedInput::parseXml (text, root, settingsLimits) != BoundedInput::XmlOutcome::ok
        || ! root->hasTagName ("PROPERTIES"))
        return false;
    text = {};

    for (auto* value : root->getChildIterator())
        for (int i = 0; i < value->getNumAttributes(); ++i) // at most 64 each
            if (! isTextValueSafe (value->getAttributeValue (i)))
                return false;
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
