#pragma once

#include "document/PluginStateMetaData.h"

/** What the document road needs of a whole plug-in state: a composite state that holds its document metadata.
    The plug-in state root derives from it. Thread of its tree's domain. */
class AbstractDocumentState : public ComplexStateModel
{
public:
    virtual PluginStateMetaData& getMetaData() = 0;
    const PluginStateMetaData& getMetaData() const { return const_cast<AbstractDocumentState*> (this)->getMetaData(); }
};

/** The product operations the document road uses: fresh states, the accepted document versions, the versioned state
    descriptor, the product texts written into documents and the outcome texts of loads. Any thread. */
class AbstractDocumentConverterWrapper;

class AbstractDocumentProduct
{
public:
    virtual ~AbstractDocumentProduct() = default;

    /** A new state with default values, owned by the caller. */
    virtual std::unique_ptr<AbstractDocumentState> createPluginState() = 0;
    /** The accepted document versions as (version, text) pairs. */
    virtual void getKnownDocumentVersions (std::vector<std::pair<juce::String, juce::String>>& versions) = 0;
    /** The versioned descriptor of the state; its inner descriptor's name is the document root type. */
    virtual const TypeDescriptor& getPluginStateDescriptor() = 0;
    /** The address the state descriptor expects for the state (the concrete class's, through its binding). */
    virtual void* getStateModel (AbstractDocumentState& state) = 0;
    /** The display name written as "productName" (for example "Kestrelon 3"). */
    virtual juce::String getProductDisplayName() = 0;
    /** The version text written as "productVersion". */
    virtual juce::String getProductVersionText() = 0;
    /** The catalogue text of a key (the outcome texts of loads); the key itself when the catalogue has none. */
    virtual juce::String getText (const juce::String& key) { return key; }
    /** The converter of legacy program chunks that the legacy bank loader uses (the process-wide one). */
    virtual const AbstractDocumentConverterWrapper& getDocumentConverter();
};
