#include "model/PluginStateBase.h"

PluginStateBase::PluginStateBase (const ServiceProvider& serviceProvider)
    : ServiceProviderCarrier (serviceProvider)
{
}

PluginStateBase::~PluginStateBase() = default;

const juce::String& PluginStateBase::getTypeName()
{
    static const juce::String name{ "PluginState" };
    return name;
}

ClassDescriptorBuilder<PluginStateBase, ComplexStateModelDescriptor<PluginStateBase>> PluginStateBase::buildDescriptor()
{
    ClassDescriptorBuilder<PluginStateBase, ComplexStateModelDescriptor<PluginStateBase>> builder (getTypeName());
    builder.withMember ("metaData", &PluginStateBase::metaData);
    return builder;
}

const TypeDescriptor& PluginStateBase::getStaticDescriptor()
{
    static const auto descriptor = TypeDescriptorBuilder::build (buildDescriptor());
    return *descriptor;
}
