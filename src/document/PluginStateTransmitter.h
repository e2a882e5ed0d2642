#pragma once

#include "core/Service.h"
#include "core/ServiceProviderCarrier.h"
#include "document/DocumentBytes.h"
#include "document/PluginStateLoader.h"

#include <optional>

class EventFactory;
class LegacyBankStateLoader;
struct LegacyBankState;
class ModuleStateModelEnvironmentFactory;
class TransmitTarget;

/** What the document writer is asked to write: a fresh state that receives a copy of the live tree, the name and tag
    to stamp, the time of writing and where the bytes go. */
struct PluginStateSnapshot
{
    explicit PluginStateSnapshot (juce::MemoryBlock& destinationToUse)
        : destination (destinationToUse)
    {
    }

    /** The document is appended here. */
    juce::MemoryBlock& destination;
    /** Program name to stamp; empty keeps the state's own. */
    juce::String name;
    /** When present, the tag to write (an empty one writes none); when absent, the state's own tag. */
    std::optional<juce::String> tag;
    /** Services for the encoder; null: a fresh provider is made. */
    std::shared_ptr<ServiceProvider> serviceProvider;
    /** The state to encode (a fresh state filled from the live one). */
    std::shared_ptr<AbstractDocumentState> state;
    /** Milliseconds since 1970; 0 writes no "timestamp". */
    juce::int64 timestamp = 0;
};

/** A service that checks (and may repair) a loaded state before it is handed to the live tree. Registered in the
    shared domain as "PluginStateConsistencyService". */
class PluginStateConsistencyService : public ServiceProviderCarrier, public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (PluginStateConsistencyService)

    using ServiceProviderCarrier::ServiceProviderCarrier;
    /** Repairs the result's loaded state (never the live one); the result's service provider is the load source's.
        Thread of the load. */
    virtual void checkAndRepair (PluginStateLoader::Result& result) = 0;
};

/** The one road of whole-state documents: every load is taken by the first accepting loader (value-tree stream,
    no data, "#zip#", "#zipFile#", XML, then legacy bank programs), its version is checked, it is
    decoded and upgraded into a fresh state, bound, checked and copied into the live trees with one root update; the
    outcome is posted as text events. Writing stamps the metadata and encodes in the chosen format.

    Documents are bounded: at most maxInflatedSize bytes, plain or unpacked (a packed form may hold another, at any
    depth, the levels together within that size: DocumentBytes::unpack), and the tree limits of
   DocumentBytes::documentLimits; a zlib stream that is truncated or damaged fails as a whole. Every refusal is told
   with the damaged-data text (damaged). Message thread (and the thread that builds the processor for the start-up
   load). */
