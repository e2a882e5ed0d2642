#include "document/migration/StateMigration.h"

#include "core/BoundedInput.h"
#include "document/DocumentBytes.h"
#include "document/migration/LegacyBankState.h"
#include "model/PluginState.h"
#include "state/ValueTreeCodec.h"
#include "state/VersionedTypeDescriptor.h"
#include "tables/DocumentKeys.h"
#include "tables/StateIdentifiers.h"

#include <cstring>

namespace StateMigration
{
namespace
{
constexpr juce::int64 migrationMaxUnpackedSize = DocumentBytes::maxUnpackedSize;

const VersionedTypeDescriptor& getMigrationDescriptor()
{
    return dynamic_cast<const VersionedTypeDescriptor&> (PluginState::getStaticDescriptor());
}

/** Why a packed document was refused, with the bound it met: its levels together (each level of packing costing at
    least its unpacker's window, so that a document packed too deep meets the same bound as one too large). */
juce::String unpackRefusal (DocumentBytes::UnpackOutcome outcome)
{
    const juce::String refused ("The packed document cannot be unpacked: ");
    switch (outcome)
    {
        case DocumentBytes::UnpackOutcome::tooLarge:
            return refused + "its levels of packing together unpack to more than "
                   + juce::String (DocumentBytes::maxUnpackedSize / (1024 * 1024)) + " MB (each level counts at least "
                   + juce::String (DocumentBytes::minimumPackingLevelCost / 1024) + " KB).";
        case DocumentBytes::UnpackOutcome::outOfMemory:
            return refused + "memory ran out.";
        case DocumentBytes::UnpackOutcome::broken:
        case DocumentBytes::UnpackOutcome::ok:
            break;
    }
    return refused + "a level of packing is truncated, damaged, empty or without its entry.";
}

juce::ValueTree readMigrationDocument (const char* bytes, size_t size, juce::String& error)
{
    if (bytes == nullptr || size == 0)
    {
        error = emptyDocumentText;
        return {};
    }
    // Packed forms, at any depth, as the product unpacks them.
    if (DocumentBytes::isPacked (bytes, size))
    {
        juce::MemoryBlock unpacked;
        const auto outcome = DocumentBytes::unpack (bytes, size, unpacked);
        if (outcome != DocumentBytes::UnpackOutcome::ok)
        {
            error = unpackRefusal (outcome);
            return {};
        }
        return readMigrationDocument (static_cast<const char*> (unpacked.getData()), unpacked.getSize(), error);
    }

    if (size >= 5 && std::memcmp (bytes, "<?xml", 5) == 0)
    {
        std::unique_ptr<juce::XmlElement> element;
        // The product's own reading: what it refuses, the product refuses.
        const auto outcome = DocumentBytes::readDocumentXml (bytes, size, element);
        if (element != nullptr)
            return DocumentBytes::treeFromXml (std::move (element));
        error = outcome == BoundedInput::XmlOutcome::malformed ? juce::String ("The XML document cannot be read.")
                                                               : juce::String (DocumentKeys::loadFailedBinaryDataText);
        return {};
    }

    // A value-tree stream starts with its root's type name, so its first four bytes never read as a legacy version.
    if (LegacyBank::mayBeLegacy (bytes, size))
        return LegacyBank::convertToDocument (bytes, size, error);
    if (DocumentBytes::isWellFormedValueTreeStream (bytes, size))
    {
        auto tree = juce::ValueTree::readFromData (bytes, size);
        if (tree.isValid())
            return tree;
    }
    error = "The bytes hold no state document.";
    return {};
}
} // namespace

juce::ValueTree readDocument (const void* data, size_t size, juce::String& error)
{
    // As the product reads documents: none larger than a packed one may unpack to.
    if (size > (size_t) migrationMaxUnpackedSize)
    {
        error = DocumentKeys::loadFailedBinaryDataText;
        return {};
    }
    return readMigrationDocument (static_cast<const char*> (data), size, error);
}

juce::String getCurrentVersion()
{
    return getMigrationDescriptor().getCurrentVersionName();
}

bool upgrade (juce::ValueTree& document, const juce::String& targetVersion, juce::String& error)
{
    const auto& descriptor = getMigrationDescriptor();
    const auto target = targetVersion.isEmpty() ? descriptor.getCurrentVersionName() : targetVersion;

    if (! document.isValid() || ! document.hasProperty (StateIdentifiers::version))
    {
        error = "Document version not found.";
        return false;
    }

    const auto start = document.getProperty (StateIdentifiers::version).toString();
    const auto* entry = dynamic_cast<const VersionedTypeDescriptor::ValueTreeVersion*> (descriptor.findVersion (start));
    if (entry == nullptr)
    {
        error = "Unknown document version: " + start;
        return false;
    }

    // The target must lie on the road from the start.
    bool reachable = false;
    for (const auto* v = entry; v != nullptr;
         v = dynamic_cast<const VersionedTypeDescriptor::ValueTreeVersion*> (v->getNext()))
        reachable = reachable || v->getName() == target;
    if (! reachable)
    {
        error = "Version " + target + " cannot be reached from version " + start + ".";
        return false;
    }

    ValueTreeAccessor accessor (document, nullptr);
    while (entry != nullptr && entry->getName() != target)
    {
        const auto* next = entry->translate (accessor, nullptr);
        if (next == nullptr)
            break;
        document.setProperty (StateIdentifiers::version, next->getName(), nullptr);
        entry = dynamic_cast<const VersionedTypeDescriptor::ValueTreeVersion*> (next);
    }
    return true;
}
} // namespace StateMigration
