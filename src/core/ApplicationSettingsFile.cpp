#include "core/ApplicationSettingsFile.h"

#include "core/BoundedInput.h"

#include <algorithm>
#include <cstdio>

namespace ApplicationSettingsFile
{
namespace
{
/** The bounds of a settings file and of the XML values in it. JUCE reads the file again with its own reader once it
    passed, and each XML value when it asks for it: a value that holds references is short, and there are few
    references, so that its reading stays quick too (its cost grows with a value's length times its references). */
constexpr BoundedInput::TreeLimits settingsLimits{
    BoundedInput::defaultMaxDepth, 1 << 16, 64, 4096, 1 << 17, maximumValues, 4096, (int) maximumFileSize, 1 << 16
};

/** The text JUCE's PropertiesFile holds for a value written as a child element (JUCE's own form of an XML value such
    as the audio set-up): JUCE writes that element again with its writer (one line, no header), which writes '<', '>',
    '&', '"' and every character outside ASCII as references, and later hands the text to its parser. Every '&' the
    writer writes starts a reference: the text is kept only while their number stays within the settings' bound, so
    that a value of a million such characters is refused without being held. */
class RewrittenValue final : public juce::OutputStream
{
public:
    void flush() override {}
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return m_position; }

    bool write (const void* data, size_t size) override
    {
        const auto* bytes = static_cast<const char*> (data);
        m_position += (juce::int64) size;
        m_references += (juce::int64) std::count (bytes, bytes + size, '&');
        if (m_references > settingsLimits.maxReferences)
            m_text.reset();
        else
            m_text.append (data, size);
        return true;
    }

    /** Whether the rewritten text holds more references than the settings allow. */
    bool tooManyReferences() const noexcept { return m_references > settingsLimits.maxReferences; }
    juce::String text() const
    {
        return juce::String::fromUTF8 (static_cast<const char*> (m_text.getData()), (int) m_text.getSize());
    }

private:
    juce::MemoryBlock m_text;
    juce::int64 m_position = 0;
    juce::int64 m_references = 0;
};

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
    {
        for (int i = 0; i < value->getNumAttributes(); ++i) // at most 64 each
            if (! isTextValueSafe (value->getAttributeValue (i)))
                return false;
        // A value with a child element holds that element as JUCE's writer writes it again: that text, not the bytes
        // on disk, is what JUCE's parser reads.
        if (auto* child = value->getFirstChildElement())
        {
            RewrittenValue rewritten;
            child->writeTo (rewritten, juce::XmlElement::TextFormat().singleLine().withoutHeader());
            if (rewritten.tooManyReferences() || ! isTextValueSafe (rewritten.text()))
                return false;
        }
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
