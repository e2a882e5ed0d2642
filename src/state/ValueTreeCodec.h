#pragma once

#include "core/Service.h"
#include "state/ClassDescriptor.h"
#include "state/SequenceDescriptors.h"
#include "state/TypeDescriptor.h"
#include "state/VersionedTypeDescriptor.h"

#include <memory>

class ServiceProvider;
class ValueTreeChildIndex;

/** The settings of one encode or decode: the service provider handed to conversion functions and upgrade steps (may
    be empty) and the messages a decode collects, in the order they were found. */
class ValueTreeTranscoderSettings : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (ValueTreeTranscoderSettings)

    explicit ValueTreeTranscoderSettings (std::shared_ptr<ServiceProvider> provider = {})
        : m_provider (std::move (provider))
    {
    }

    /** Removes the registration that `registerInProvider` made, if there is one. */
    ~ValueTreeTranscoderSettings() override;

    ValueTreeTranscoderSettings (const ValueTreeTranscoderSettings&) = delete;
    ValueTreeTranscoderSettings& operator= (const ValueTreeTranscoderSettings&) = delete;

    /** Registers these settings, without ownership, in the provider's shared domain, where the conversion functions
        and upgrade steps of a decode look them up. Does nothing without a provider. */
    void registerInProvider();

    ServiceProvider* getServiceProvider() const noexcept { return m_provider.get(); }
    const std::shared_ptr<ServiceProvider>& getSharedServiceProvider() const noexcept { return m_provider; }

    juce::StringArray& getMessages() noexcept { return m_messages; }
    const juce::StringArray& getMessages() const noexcept { return m_messages; }
    void addMessage (const juce::String& message) { m_messages.add (message); }

    /** Notes of a decode that read everything usable (values bounded into their range); the messages are errors. */
    const juce::StringArray& getWarnings() const noexcept { return m_warnings; }
    void addWarning (const juce::String& warning) { m_warnings.add (warning); }

private:
    std::shared_ptr<ServiceProvider> m_provider;
    juce::StringArray m_messages;
    juce::StringArray m_warnings;
    bool m_registered = false;
};

/** What the value-tree encoder and decoder share: transient members are skipped, diverse values and pointees are
    walked with the visitor itself. */
class TransientVersionedValueVisitor : public ValueVisitor
{
public:
    explicit TransientVersionedValueVisitor (ValueTreeTranscoderSettings& settings)
        : m_settings (&settings)
    {
    }

    ServiceProvider* getServiceProvider() override { return m_settings->getServiceProvider(); }
    bool readsAndWrites() const override { return false; }

    void visitMember (const AbstractMember& member, void* memberValue) override;
    ValueVisitor* beginDiverse (const DiverseTypeDescriptor&, void*) override { return this; }
    void visitDiverseValue (const TypeDescriptor& descriptor, void* value) override { descriptor.visit (*this, value); }
    void endDiverse (const DiverseTypeDescriptor&, void*, ValueVisitor*) override {}
    void visitPointee (const TypeDescriptor& descriptor, void* pointee) override { descriptor.visit (*this, pointee); }
    void endPointer (const PointerTypeDescriptor&, void*, ValueVisitor*) override {}

    ValueTreeTranscoderSettings& getSettings() const noexcept { return *m_settings; }

protected:
    ValueTreeTranscoderSettings* m_settings;
};

/** Turns an instance of a described type into a juce::ValueTree: one element per value, typed with the descriptor's
    name; members carry their key in "id", leaves their value in "value"; the root of a versioned type carries
    "version". Used by one thread for one top-level call at a time. */
class ValueTreeEncoder final : public TransientVersionedValueVisitor
{
public:
    explicit ValueTreeEncoder (ValueTreeTranscoderSettings& settings)
        : TransientVersionedValueVisitor (settings)
    {
    }

    /** Encodes `value` (the address its descriptor expects) as the root element. */
    juce::ValueTree encode (void* value, const TypeDescriptor& descriptor);

