#include "document/PluginStateTransmitter.h"

#include "document/migration/DocumentConverter.h"

#include "core/BoundedInput.h"
#include "core/EventFactory.h"
#include "core/ServiceProvider.h"
#include "document/DocumentBytes.h"
#include "document/LegacyBankStateLoader.h"
#include "document/ModuleStateModelEnvironment.h"
#include "document/TransmitTarget.h"
#include "document/migration/LegacyBankState.h"
#include "state/StateModelUpdateFactory.h"
#include "state/ValueTreeCodec.h"
#include "tables/DocumentKeys.h"
#include "tables/StateIdentifiers.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
bool startsWithTag (const PluginStateLoader::Source& source, const char* tag)
{
    const auto length = std::strlen (tag);
    if (source.data == nullptr || source.size < (int) length + 1)
        return false;
    const auto* bytes = static_cast<const char*> (source.data);
    return bytes[length] == 0 && std::memcmp (bytes, tag, length) == 0;
}

std::shared_ptr<ServiceProvider> providerFor (const std::shared_ptr<ServiceProvider>& given)
{
    return given != nullptr ? given : std::make_shared<ServiceProvider>();
}

/** Assigns the source tree to the target tree through the target's direct modifiers. */
void transferWholeState (StateUpdateContext context, const StateModel& source, StateModel& target)
{
    if (auto* modifier = target.getDirectModifier())
        modifier->assign (source, context);
}
} // namespace

//==============================================================================
PluginStateLoader::Result PluginStateLoader::loadWithFirstMatching (const std::vector<PluginStateLoader*>& loaders,
                                                                    const Source& source,
                                                                    const Result& refused)
{
    for (auto* loader : loaders)
        if (loader->canLoad (source))
            return loader->load (source);
    return refused;
}

//==============================================================================
class PluginStateTransmitter::NullLoader final : public PluginStateLoader
{
public:
    explicit NullLoader (PluginStateTransmitter& owner)
        : m_owner (&owner)
    {
    }

    bool canLoad (const Source& source) const override { return source.data == nullptr; }
    Result load (const Source& source) override { return m_owner->loadDefaultState (source); }

private:
    PluginStateTransmitter* m_owner;
};

// The packed forms: each level of packing inside one is unpacked with it (loadPacked).
class PluginStateTransmitter::ZipLoader final : public PluginStateLoader
{
public:
    explicit ZipLoader (PluginStateTransmitter& owner)
        : m_owner (&owner)
    {
    }

    bool canLoad (const Source& source) const override { return startsWithTag (source, DocumentKeys::zipTag); }
    Result load (const Source& source) override { return m_owner->loadPacked (source); }

private:
    PluginStateTransmitter* m_owner;
};

class PluginStateTransmitter::ZipFileLoader final : public PluginStateLoader
{
public:
    explicit ZipFileLoader (PluginStateTransmitter& owner)
        : m_owner (&owner)
    {
    }

    bool canLoad (const Source& source) const override { return startsWithTag (source, DocumentKeys::zipFileTag); }
    Result load (const Source& source) override { return m_owner->loadPacked (source); }

private:
    PluginStateTransmitter* m_owner;
};

class PluginStateTransmitter::XmlLoader final : public PluginStateLoader
{
public:
    /** How much of the text is searched for the declaration and the root element. */
    static constexpr int headLength = 200;

    explicit XmlLoader (PluginStateTransmitter& owner)
        : m_owner (&owner)
    {
    }

    bool canLoad (const Source& source) const override
    {
        const auto opening = "<" + m_owner->getStateTypeName() + " ";
        const auto limit = opening.length() + headLength;
        if (source.data == nullptr || source.size < limit)
            return false;

        const auto* bytes = static_cast<const char*> (source.data);
        std::string head (bytes, (size_t) limit);
        if (const auto zero = head.find ('\0'); zero != std::string::npos)
            head.resize (zero);
        if (head.rfind ("<?xml", 0) != 0)
            return false;
        const auto o = head.find ("?>");
        if (o == std::string::npos)
            return false;
        const auto t = head.find ('>', o + 2);
        const auto r = head.find (opening.toStdString());
        return t != std::string::npos && r != std::string::npos && o < r && r < t;
    }

