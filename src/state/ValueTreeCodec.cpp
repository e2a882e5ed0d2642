#include "state/ValueTreeCodec.h"

#include "core/ServiceProvider.h"
#include "state/ValueTreeChildIndex.h"
#include "tables/StateIdentifiers.h"

namespace ids = StateIdentifiers;

//==============================================================================
ValueTreeTranscoderSettings::~ValueTreeTranscoderSettings()
{
    if (m_registered && m_provider != nullptr)
        m_provider->removeExternalService (ServiceDomain::shared, getServiceIdentifier(), this);
}

void ValueTreeTranscoderSettings::registerInProvider()
{
    if (m_provider == nullptr)
        return;
    m_provider->addExternalService (ServiceDomain::shared, getServiceIdentifier(), this);
    m_registered = true;
}

void TransientVersionedValueVisitor::visitMember (const AbstractMember& member, void* memberValue)
{
    if (member.isTransient())
        return;
    visitVariable (member, memberValue);
}

//==============================================================================
ValueTreeEncoder::ValueTreeEncoder (ValueTreeTranscoderSettings& settings, juce::ValueTree root)
    : TransientVersionedValueVisitor (settings)
    , m_root (std::move (root))
{
}

juce::ValueTree ValueTreeEncoder::encode (void* value, const TypeDescriptor& descriptor)
{
    if (auto* versioned = dynamic_cast<const VersionedTypeDescriptor*> (&descriptor))
        m_pendingVersion = versioned->getCurrentVersionName();

    descriptor.visit (*this, value);
    auto tree = takeTree();
    m_pendingVersion.clear();
    return tree;
}

juce::ValueTree ValueTreeEncoder::takeTree()
{
    auto tree = m_root;
    m_root = juce::ValueTree();
    return tree;
}

juce::ValueTree ValueTreeEncoder::createElement (const juce::String& typeName)
{
    juce::ValueTree element{ juce::Identifier (typeName.isNotEmpty() ? typeName : juce::String ("unnamed")) };

    if (m_pendingId.isNotEmpty())
        element.setProperty (ids::id, m_pendingId, nullptr);

    if (m_pendingVersion.isNotEmpty())
    {
        element.setProperty (ids::version, m_pendingVersion, nullptr);
        m_pendingVersion.clear(); // only the root element carries the version
    }

    if (m_root.isValid())
        m_root.appendChild (element, nullptr);
    else
        m_root = element;

    return element;
}

void ValueTreeEncoder::visitPrimitive (const PrimitiveTypeDescriptor& descriptor, void* value)
{
    auto element = createElement (descriptor.getName());
    element.setProperty (ids::value, descriptor.toVar (value), nullptr);
}

ValueVisitor* ValueTreeEncoder::beginComplex (const ComplexTypeDescriptor& descriptor, void* value)
{
    auto element = createElement (descriptor.getName());
    if (descriptor.isEmptyValue (value))
        return nullptr;
    return new ValueTreeEncoder (*m_settings, element);
}

void ValueTreeEncoder::endComplex (const ComplexTypeDescriptor&, void*, ValueVisitor* sub)
{
    delete sub;
}

ValueVisitor* ValueTreeEncoder::beginEnumeration (const EnumerationTypeDescriptor& descriptor, void*, int&)
{
    auto element = createElement (descriptor.getName());
    return new ValueTreeEncoder (*m_settings, element);
}

void ValueTreeEncoder::visitElement (int, const TypeDescriptor& elementDescriptor, void* element)
{
    m_pendingId.clear();
    elementDescriptor.visit (*this, element);
}

void ValueTreeEncoder::endEnumeration (const EnumerationTypeDescriptor&, void*, ValueVisitor* sub)
{
    delete sub;
}

ValueVisitor* ValueTreeEncoder::beginPointer (const PointerTypeDescriptor& descriptor, void* value)
{
    if (descriptor.getPointee (value) != nullptr)
        return this;

    const auto& subtypes = descriptor.getSubtypes();
    auto element =
        createElement (subtypes.empty() ? descriptor.getName() : subtypes.front()->getDescriptor().getName());
    element.setProperty (ids::empty, true, nullptr);
    return nullptr;
}

void ValueTreeEncoder::visitVariable (const VariableDescriptor& variable, void* value)
{
    m_pendingId = variable.getName();
    variable.getType().visit (*this, value);
}

//==============================================================================
ValueTreeDecoder::ValueTreeDecoder (ValueTreeTranscoderSettings& settings, juce::ValueTree root)
    : TransientVersionedValueVisitor (settings)
    , m_root (root)
    , m_current (root)
{
}

void ValueTreeDecoder::setTree (const juce::ValueTree& tree)
{
    m_root = tree;
    m_current = tree;
}

void ValueTreeDecoder::resetTree()
{
    m_root = juce::ValueTree();
    m_current = juce::ValueTree();
    m_members.reset();
}

void ValueTreeDecoder::decode (juce::ValueTree tree, const TypeDescriptor& descriptor, void* object)
{
    auto* versioned = dynamic_cast<const VersionedTypeDescriptor*> (&descriptor);
    if (versioned == nullptr)
    {
        setTree (tree);
        descriptor.visit (*this, object);
        resetTree();
        return;
    }

    const auto& versions = versioned->getVersions();
    if (versions.empty())
    {
        m_settings->addMessage ("Unknown document version: ");
        return;
    }

    if (! tree.isValid() || ! tree.hasProperty (ids::version))
    {
        // Without a version no upgrade step can be chosen: nothing is decoded (the object keeps what it holds), and
        // the load must not look like a success.
        m_settings->addMessage ("Missing document version");
        return;
    }
    const auto versionName = tree.getProperty (ids::version).toString();

    auto* version = versioned->findVersion (versionName);
    if (version == nullptr)
    {
        m_settings->addMessage ("Unknown document version: " + versionName);
        return;
    }

    ValueTreeAccessor accessor (tree, *m_settings);
    version->decode (accessor, object, m_settings->getServiceProvider());
}

