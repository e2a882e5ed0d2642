#include "tables/DocumentKeys.h"

namespace DocumentKeys
{
const juce::Identifier programName{ "ProgramName" };
const juce::Identifier programTag{ "ProgramTag" };
const juce::Identifier timestamp{ "timestamp" };

const char* const metaData = "metaData";
const char* const metaDataType = "PluginStateMetaData";
const char* const version = "version";
const char* const productName = "productName";
const char* const productVersion = "productVersion";
const char* const requester = "requester";
const char* const pluginStateDirty = "pluginStateDirty";
const char* const programNameMember = "programName";
const char* const programTagMember = "programTag";
const char* const editorOpen = "editorOpen";

const char* const zipTag = "#zip#";
const char* const zipFileTag = "#zipFile#";
const char* const zipFileEntry = "data";

const char* const transmitterService = "PluginStateTransmitter";
const char* const consistencyService = "PluginStateConsistencyService";
const char* const transmitTargetService = "TransmitTarget";
const char* const environmentService = "ModuleStateModelEnvironment";
const char* const environmentFactoryService = "ModuleStateModelEnvironmentFactory";
const char* const filePathManagerService = "FilePathManager";

const char* const loadSuccessText = "loadPresetSuccess";
const char* const loadFailedText = "loadPresetFailedNewerVersion";
const char* const loadFailedDefaultText = "errorPresetFailedToLoadDefault";
const char* const loadFailedHeadlineText = "errorPresetFailedToLoadHeadline";
const char* const loadFailedBinaryDataText = "errorPresetFailedToLoadBinaryData";
} // namespace DocumentKeys