    Result load (const Source& source) override
    {
        // One reader counts and parses, as the tools read documents. No document of ours declares anything, nests
        // deep or comes near the size limits: one that does is damaged.
        std::unique_ptr<juce::XmlElement> element;
        const auto outcome = DocumentBytes::readDocumentXml (source.data, (size_t) source.size, element);
        if (outcome != BoundedInput::XmlOutcome::ok)
            return m_owner->damaged();

        // Unpacked bytes are freed once they are elements: a document's bytes, its elements and its tree are never
        // all held at once.
        auto rest = source;
        if (source.unpackedBytes != nullptr)
        {
            source.unpackedBytes->reset();
            rest.data = nullptr;
            rest.size = 0;
            rest.unpackedBytes = nullptr;
        }

        auto tree = DocumentBytes::treeFromXml (std::move (element));
        return m_owner->decodeDocument (tree, rest);
    }

private:
    PluginStateTransmitter* m_owner;
};

//==============================================================================
PluginStateTransmitter::PluginStateTransmitter (const ServiceProvider& serviceProvider,
                                                AbstractDocumentProduct& product)
    : ServiceProviderCarrier (serviceProvider)
    , m_product (&product)
{
    serviceProvider.fillServiceDelayed (m_environmentFactory, ServiceDomain::shared);
    serviceProvider.fillServiceDelayed (m_eventFactory, ServiceDomain::shared);
    serviceProvider.fillServiceDelayed (m_transmitTarget, ServiceDomain::message);

    m_nullLoader = std::make_unique<NullLoader> (*this);
    m_xmlLoader = std::make_unique<XmlLoader> (*this);
    m_zipFileLoader = std::make_unique<ZipFileLoader> (*this);
    m_zipLoader = std::make_unique<ZipLoader> (*this);
    m_legacyLoader = std::make_unique<LegacyBankStateLoader> (*this, m_product->getDocumentConverter());
    m_loaders = { static_cast<PluginStateLoader*> (this),
                  m_nullLoader.get(),
                  m_zipLoader.get(),
                  m_zipFileLoader.get(),
                  m_xmlLoader.get(),
                  m_legacyLoader.get() };

    std::vector<std::pair<juce::String, juce::String>> versions;
    m_product->getKnownDocumentVersions (versions);
    for (const auto& version : versions)
        m_acceptedVersions.add (version.first);
    m_acceptedVersions.sortNatural();
    m_currentVersion =
        m_acceptedVersions.isEmpty() ? juce::String() : m_acceptedVersions[m_acceptedVersions.size() - 1];
}

PluginStateTransmitter::~PluginStateTransmitter() = default;

juce::String PluginStateTransmitter::getStateTypeName() const
{
    const auto& descriptor = m_product->getPluginStateDescriptor();
    if (auto* versioned = dynamic_cast<const VersionedTypeDescriptor*> (&descriptor))
        return versioned->getInner().getName();
    return descriptor.getName();
}

PluginStateLoader::Result PluginStateTransmitter::failure (const juce::String& error) const
{
    Result result;
    result.errors.add (error);
    return result;
}

PluginStateLoader::Result PluginStateTransmitter::damaged() const
{
    return failure (getText (DocumentKeys::loadFailedBinaryDataText));
}

PluginStateLoader::Result PluginStateTransmitter::loadPacked (const Source& outer)
{
    juce::MemoryBlock unpacked;
    if (DocumentBytes::unpack (outer.data, (size_t) juce::jmax (0, outer.size), unpacked)
            != DocumentBytes::UnpackOutcome::ok
        || unpacked.getSize() > (size_t) std::numeric_limits<int>::max())
        return damaged();

    auto inner = outer;
    inner.data = unpacked.getData();
    inner.size = (int) unpacked.getSize();
    inner.unpackedBytes = &unpacked;
    return loadWithFirstMatching (m_loaders, inner, damaged());
}

//==============================================================================
bool PluginStateTransmitter::canLoad (const Source& source) const
{
    const auto type = getStateTypeName().toStdString();
    if (source.data == nullptr || source.size <= (int) type.size())
        return false;
    const auto* bytes = static_cast<const char*> (source.data);
    return bytes[type.size()] == 0 && std::memcmp (bytes, type.data(), type.size()) == 0;
}

PluginStateLoader::Result PluginStateTransmitter::load (const Source& source)
{
    juce::ValueTree tree;
    if (DocumentBytes::isWellFormedValueTreeStream (source.data, (size_t) source.size))
        tree = juce::ValueTree::readFromData (source.data, (size_t) source.size);
    return decodeDocument (tree, source);
}

//==============================================================================
juce::String PluginStateTransmitter::readMetaDataString (const juce::ValueTree& document, const juce::String& key)
{
    const auto metaData = document.getChildWithProperty (StateIdentifiers::id, DocumentKeys::metaData);
    const auto leaf = metaData.getChildWithProperty (StateIdentifiers::id, key);
    if (! leaf.isValid() || leaf.getType() != StateIdentifiers::stringType)
        return {};
    const auto& value = leaf.getProperty (StateIdentifiers::value);
    return value.isVoid() ? juce::String() : value.toString();
}

