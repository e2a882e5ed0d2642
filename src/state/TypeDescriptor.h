#pragma once

#include "core/JuceHeaders.h"

#include <functional>
#include <type_traits>

class ServiceProvider;
class TypeDescriptor;
class PrimitiveTypeDescriptor;
class ComplexTypeDescriptor;
class EnumerationTypeDescriptor;
class PointerTypeDescriptor;
class DiverseTypeDescriptor;
class AbstractMember;
class VariableDescriptor;

/** Shows one instance of a described type to a visitor: the encoder reads values out of it, the decoder writes values
    into it. Every begin operation returns the visitor for the parts of the value, or null to skip them; the matching
    end operation receives that same pointer. */
class ValueVisitor
{
public:
    virtual ~ValueVisitor() = default;

    /** Handed to conversion functions; may be null. */
    virtual ServiceProvider* getServiceProvider() = 0;
    virtual bool readsAndWrites() const = 0;
    virtual bool readsValues() const = 0;
    virtual bool writesValues() const = 0;

    virtual void visitPrimitive (const PrimitiveTypeDescriptor&, void* value) = 0;
    virtual ValueVisitor* beginComplex (const ComplexTypeDescriptor&, void* value) = 0;
    virtual void visitMember (const AbstractMember&, void* memberValue) = 0;
    virtual void endComplex (const ComplexTypeDescriptor&, void* value, ValueVisitor* sub) = 0;
    /** `count` holds the current size; a visitor may change it and the descriptor then resizes the sequence. */
    virtual ValueVisitor* beginEnumeration (const EnumerationTypeDescriptor&, void* value, int& count) = 0;
    virtual void visitElement (int index, const TypeDescriptor& elementDescriptor, void* element) = 0;
    virtual void endEnumeration (const EnumerationTypeDescriptor&, void* value, ValueVisitor* sub) = 0;
    virtual ValueVisitor* beginPointer (const PointerTypeDescriptor&, void* value) = 0;
    virtual void visitPointee (const TypeDescriptor& subtypeDescriptor, void* pointee) = 0;
    virtual void endPointer (const PointerTypeDescriptor&, void* value, ValueVisitor* sub) = 0;
    virtual ValueVisitor* beginDiverse (const DiverseTypeDescriptor&, void* value) = 0;
    virtual void visitDiverseValue (const TypeDescriptor&, void* value) = 0;
    virtual void endDiverse (const DiverseTypeDescriptor&, void* value, ValueVisitor* sub) = 0;
    virtual void visitVariable (const VariableDescriptor&, void* value) = 0;

    /** Told when a value read from outside could not be used and was replaced (by the leaf's default); a decoder
        records the text as a message. */
    virtual void reportUnusableValue (const juce::String& /*valueText*/) {}

    /** Told when a value read from outside lay outside its range and was brought into it (the value is kept, only
        bounded); a decoder records a warning, not an error. */
    virtual void reportClampedValue (const juce::String& /*valueText*/, const juce::String& /*usedText*/) {}
};

/** Walks the schema of a type, without an instance. */
class TypeDescriptorVisitor
{
public:
    virtual ~TypeDescriptorVisitor() = default;

    virtual void visitPrimitive (const PrimitiveTypeDescriptor&) = 0;
    virtual TypeDescriptorVisitor* beginComplex (const ComplexTypeDescriptor&) = 0;
    virtual void visitMember (const AbstractMember&) = 0;
    virtual void endComplex (const ComplexTypeDescriptor&, TypeDescriptorVisitor* sub) = 0;
    virtual TypeDescriptorVisitor* beginEnumeration (const EnumerationTypeDescriptor&) = 0;
    virtual void visitElementType (const TypeDescriptor&) = 0;
    virtual void endEnumeration (const EnumerationTypeDescriptor&, TypeDescriptorVisitor* sub) = 0;
    virtual TypeDescriptorVisitor* beginPointer (const PointerTypeDescriptor&) = 0;
    virtual void visitSubtype (const TypeDescriptor&) = 0;
    virtual void endPointer (const PointerTypeDescriptor&, TypeDescriptorVisitor* sub) = 0;
    virtual TypeDescriptorVisitor* beginDiverse (const DiverseTypeDescriptor&) = 0;
    virtual void visitDiverseType (const TypeDescriptor&) = 0;
    virtual void endDiverse (const DiverseTypeDescriptor&, TypeDescriptorVisitor* sub) = 0;
};

