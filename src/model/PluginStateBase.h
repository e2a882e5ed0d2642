#pragma once

#include "core/Service.h"
#include "core/ServiceProviderCarrier.h"
#include "document/AbstractDocumentState.h"
#include "state/ClassDescriptorBuilder.h"
#include "state/FloatState.h"

/** The root of a plug-in state tree as the rest of the system knows it: a composite state holding the document
    metadata ("metaData", always the first member of a document), the services it was built with, and the main
    volume. One copy per side is registered as the service "PluginStateBase" of its domain. Never created on its
    own: the concrete root is PluginState. Thread of its tree's domain. */
class PluginStateBase : public AbstractDocumentState, public ServiceProviderCarrier, public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (PluginStateBase)

    explicit PluginStateBase (const ServiceProvider& serviceProvider);
    ~PluginStateBase() override;

    PluginStateMetaData metaData;

    PluginStateMetaData& getMetaData() override { return metaData; }
    /** The master volume leaf ("mainVolume"). */
    virtual FloatState& getMainVolume() = 0;

    /** The type name of every plug-in state document's root element. */
    static const juce::String& getTypeName();
    /** The base descriptor: type "PluginState" with the single member "metaData", unversioned. */
    static const TypeDescriptor& getStaticDescriptor();
    /** A builder holding the base members, for the concrete root's descriptor to take over. */
    static ClassDescriptorBuilder<PluginStateBase, ComplexStateModelDescriptor<PluginStateBase>> buildDescriptor();

    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }
    /** Roots are made only by the product factory; the descriptor never creates one. */
    ComplexStateModel* createEmpty() const override { return nullptr; }

private:
    JUCE_DECLARE_NON_COPYABLE (PluginStateBase)
};