std::shared_ptr<ServiceProvider> PluginStateTransmitter::startDecoding (Result& result, const Source& source)
{
    result.state = m_product->createPluginState();
    auto& metaData = result.state->getMetaData();
    metaData.requester.set (source.requester);
    if (source.name.isNotEmpty())
        metaData.programName.set (source.name);

    auto provider = providerFor (source.serviceProvider);
    prepareDecoding (*provider, source, *result.state);
    return provider;
}

PluginStateLoader::Result PluginStateTransmitter::decodeDocument (juce::ValueTree& document, const Source& source)
{
    if (! document.isValid())
        return damaged();

    Result result;

    try
    {
        const auto& nameProperty = document.getProperty (DocumentKeys::programName);
        const auto programName = nameProperty.isString() ? nameProperty.toString() : juce::String();
        auto copy = source;
        if (copy.name.isEmpty() && programName.isNotEmpty())
            copy.name = programName;
        document.removeProperty (DocumentKeys::programName, nullptr);

        auto provider = startDecoding (result, copy);
        auto& metaData = result.state->getMetaData();
        ValueTreeTranscoderSettings settings (provider);
        settings.registerInProvider();

        const auto& tagProperty = document.getProperty (DocumentKeys::programTag);
        if (tagProperty.isString())
            metaData.programTag.set (tagProperty.toString());
        document.removeProperty (DocumentKeys::programTag, nullptr);

        // The check reads the version the decoder upgrades from: the root's.
        const auto& versionProperty = document.getProperty (StateIdentifiers::version);
        const auto version = versionProperty.isVoid() ? juce::String() : versionProperty.toString();
        // A document that names no version, or another version without naming the product that wrote it, is
        // damaged; one that names both was written by another version of the product, and says by which.
        const auto writtenBy = readMetaDataString (document, DocumentKeys::productName);
        const auto writtenByVersion = readMetaDataString (document, DocumentKeys::productVersion);
        if (version.isEmpty()
            || (! m_acceptedVersions.contains (version) && writtenBy.isEmpty() && writtenByVersion.isEmpty()))
        {
            result.errors = damaged().errors;
            return result;
        }
        if (! m_acceptedVersions.contains (version))
        {
            result.errors.add ("Document was created with " + writtenBy + " " + writtenByVersion + ".");
            return result;
        }

        ValueTreeDecoder (settings).decode (document,
                                            m_product->getPluginStateDescriptor(),
                                            m_product->getStateModel (*result.state));
        result.serviceProvider = provider;
        result.errors.addArray (settings.getMessages());
        result.warnings.addArray (settings.getWarnings());
        result.success = true;
    }
    catch (const std::bad_alloc&)
    {
        result.success = false;
        result.errors = damaged().errors;
    }
    return result;
}

PluginStateLoader::Result PluginStateTransmitter::decodeLegacyBank (LegacyBankState& bank, const Source& source)
{
    const auto* versioned = dynamic_cast<const VersionedTypeDescriptor*> (&m_product->getPluginStateDescriptor());
    if (versioned == nullptr)
        return failure ("Document of different plugin version not supported.");
    const auto* legacy = dynamic_cast<const VersionedTypeDescriptor::ToValueTreeVersion<LegacyBankState>*> (
        versioned->findVersion ("Legacy"));
    const auto* first = legacy != nullptr ? legacy->getNext() : nullptr;
    if (legacy == nullptr || first == nullptr || ! legacy->getConverter())
        return failure ("Legacy document not supported.");

    Result result;
    try
    {
        bank.version = "legacy " + juce::String (LegacyBankState::latestVersion);
        bank.productName = m_product->getProductDisplayName();
        bank.productVersion = "legacy";

        auto copy = source;
        if (copy.name.isEmpty())
            copy.name = LegacyBank::readProgramName (bank);

        auto provider = startDecoding (result, copy);
        ValueTreeTranscoderSettings settings (provider);
        settings.registerInProvider();

        juce::ValueTree tree (StateIdentifiers::pluginState);
        ValueTreeAccessor accessor (tree, settings);
        legacy->getConverter() (&bank, accessor, provider.get());
        tree.setProperty (StateIdentifiers::version, first->getName(), nullptr);
        first->decode (accessor, m_product->getStateModel (*result.state), provider.get());

        result.serviceProvider = provider;
        result.errors.addArray (settings.getMessages());
        result.warnings.addArray (settings.getWarnings());
        result.success = true;
    }
    catch (const std::bad_alloc&)
    {
        result = damaged();
    }
    return result;
}