/** The static schema of a type that can stand in the state tree. Its name is the element type written for its values
    and the type name in the schema text. Descriptors are function-local statics, built once and immutable after
    (lazy binding caches aside); any thread may walk them. */
class TypeDescriptor
{
public:
    /** A marker attached to members; compared by address. */
    class Flag
    {
    public:
        virtual ~Flag() = default;
    };

    explicit TypeDescriptor (juce::String typeName = {})
        : m_name (std::move (typeName))
    {
    }
    TypeDescriptor (const TypeDescriptor&) = delete;
    TypeDescriptor& operator= (const TypeDescriptor&) = delete;
    virtual ~TypeDescriptor() = default;

    /** A new instance with its default value, owned by the caller (null for types that have none). */
    virtual void* create() const = 0;
    virtual void visit (ValueVisitor& visitor, void* value) const = 0;
    /** True when the value has nothing to write. */
    virtual bool isEmptyValue (const void*) const { return false; }
    virtual void visit (TypeDescriptorVisitor& visitor) const = 0;
    /** Whether the type as a whole carries the flag. */
    virtual bool hasFlag (const Flag&) const { return false; }

    const juce::String& getName() const noexcept { return m_name; }
    void setName (const juce::String& newName) { m_name = newName; }

private:
    juce::String m_name;
};

/** A member that is not part of a document: neither written, read nor hashed. */
extern const TypeDescriptor::Flag& TransientFlag;
/** A member whose changes do not make the document dirty. */
extern const TypeDescriptor::Flag& NoDirtyFlag;
/** A member that is written, may be absent from a document without a message, and is left out of the schema text. */
extern const TypeDescriptor::Flag& OptionalMemberTag;

/** Base of the primitive descriptors; values are handled through untyped pointers to the primitive. */
class PrimitiveTypeDescriptor : public TypeDescriptor
{
public:
    using TypeDescriptor::TypeDescriptor;
    using TypeDescriptor::visit;

    void visit (ValueVisitor& visitor, void* value) const override { visitor.visitPrimitive (*this, value); }
    void visit (TypeDescriptorVisitor& visitor) const override { visitor.visitPrimitive (*this); }

    /** Parses a text; never fails (unparsable text gives zero, false or the text itself). */
    virtual void fromString (const juce::String& text, void* value) const = 0;
    virtual juce::String toString (const void* value) const = 0;
    virtual void fromVar (const juce::var& source, void* value) const = 0;
    virtual juce::var toVar (const void* value) const = 0;
};

namespace PrimitiveText
{
/** Parses as the C function atoi does: leading blanks and one sign, digits up to the first other character. */
int parseInt (const juce::String& text);
/** True exactly when the first character is "t", "T", "y", "Y" or "1". */
bool parseBool (const juce::String& text);
/** A stored value as an int; a number outside the int range is clamped to it and NaN gives 0 (a damaged document
    must not reach an undefined conversion). */
int varToInt (const juce::var& source);
/** A stored value as a text; NaN gives "nan". */
juce::String varToString (const juce::var& source);
} // namespace PrimitiveText

/** The primitive descriptors "int", "float", "bool" and "string" (one shared instance each). */
template <typename T>
class ConcretePrimitiveTypeDescriptor final : public PrimitiveTypeDescriptor
{
    static_assert (
        std::is_same_v<T,
                       int> || std::is_same_v<T, float> || std::is_same_v<T, bool> || std::is_same_v<T, juce::String>);

public:
    static const ConcretePrimitiveTypeDescriptor& getInstance()
    {
        static const ConcretePrimitiveTypeDescriptor instance;
        return instance;
    }

    void* create() const override { return new T{}; }