class PluginStateTransmitter : public ServiceProviderCarrier, private PluginStateLoader, public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (PluginStateTransmitter)

    /** Format of written documents. */
    enum class Format : int
    {
        Stream = 0,
        Zip = 1,
        Xml = 2,
        ZipFile = 3
    };

    static constexpr juce::int64 maxInflatedSize = DocumentBytes::maxUnpackedSize;
    /** The longest preset name, in characters, that a document of this product carries. */
    static constexpr int defaultMaxNameLength = 32;

    /** Looks up the environment factory, the event factory (shared domain) and the transmit target (message domain),
        now or when they are registered. */
    PluginStateTransmitter (const ServiceProvider& serviceProvider, AbstractDocumentProduct& product);
    ~PluginStateTransmitter() override;

    using Source = PluginStateLoader::Source;
    using Result = PluginStateLoader::Result;

    /** Loads without handing over. */
    Result loadDocument (const Source& source);
    /** Loads, checks, hands over and reports; returns whether the load succeeded. A failed load leaves the live state
        untouched. Host restores use this with the requester Daw. */
    bool loadAndTransmit (const Source& source);
    /** Restores the state the host saved: a load with the requester Daw that replaces the live state only when it
        succeeds and reports its outcome like every other load. Message thread. */
    bool restoreHostState (const void* data, int size);
    /** The load step of restoreHostState, without handing over or reporting (transmitLoaded does both). An empty
        host chunk is no document: it fails, so that the live state is kept rather than reset to the default. */
    Result loadHostState (const void* data, int size);
    /** Runs the steps after a successful load: check, clear the dirty flag, hand over; then reports. */
    bool transmitLoaded (Result& result);
    /** The steps of transmitLoaded before the hand-over: a success that no live tree would take becomes a failure;
        otherwise the state is checked and marked unchanged. Thread of the load, on a state no other thread sees yet.
        Returns whether the state can be handed over. */
    bool prepareLoaded (Result& result);
    /** The rest of transmitLoaded for a prepared result: hands a successful state over, then reports. Message
        thread. */
    bool transmitPrepared (Result& result);
    /** Posts the error and warning text (id 2) and the outcome message (id 1). */
    void notifyResult (const Result& result);

    /** Checks and decodes a document tree into a fresh state. */
    Result decodeDocument (juce::ValueTree& document, const Source& source);
    /** Converts a legacy bank program into a version "14" tree through the state descriptor's "Legacy" entry and
        upgrades and decodes it into a fresh state. */
    Result decodeLegacyBank (LegacyBankState& bank, const Source& source);

    /** Copies the live state into the snapshot's state (each model's default change kind). */
    virtual void fillSnapshot (const AbstractDocumentState& live, PluginStateSnapshot& snapshot);
    /** Stamps the snapshot's metadata and appends the document in the current format. */
    void writeDocument (PluginStateSnapshot& snapshot);
    /** A fresh state filled from the live one, written with the given format. Thread that owns the live tree. */
    void writeLiveState (const AbstractDocumentState& live, juce::MemoryBlock& destination, juce::int64 timestamp);

    Format getFormat() const noexcept { return m_format; }
    void setFormat (Format format) noexcept { m_format = format; }

    /** The most characters a preset name may have: the preset-name dialogs and the browser's search field accept no
        more. */
    int getMaxNameLength() const noexcept { return m_maxNameLength; }
    void setMaxNameLength (int length) noexcept { m_maxNameLength = juce::jmax (1, length); }

    /** The source of the start-up load and the default-state command. */
    const Source& getDefaultSource() const noexcept
    {
        return m_customDefaultSource.data != nullptr ? m_customDefaultSource : m_defaultSource;
    }
    /** The product's built-in default document, whatever the start-up source is. */
    const Source& getBuiltInDefaultSource() const noexcept { return m_defaultSource; }
    bool hasCustomDefaultSource() const noexcept { return m_customDefaultSource.data != nullptr; }
    /** Replaces the default source (the bytes must outlive the transmitter or the next call). */
    void setCustomDefaultSource (const Source& source) { m_customDefaultSource = source; }
    /** Loads the start-up document; when a custom start-up document fails, falls back to the default one and keeps
        the first attempt's errors as warnings. */
    Result loadStartupDocument();

    const juce::StringArray& getAcceptedVersions() const noexcept { return m_acceptedVersions; }
    const juce::String& getCurrentVersion() const noexcept { return m_currentVersion; }
    const std::vector<PluginStateLoader*>& getLoaders() const noexcept { return m_loaders; }
    AbstractDocumentProduct& getProduct() const noexcept { return *m_product; }

    /** Appends a loader after the built-in ones (the legacy loader goes last). */
    void addLoader (PluginStateLoader& loader) { m_loaders.push_back (&loader); }

    /** A failed load whose one error is the damaged-data text: how every refused document is told to the user,
        whatever refused it (no loader takes it, it is too large or malformed, it names no version). */
    Result damaged() const;

    /** The metadata string of a document ("version", "productName", "productVersion"), or empty. */
    static juce::String readMetaDataString (const juce::ValueTree& document, const juce::String& key);

protected:
    /** A fresh default state (the no-data load). */
    virtual Result loadDefaultState (const Source& source);
    virtual void beforeTransmit (TransmitTarget&, Result&) {}
    virtual void checkConsistency (TransmitTarget& target, Result& result);
    /** Hands the loaded state to the live trees with one root update of change kind 5. */
    virtual void transmit (TransmitTarget& target, Result& result);
    virtual void afterLoad (Result&) {}
    virtual void prepareDecoding (ServiceProvider&, const Source&, AbstractDocumentState&) {}
    virtual void prepareEncoding (ServiceProvider&, AbstractDocumentState&) {}

private:
    class NullLoader;
    class ZipLoader;
    class ZipFileLoader;
    class XmlLoader;

    bool canLoad (const Source& source) const override;
    Result load (const Source& source) override;

    Result failure (const juce::String& error) const;
    /** A packed document ("#zip#", "#zipFile#"): its every level unpacked (DocumentBytes::unpack), then the document
        inside through the loaders; its unpacked bytes are the load's own, which the XML loader frees early. */
    Result loadPacked (const Source& outer);
    /** A fresh state with the source's requester and name in the result, and the load's prepared service provider. */
    std::shared_ptr<ServiceProvider> startDecoding (Result& result, const Source& source);
    void createLoadEnvironment (Result& result, LoadingRequester requester);
    juce::String getStateTypeName() const;
    juce::String getText (const char* key) const { return m_product->getText (key); }

    AbstractDocumentProduct* m_product;
    ModuleStateModelEnvironmentFactory* m_environmentFactory = nullptr;
    EventFactory* m_eventFactory = nullptr;
    TransmitTarget* m_transmitTarget = nullptr;
    Source m_defaultSource;
    Source m_customDefaultSource;
    Format m_format = Format::Zip;
    int m_maxNameLength = defaultMaxNameLength;
    std::unique_ptr<NullLoader> m_nullLoader;
    std::unique_ptr<XmlLoader> m_xmlLoader;
    std::unique_ptr<ZipFileLoader> m_zipFileLoader;
    std::unique_ptr<ZipLoader> m_zipLoader;
    std::unique_ptr<LegacyBankStateLoader> m_legacyLoader;
    std::vector<PluginStateLoader*> m_loaders;
    juce::StringArray m_acceptedVersions;
    juce::String m_currentVersion;
};