    /** Encodes a state model or any described object. */
    template <typename T>
    juce::ValueTree encode (T& object)
    {
        return encode (TypeDescriptorBindingProvider<T>::toDescribed (&object),
                       TypeDescriptorBindingProvider<T>::getTypeDescriptor());
    }

    /** The tree built so far; the encoder forgets it. */
    juce::ValueTree takeTree();

    bool readsValues() const override { return true; }
    bool writesValues() const override { return false; }

    void visitPrimitive (const PrimitiveTypeDescriptor&, void* value) override;
    ValueVisitor* beginComplex (const ComplexTypeDescriptor&, void* value) override;
    void endComplex (const ComplexTypeDescriptor&, void*, ValueVisitor* sub) override;
    ValueVisitor* beginEnumeration (const EnumerationTypeDescriptor&, void* value, int& count) override;
    void visitElement (int index, const TypeDescriptor& elementDescriptor, void* element) override;
    void endEnumeration (const EnumerationTypeDescriptor&, void*, ValueVisitor* sub) override;
    ValueVisitor* beginPointer (const PointerTypeDescriptor&, void* value) override;
    void visitVariable (const VariableDescriptor&, void* value) override;

private:
    ValueTreeEncoder (ValueTreeTranscoderSettings& settings, juce::ValueTree root);
    juce::ValueTree createElement (const juce::String& typeName);

    juce::ValueTree m_root;
    juce::String m_pendingId;
    juce::String m_pendingVersion;
};

/** Fills an instance of a described type from a juce::ValueTree. Tolerant: every problem becomes a message in the
    settings and the walk goes on; values for which nothing usable is found keep what they had. Upgrades trees of
    older versions first when the root descriptor is versioned. Used by one thread at a time. */
class ValueTreeDecoder final : public TransientVersionedValueVisitor
{
public:
    explicit ValueTreeDecoder (ValueTreeTranscoderSettings& settings)
        : TransientVersionedValueVisitor (settings)
    {
    }

    /** Decodes `tree` into `object` (the address the descriptor expects). May edit the tree (upgrade steps). */
    void decode (juce::ValueTree tree, const TypeDescriptor& descriptor, void* object);

    /** Decodes into a state model or any described object. */
    template <typename T>
    void decode (juce::ValueTree tree, T& object)
    {
        decode (std::move (tree),
                TypeDescriptorBindingProvider<T>::getTypeDescriptor(),
                TypeDescriptorBindingProvider<T>::toDescribed (&object));
    }

    void setTree (const juce::ValueTree& tree);
    void resetTree();

    bool readsValues() const override { return false; }
    bool writesValues() const override { return true; }

    void visitPrimitive (const PrimitiveTypeDescriptor&, void* value) override;
    ValueVisitor* beginComplex (const ComplexTypeDescriptor&, void* value) override;
    void endComplex (const ComplexTypeDescriptor&, void* value, ValueVisitor* sub) override;
    ValueVisitor* beginEnumeration (const EnumerationTypeDescriptor&, void* value, int& count) override;
    void visitElement (int index, const TypeDescriptor& elementDescriptor, void* element) override;
    void endEnumeration (const EnumerationTypeDescriptor&, void* value, ValueVisitor* sub) override;
    ValueVisitor* beginPointer (const PointerTypeDescriptor&, void* value) override;
    void visitVariable (const VariableDescriptor&, void* value) override;
    void reportUnusableValue (const juce::String& valueText) override;
    void reportClampedValue (const juce::String& valueText, const juce::String& usedText) override;

private:
    ValueTreeDecoder (ValueTreeTranscoderSettings& settings, juce::ValueTree root);
    bool checkElement (const TypeDescriptor& descriptor);
    juce::String describeCurrentValue() const;

    juce::ValueTree m_root;
    juce::ValueTree m_current;
    const VariableDescriptor* m_currentVariable = nullptr;
    /** The members of m_root by key, for a complex of many members and children. */
    std::shared_ptr<ValueTreeChildIndex> m_members;
};