    void fromString (const juce::String& text, void* value) const override
    {
        auto& v = *static_cast<T*> (value);
        if constexpr (std::is_same_v<T, int>)
            v = PrimitiveText::parseInt (text);
        else if constexpr (std::is_same_v<T, float>)
            v = static_cast<float> (text.getDoubleValue());
        else if constexpr (std::is_same_v<T, bool>)
            v = PrimitiveText::parseBool (text);
        else
            v = text;
    }

    juce::String toString (const void* value) const override
    {
        const auto& v = *static_cast<const T*> (value);
        if constexpr (std::is_same_v<T, bool>)
            return v ? "t" : "f";
        else
            return juce::String (v);
    }

    void fromVar (const juce::var& source, void* value) const override
    {
        auto& v = *static_cast<T*> (value);
        if constexpr (std::is_same_v<T, int>)
            v = PrimitiveText::varToInt (source);
        else if constexpr (std::is_same_v<T, float>)
            v = static_cast<float> (static_cast<double> (source));
        else if constexpr (std::is_same_v<T, bool>)
            v = static_cast<bool> (source);
        else
            v = PrimitiveText::varToString (source);
    }

    juce::var toVar (const void* value) const override
    {
        const auto& v = *static_cast<const T*> (value);
        if constexpr (std::is_same_v<T, float>)
            return static_cast<double> (v);
        else
            return v;
    }

private:
    static const char* typeName()
    {
        if constexpr (std::is_same_v<T, int>)
            return "int";
        else if constexpr (std::is_same_v<T, float>)
            return "float";
        else if constexpr (std::is_same_v<T, bool>)
            return "bool";
        else
            return "string";
    }

    ConcretePrimitiveTypeDescriptor()
        : PrimitiveTypeDescriptor (typeName())
    {
    }
};

// The four primitive descriptors are compiled once, in TypeDescriptor.cpp.
extern template class ConcretePrimitiveTypeDescriptor<int>;
extern template class ConcretePrimitiveTypeDescriptor<float>;
extern template class ConcretePrimitiveTypeDescriptor<bool>;
extern template class ConcretePrimitiveTypeDescriptor<juce::String>;

/** An enumeration stored as its integer value (element type "int"). */
template <typename E>
class ConcreteEnumTypeDescriptor final : public PrimitiveTypeDescriptor
{
public:
    static const ConcreteEnumTypeDescriptor& getInstance()
    {
        static const ConcreteEnumTypeDescriptor instance;
        return instance;
    }

    void* create() const override { return new E{}; }

    void fromString (const juce::String& text, void* value) const override
    {
        *static_cast<E*> (value) = static_cast<E> (PrimitiveText::parseInt (text));
    }

    juce::String toString (const void* value) const override
    {
        return juce::String (static_cast<int> (*static_cast<const E*> (value)));
    }

    void fromVar (const juce::var& source, void* value) const override
    {
        *static_cast<E*> (value) = static_cast<E> (PrimitiveText::varToInt (source));
    }

    juce::var toVar (const void* value) const override { return static_cast<int> (*static_cast<const E*> (value)); }

private:
    ConcreteEnumTypeDescriptor()
        : PrimitiveTypeDescriptor ("int")
    {
    }
};

/** Base of descriptors whose value is shown to visitors through another descriptor. */
class DiverseTypeDescriptor : public TypeDescriptor
{
public:
    using TypeDescriptor::TypeDescriptor;

    void visit (ValueVisitor& visitor, void* value) const override
    {
        auto* diverse = visitor.beginDiverse (*this, value);
        visitValue (visitor, value, diverse);
        visitor.endDiverse (*this, value, diverse);
    }

    void visit (TypeDescriptorVisitor& visitor) const override
    {
        auto* diverse = visitor.beginDiverse (*this);
        visitType (diverse);
        visitor.endDiverse (*this, diverse);
    }

    virtual void visitValue (ValueVisitor&, void*, ValueVisitor*) const {}
    virtual void visitType (TypeDescriptorVisitor*) const {}
};

/** A model M stored as a primitive P through two conversion functions. */
template <typename M, typename P>
class ProjectionTypeDescriptor : public DiverseTypeDescriptor
{
public:
    using ToPrimitive = std::function<void (M*, P*, ServiceProvider*)>;
    using FromPrimitive = std::function<void (P*, M*, ServiceProvider*)>;