void VersionedTypeDescriptor::ValueTreeVersion::decode (ValueTreeAccessor& accessor,
                                                        void* object,
                                                        ServiceProvider* provider) const
{
    if (m_next != nullptr)
    {
        m_translator (accessor, provider);
        accessor.getTree().setProperty (ids::version, m_next->getName(), nullptr);
        m_next->decode (accessor, object, provider);
        return;
    }

    ValueTreeDecoder decoder (accessor.getSettings());
    decoder.decode (accessor.getTree(), getOwner().getInner(), object);
}

bool ValueTreeDecoder::checkElement (const TypeDescriptor& descriptor)
{
    if (! m_current.isValid())
    {
        m_settings->addMessage ("Missing element: " + descriptor.getName());
        return false;
    }

    const auto type = m_current.getType().toString();
    if (type != descriptor.getName())
    {
        m_settings->addMessage ("Element " + descriptor.getName() + " expected, but found " + type);
        return false;
    }
    return true;
}

void ValueTreeDecoder::visitPrimitive (const PrimitiveTypeDescriptor& descriptor, void* value)
{
    if (! checkElement (descriptor))
        return;
    if (m_current.hasProperty (ids::value))
        descriptor.fromVar (m_current.getProperty (ids::value), value);
}

ValueVisitor* ValueTreeDecoder::beginComplex (const ComplexTypeDescriptor& descriptor, void*)
{
    if (! checkElement (descriptor))
        return nullptr;
    if (m_current.getNumProperties() == 0 && m_current.getNumChildren() == 0)
        return nullptr;
    return new ValueTreeDecoder (*m_settings, m_current);
}

void ValueTreeDecoder::endComplex (const ComplexTypeDescriptor& descriptor, void* value, ValueVisitor* sub)
{
    descriptor.completeAfterDecode (value);
    delete sub;
}

ValueVisitor* ValueTreeDecoder::beginEnumeration (const EnumerationTypeDescriptor& descriptor, void*, int& count)
{
    if (! checkElement (descriptor))
    {
        count = 0;
        return nullptr;
    }
    count = m_current.getNumChildren();
    return new ValueTreeDecoder (*m_settings, m_current);
}

void ValueTreeDecoder::visitElement (int index, const TypeDescriptor& elementDescriptor, void* element)
{
    m_current = m_root.getChild (index);
    elementDescriptor.visit (*this, element);
}

void ValueTreeDecoder::endEnumeration (const EnumerationTypeDescriptor& descriptor, void* value, ValueVisitor* sub)
{
    descriptor.completeAfterDecode (value);
    delete sub;
}

ValueVisitor* ValueTreeDecoder::beginPointer (const PointerTypeDescriptor& descriptor, void* value)
{
    const auto& subtypes = descriptor.getSubtypes();

    if (! m_current.isValid())
    {
        m_settings->addMessage (
            "Missing element: "
            + (subtypes.empty() ? descriptor.getName() : subtypes.front()->getDescriptor().getName()));
        descriptor.releasePointee (value);
        return nullptr;
    }

    const auto type = m_current.getType().toString();
    const SubtypeDescriptor* matched = nullptr;
    for (const auto& subtype : subtypes)
    {
        if (subtype->getDescriptor().getName() == type)
        {
            matched = subtype.get();
            break;
        }
    }

    if (matched == nullptr)
    {
        m_settings->addMessage ("Found unexpected element: " + type);
        descriptor.releasePointee (value);
        return nullptr;
    }

    if (! checkElement (matched->getDescriptor()))
        return nullptr;

    if (static_cast<bool> (m_current.getProperty (ids::empty, false)))
    {
        descriptor.releasePointee (value);
        return nullptr;
    }

    if (descriptor.getPointee (value) == nullptr)
    {
        auto* instance = matched->createInstance();
        if (instance == nullptr)
            return nullptr;
        descriptor.setPointee (value, instance);
    }

    return this;
}

void ValueTreeDecoder::visitVariable (const VariableDescriptor& variable, void* value)
{
    m_current = ValueTreeChildIndex::findChild (m_root, variable.getName(), m_members);
    m_currentVariable = &variable;

    if (m_current.isValid())
    {
        variable.getType().visit (*this, value);
        return;
    }

    if (variable.hasFlag (OptionalMemberTag))
        return;

    const auto owner = variable.getOwner() != nullptr ? variable.getOwner()->getName() : juce::String();
    m_settings->addMessage (owner + " expects field " + variable.getName());
}

juce::String ValueTreeDecoder::describeCurrentValue() const
{
    if (m_currentVariable != nullptr)
    {
        const auto owner =
            m_currentVariable->getOwner() != nullptr ? m_currentVariable->getOwner()->getName() : juce::String();
        return owner + " field " + m_currentVariable->getName();
    }
    return "Element " + m_current.getType().toString();
}

void ValueTreeDecoder::reportClampedValue (const juce::String& valueText, const juce::String& usedText)
{
    m_settings->addWarning (describeCurrentValue() + " has out-of-range value " + valueText + ", " + usedText
                            + " used");
}

void ValueTreeDecoder::reportUnusableValue (const juce::String& valueText)
{
    m_settings->addMessage (describeCurrentValue() + " has unusable value " + valueText + ", default used");
}
