#pragma once

#include "state/TypeDescriptor.h"

#include <vector>

/** Writes the schema text of a descriptor: node = [name ":"] type "/" marker ["(" children ")"], children sorted, so
    the text depends on names, types, nesting and the current version but not on member order. Transient and optional
    members leave no trace. Short-lived, used by one thread. */
class TypeDescriptorHashCreator final : public TypeDescriptorVisitor
{
public:
    TypeDescriptorHashCreator();

    /** The schema text of a root descriptor (a versioned root is marked with its current version). */
    static juce::String createSchemaText (const TypeDescriptor& root);
    /** The MD5 of the schema text's UTF-8 bytes, as 32 lowercase hexadecimal digits. */
    static juce::String createSchemaHash (const TypeDescriptor& root);

    /** The text built so far (complete after a walk of the root). */
    const juce::String& getText() const noexcept { return m_marker; }
    void setMarker (const juce::String& marker) { m_marker = marker; }

    void visitPrimitive (const PrimitiveTypeDescriptor&) override;
    TypeDescriptorVisitor* beginComplex (const ComplexTypeDescriptor&) override;
    void visitMember (const AbstractMember&) override;
    void endComplex (const ComplexTypeDescriptor&, TypeDescriptorVisitor*) override;
    TypeDescriptorVisitor* beginEnumeration (const EnumerationTypeDescriptor&) override;
    void visitElementType (const TypeDescriptor&) override;
    void endEnumeration (const EnumerationTypeDescriptor&, TypeDescriptorVisitor*) override;
    TypeDescriptorVisitor* beginPointer (const PointerTypeDescriptor&) override { return this; }
    void visitSubtype (const TypeDescriptor&) override;
    void endPointer (const PointerTypeDescriptor&, TypeDescriptorVisitor*) override {}
    TypeDescriptorVisitor* beginDiverse (const DiverseTypeDescriptor&) override { return this; }
    void visitDiverseType (const TypeDescriptor&) override;
    void endDiverse (const DiverseTypeDescriptor&, TypeDescriptorVisitor*) override {}

private:
    void push();
    void emit (const TypeDescriptor& descriptor);

    std::vector<juce::StringArray> m_children;
    juce::String m_name;
    std::vector<juce::String> m_savedNames;
    juce::String m_marker;
    std::vector<juce::String> m_savedMarkers;
};
