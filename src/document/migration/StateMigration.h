#pragma once

#include "core/JuceHeaders.h"

/** Runs the document upgrade chain outside a load: reads a state document from its bytes and upgrades its tree up to
    a chosen version. The developer tool and the tests use it to see what each step leaves. Any thread (one document
    per call). */
namespace StateMigration
{
/** Reads the tree of a state document in any of its byte forms: a binary value-tree stream, XML text, or either of
    them packed as "#zip#" or "#zipFile#" (at any depth, as the product unpacks them), or a legacy bank program
   (converted to a version "14" tree). An invalid tree and a message when the bytes hold none of them. Bytes the product
   refuses as damaged (an XML text that declares entities, which no document of ours does) give the key of the
   catalogue's damaged-data text, `DocumentKeys::loadFailedBinaryDataText`, as the message: a caller with the catalogue
   shows its text. Outside bytes become text only as valid UTF-8 (BoundedInput::textFromBytes). */
juce::ValueTree readDocument (const void* data, size_t size, juce::String& error);

/** readDocument's message for no bytes at all. */
inline constexpr const char* emptyDocumentText = "The document is empty.";

/** Upgrades `document` in place from the version in its "version" property up to `targetVersion` (the current version
    when empty), step by step, writing each reached version into "version". False with a message when the document
    has no registered version or the target is not reachable from it. */
bool upgrade (juce::ValueTree& document, const juce::String& targetVersion, juce::String& error);

/** The version every upgrade ends at ("74"). */
juce::String getCurrentVersion();
} // namespace StateMigration
