#pragma once

#include "core/JuceHeaders.h"

/** Names of the document road: service names, root properties and metadata keys of state documents, the leading
    tags of the packed forms. Any thread: built once when the plug-in is loaded and never changed. */
namespace DocumentKeys
{
/** Root property: the program name (always written). */
extern const juce::Identifier programName;
/** Root property: the preset library's tag (written when not empty). */
extern const juce::Identifier programTag;
/** Root property: milliseconds since 1970 at the time of writing (written when not 0). */
extern const juce::Identifier timestamp;

/** Member key of the document metadata in every plug-in state. */
extern const char* const metaData;
/** Type name of the document metadata. */
extern const char* const metaDataType;
/** Metadata member keys, in member order. */
extern const char* const version;
extern const char* const productName;
extern const char* const productVersion;
extern const char* const requester;
extern const char* const pluginStateDirty;
extern const char* const programNameMember;
extern const char* const programTagMember;
extern const char* const editorOpen;

/** Leading tags of the packed document forms (each followed by one zero byte). */
extern const char* const zipTag;
extern const char* const zipFileTag;
/** The one entry of a "#zipFile#" archive. */
extern const char* const zipFileEntry;

/** Service names of the document road. */
extern const char* const transmitterService;
extern const char* const consistencyService;
extern const char* const transmitTargetService;
extern const char* const environmentService;
extern const char* const environmentFactoryService;
extern const char* const filePathManagerService;

/** Catalogue keys of the outcome texts. */
extern const char* const loadSuccessText;
extern const char* const loadFailedText;
extern const char* const loadFailedDefaultText;
extern const char* const loadFailedHeadlineText;
extern const char* const loadFailedBinaryDataText;
} // namespace DocumentKeys
