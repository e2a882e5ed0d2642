#include "document/PluginStateMetaData.h"

#include "tables/DocumentKeys.h"

const juce::String& getLoadingRequesterName (LoadingRequester requester)
{
    static const juce::String names[] = { "Default", "Daw", "PresetManager", "Unknown" };
    const auto index = (int) requester;
    return names[index >= 0 && index < 4 ? index : 3];
}

const TypeDescriptor& PluginStateMetaData::getStaticDescriptor()
{
    using Builder = ClassDescriptorBuilder<PluginStateMetaData, ComplexStateModelDescriptor<PluginStateMetaData>>;
    static const auto descriptor = TypeDescriptorBuilder::build (
        Builder (DocumentKeys::metaDataType)
            .withMember (DocumentKeys::version, &PluginStateMetaData::version)
            .withMember (DocumentKeys::productName, &PluginStateMetaData::productName)
            .withMember (DocumentKeys::productVersion, &PluginStateMetaData::productVersion)
            .withMember (DocumentKeys::requester, &PluginStateMetaData::requester)
            .withFlag (TransientFlag)
            .withMember (DocumentKeys::pluginStateDirty, &PluginStateMetaData::pluginStateDirty)
            .withFlag (TransientFlag)
            .withMember ("disposer", &PluginStateMetaData::disposer)
            .withFlag (TransientFlag)
            .withMember (DocumentKeys::programNameMember, &PluginStateMetaData::programName)
            .withFlag (TransientFlag)
            .withMember (DocumentKeys::programTagMember, &PluginStateMetaData::programTag)
            .withFlag (TransientFlag)
            .withMember (DocumentKeys::editorOpen, &PluginStateMetaData::editorOpen)
            .withFlag (TransientFlag));
    return *descriptor;
}