    ProjectionTypeDescriptor (std::function<void (M*, P*)> toPrimitive, std::function<void (P*, M*)> fromPrimitive)
        : DiverseTypeDescriptor (primitive().getName())
        , m_toPrimitive ([f = std::move (toPrimitive)] (M* m, P* p, ServiceProvider*) { f (m, p); })
        , m_fromPrimitive ([f = std::move (fromPrimitive)] (P* p, M* m, ServiceProvider*) { f (p, m); })
    {
    }

    void visitValue (ValueVisitor&, void* value, ValueVisitor* diverse) const override
    {
        if (diverse == nullptr)
            return;

        auto* model = static_cast<M*> (value);
        P local{};
        m_toPrimitive (model, &local, diverse->getServiceProvider());
        diverse->visitDiverseValue (primitive(), &local);

        if (diverse->writesValues() || diverse->readsAndWrites())
        {
            m_fromPrimitive (&local, model, diverse->getServiceProvider());
            afterStore (*model, *diverse);
        }
    }

    void visitType (TypeDescriptorVisitor* diverse) const override
    {
        if (diverse != nullptr)
            diverse->visitDiverseType (primitive());
    }

    static const PrimitiveTypeDescriptor& primitive()
    {
        if constexpr (std::is_enum_v<P>)
            return ConcreteEnumTypeDescriptor<P>::getInstance();
        else
            return ConcretePrimitiveTypeDescriptor<P>::getInstance();
    }

protected:
    /** Runs after a value was stored into the model by a writing visitor. */
    virtual void afterStore (M&, ValueVisitor&) const {}

private:
    ToPrimitive m_toPrimitive;
    FromPrimitive m_fromPrimitive;
};

/** A value that is never written or read. */
class NullDescriptor : public TypeDescriptor
{
public:
    using TypeDescriptor::TypeDescriptor;

    void* create() const override { return nullptr; }
    void visit (ValueVisitor&, void*) const override {}
    void visit (TypeDescriptorVisitor&) const override {}
};

/** A null descriptor that also claims TransientFlag: the descriptor of run-time hand-over leaves. */
class TransientNullDescriptor : public NullDescriptor
{
public:
    using NullDescriptor::NullDescriptor;

    bool hasFlag (const Flag& flag) const override { return &flag == &TransientFlag; }
};

template <typename T>
class SimpleStateModel;
template <typename C>
class StlContainerDescriptor;

/** How a type T that stands in the state tree finds its static descriptor, and how an object of T is shown to that
    descriptor: leaves through their SimpleStateModel<V> base, primitives and enumerations as themselves, standard
    containers of values as sequences of their elements, every other class through its static `getStaticDescriptor()`.
    Specialise it for other value types. */
template <typename T>
struct TypeDescriptorBindingProvider
{
    static const TypeDescriptor& getTypeDescriptor()
    {
        if constexpr (requires { typename T::LeafValueType; })
            return SimpleStateModel<typename T::LeafValueType>::getStaticDescriptor();
        else if constexpr (std::is_enum_v<T>)
            return ConcreteEnumTypeDescriptor<T>::getInstance();
        else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, juce::String>)
            return ConcretePrimitiveTypeDescriptor<T>::getInstance();
        else if constexpr (requires {
                               typename T::value_type;
                               typename T::allocator_type;
                           })
        {
            // A standard container of values (SequenceDescriptors.h must be included where this is used).
            static const StlContainerDescriptor<T> descriptor;
            return descriptor;
        }
        else
            return T::getStaticDescriptor();
    }

    /** The address the descriptor expects for an object of T. */
    static void* toDescribed (T* object)
    {
        if constexpr (requires { typename T::LeafValueType; })
            return static_cast<SimpleStateModel<typename T::LeafValueType>*> (object);
        else
            return object;
    }

    /** A binding function that resolves the descriptor late, so descriptors may refer to each other before all are
        built. */
    static std::function<const TypeDescriptor&()> getTypeDescriptorBinding()
    {
        return []() -> const TypeDescriptor& { return getTypeDescriptor(); };
    }
};