//==============================================================================
PluginStateLoader::Result PluginStateTransmitter::loadDefaultState (const Source& source)
{
    Result result;
    result.state = m_product->createPluginState();
    auto& metaData = result.state->getMetaData();
    metaData.requester.set (source.requester);
    if (source.name.isNotEmpty())
        metaData.programName.set (source.name);

    auto provider = providerFor (source.serviceProvider);
    prepareDecoding (*provider, source, *result.state);
    ValueTreeTranscoderSettings settings (provider);
    settings.registerInProvider();
    result.serviceProvider = provider;
    result.errors.addArray (settings.getMessages());
    result.warnings.addArray (settings.getWarnings());
    result.success = true;
    createLoadEnvironment (result, source.requester);
    return result;
}

void PluginStateTransmitter::createLoadEnvironment (Result& result, LoadingRequester requester)
{
    if (m_environmentFactory == nullptr || result.state == nullptr)
        return;
    std::shared_ptr<ModuleStateModelEnvironment> environment =
        m_environmentFactory->create (getLoadingRequesterName (requester));
    visitStateModelEnvironments (*environment, *result.state);
    result.environment = std::move (environment);
}

PluginStateLoader::Result PluginStateTransmitter::loadDocument (const Source& source)
{
    Result result;
    try
    {
        // What a packed document may unpack to bounds a plain one too: no document of ours comes near it.
        result = source.size > maxInflatedSize ? damaged() : loadWithFirstMatching (m_loaders, source, damaged());
    }
    catch (const std::bad_alloc&)
    {
        result = damaged();
    }

    if (result.success)
        createLoadEnvironment (result, source.requester);
    afterLoad (result);

    if (result.success)
        result.message = getText (DocumentKeys::loadSuccessText);
    else
        result.message = getText (source.requester == LoadingRequester::Default ? DocumentKeys::loadFailedDefaultText
                                                                                : DocumentKeys::loadFailedText);
    return result;
}

PluginStateLoader::Result PluginStateTransmitter::loadStartupDocument()
{
    if (m_customDefaultSource.data == nullptr)
        return loadDocument (m_defaultSource);

    auto custom = loadDocument (m_customDefaultSource);
    if (custom.success)
        return custom;

    // A custom start-up document that cannot be read must not leave the plug-in without a state.
    auto fallback = loadDocument (m_defaultSource);
    fallback.warnings.addArray (custom.errors);
    return fallback;
}

bool PluginStateTransmitter::loadAndTransmit (const Source& source)
{
    auto result = loadDocument (source);
    return transmitLoaded (result);
}

bool PluginStateTransmitter::restoreHostState (const void* data, int size)
{
    auto result = loadHostState (data, size);
    return transmitLoaded (result);
}

PluginStateTransmitter::Result PluginStateTransmitter::loadHostState (const void* data, int size)
{
    Source source;
    source.data = size > 0 ? data : nullptr;
    source.size = source.data != nullptr ? size : 0;
    source.requester = LoadingRequester::Daw;
    if (source.data == nullptr)
    {
        auto result = damaged();
        result.message = getText (DocumentKeys::loadFailedText);
        return result;
    }
    return loadDocument (source);
}

bool PluginStateTransmitter::transmitLoaded (Result& result)
{
    prepareLoaded (result);
    return transmitPrepared (result);
}

bool PluginStateTransmitter::prepareLoaded (Result& result)
{
    if (result.success && (result.state == nullptr || m_transmitTarget == nullptr))
    {
        // A state that reaches no live tree is not loaded: say so rather than report success.
        result.success = false;
        result.errors.add ("No live state to load into.");
        result.message = getText (DocumentKeys::loadFailedText);
    }
    if (result.success)
    {
        checkConsistency (*m_transmitTarget, result);
        result.state->getMetaData().pluginStateDirty.set (false);
    }
    return result.success;
}

bool PluginStateTransmitter::transmitPrepared (Result& result)
{
    if (result.success)
    {
        beforeTransmit (*m_transmitTarget, result);
        transmit (*m_transmitTarget, result);
    }
    notifyResult (result);
    return result.success;
}

void PluginStateTransmitter::checkConsistency (TransmitTarget&, Result& result)
{
    auto* service = getServiceProvider().findService<PluginStateConsistencyService> (ServiceDomain::shared);
    if (service != nullptr)
        service->checkAndRepair (result);
}

