#include "state/TypeDescriptorHashCreator.h"

#include "state/ClassDescriptor.h"
#include "state/SequenceDescriptors.h"
#include "state/VersionedTypeDescriptor.h"

TypeDescriptorHashCreator::TypeDescriptorHashCreator()
    : m_marker ("-")
{
    m_children.emplace_back();
}

juce::String TypeDescriptorHashCreator::createSchemaText (const TypeDescriptor& root)
{
    TypeDescriptorHashCreator creator;
    if (auto* versioned = dynamic_cast<const VersionedTypeDescriptor*> (&root))
        creator.setMarker (versioned->getCurrentVersionName());
    root.visit (creator);
    return creator.getText();
}

juce::String TypeDescriptorHashCreator::createSchemaHash (const TypeDescriptor& root)
{
    const auto text = createSchemaText (root);
    return juce::MD5 (text.toUTF8()).toHexString();
}

void TypeDescriptorHashCreator::push()
{
    m_children.emplace_back();
    m_savedMarkers.push_back (m_marker);
    m_marker = "-";
    m_savedNames.push_back (m_name);
    m_name.clear();
}

void TypeDescriptorHashCreator::emit (const TypeDescriptor& descriptor)
{
    m_marker = m_savedMarkers.back();
    m_savedMarkers.pop_back();
    m_name = m_savedNames.back();
    m_savedNames.pop_back();

    auto text = (m_name.isNotEmpty() ? m_name + ":" : juce::String()) + descriptor.getName() + "/" + m_marker;

    auto& children = m_children.back();
    if (!children.isEmpty())
    {
        // Code-point order, case-sensitive.
        std::sort (children.begin(),
                   children.end(),
                   [] (const juce::String& a, const juce::String& b) { return a.compare (b) < 0; });
        text += "(" + children.joinIntoString (",") + ")";
    }
    m_children.pop_back();

    m_marker = text;
    m_children.back().add (text);
}

void TypeDescriptorHashCreator::visitPrimitive (const PrimitiveTypeDescriptor& descriptor)
{
    push();
    emit (descriptor);
}

TypeDescriptorVisitor* TypeDescriptorHashCreator::beginComplex (const ComplexTypeDescriptor&)
{
    push();
    return this;
}

void TypeDescriptorHashCreator::visitMember (const AbstractMember& member)
{
    if (member.isTransient() || member.hasFlag (OptionalMemberTag))
        return;
    m_name = member.getName();
    m_marker = "-";
    member.getType().visit (*this);
}

void TypeDescriptorHashCreator::endComplex (const ComplexTypeDescriptor& descriptor, TypeDescriptorVisitor*)
{
    emit (descriptor);
}

TypeDescriptorVisitor* TypeDescriptorHashCreator::beginEnumeration (const EnumerationTypeDescriptor&)
{
    push();
    return this;
}

void TypeDescriptorHashCreator::visitElementType (const TypeDescriptor& descriptor)
{
    m_marker = "-";
    m_name.clear();
    descriptor.visit (*this);
}

void TypeDescriptorHashCreator::endEnumeration (const EnumerationTypeDescriptor& descriptor, TypeDescriptorVisitor*)
{
    emit (descriptor);
}

void TypeDescriptorHashCreator::visitSubtype (const TypeDescriptor& descriptor)
{
    descriptor.visit (*this);
}

void TypeDescriptorHashCreator::visitDiverseType (const TypeDescriptor& descriptor)
{
    descriptor.visit (*this);
}