void PluginStateTransmitter::transmit (TransmitTarget& target, Result& result)
{
    std::shared_ptr<StateModel> source = result.state;
    auto& factory = target.getUpdateFactory();
    factory.postWholeTreeUpdate (StateUpdateContext::make (StateUpdateContext::forced),
                                 std::move (source),
                                 factory.getTarget()->getGeneration() + 1);
}

void PluginStateTransmitter::notifyResult (const Result& result)
{
    juce::String text;
    if (! result.errors.isEmpty())
        text = "Errors:\n- " + result.errors.joinIntoString ("\n- ") + "\n\n";
    if (! result.warnings.isEmpty())
        text += "Warnings:\n- " + result.warnings.joinIntoString ("\n- ") + "\n\n";

    if (m_eventFactory == nullptr)
        return;
    if (text.isNotEmpty())
        m_eventFactory->post (StringEvent (2, getText (DocumentKeys::loadFailedHeadlineText) + "\n" + text), nullptr);
    if (result.message.isNotEmpty())
        m_eventFactory->post (StringEvent (1, result.message), nullptr);
}

//==============================================================================
void PluginStateTransmitter::fillSnapshot (const AbstractDocumentState& live, PluginStateSnapshot& snapshot)
{
    StateUpdateContext context;
    if (snapshot.state != nullptr)
        transferWholeState (context, live, *snapshot.state);
}

void PluginStateTransmitter::writeLiveState (const AbstractDocumentState& live,
                                             juce::MemoryBlock& destination,
                                             juce::int64 timestamp)
{
    PluginStateSnapshot snapshot (destination);
    snapshot.state = m_product->createPluginState();
    snapshot.timestamp = timestamp;
    fillSnapshot (live, snapshot);
    writeDocument (snapshot);
}

void PluginStateTransmitter::writeDocument (PluginStateSnapshot& snapshot)
{
    if (snapshot.state == nullptr)
        return;
    auto& state = *snapshot.state;
    auto& metaData = state.getMetaData();
    metaData.version.set (m_currentVersion);
    metaData.productName.set (m_product->getProductDisplayName());
    metaData.productVersion.set (m_product->getProductVersionText());
    metaData.requester.set (LoadingRequester::Default);
    if (snapshot.name.isNotEmpty())
        metaData.programName.set (snapshot.name);

    auto provider = providerFor (snapshot.serviceProvider);
    prepareEncoding (*provider, state);
    juce::ValueTree tree;
    {
        ValueTreeTranscoderSettings settings (provider);
        tree = ValueTreeEncoder (settings).encode (m_product->getStateModel (state),
                                                   m_product->getPluginStateDescriptor());
    }

    tree.setProperty (DocumentKeys::programName, metaData.programName.getValue(), nullptr);
    const auto tag = snapshot.tag.has_value() ? *snapshot.tag : metaData.programTag.getValue();
    if (tag.isNotEmpty())
        tree.setProperty (DocumentKeys::programTag, tag, nullptr);
    if (snapshot.timestamp != 0)
        tree.setProperty (DocumentKeys::timestamp, snapshot.timestamp, nullptr);

    juce::MemoryOutputStream out (snapshot.destination, true);
    switch (m_format)
    {
        case Format::Zip:
        {
            out.write (DocumentKeys::zipTag, std::strlen (DocumentKeys::zipTag) + 1);
            juce::GZIPCompressorOutputStream zip (out, -1, 0); // zlib header, default level
            tree.writeToStream (zip);
            zip.flush();
            break;
        }
        case Format::Xml:
            if (auto xml = tree.createXml())
                out << xml->toString();
            break;
        case Format::ZipFile:
        {
            juce::MemoryBlock xmlBytes;
            {
                juce::MemoryOutputStream xmlOut (xmlBytes, false);
                if (auto xml = tree.createXml())
                    xmlOut << xml->toString();
            }
            out.write (DocumentKeys::zipFileTag, std::strlen (DocumentKeys::zipFileTag) + 1);
            juce::ZipFile::Builder builder;
            builder.addEntry (new juce::MemoryInputStream (xmlBytes, true),
                              9,
                              DocumentKeys::zipFileEntry,
                              juce::Time::getCurrentTime());
            builder.writeToStream (out, nullptr);
            break;
        }
        case Format::Stream:
        default:
            tree.writeToStream (out);
            break;
    }
    out.flush();
}

const AbstractDocumentConverterWrapper& AbstractDocumentProduct::getDocumentConverter()
{
    return DocumentConverter::getShared();
}
