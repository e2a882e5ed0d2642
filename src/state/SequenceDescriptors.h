#pragma once

#include "state/SubtypeDescriptorDetector.h"
#include "state/TypeDescriptor.h"

#include <functional>
#include <memory>
#include <vector>

/** Base of sequence descriptors ("enumeration"): one element descriptor, bound late, used for every element. */
class EnumerationTypeDescriptor : public TypeDescriptor
{
public:
    using ElementFunction = std::function<void (int index, const TypeDescriptor& elementDescriptor, void* element)>;

    explicit EnumerationTypeDescriptor (std::function<const TypeDescriptor&()> elementBinding)
        : TypeDescriptor ("enumeration")
        , m_elementBinding (std::move (elementBinding))
    {
    }

    void visit (ValueVisitor& visitor, void* value) const override
    {
        const auto size = getSize (value);
        auto count = size;
        auto* sub = visitor.beginEnumeration (*this, value, count);
        if (count != size)
            resize (value, count);
        if (sub != nullptr)
            forEachElement (value, [sub] (int i, const TypeDescriptor& d, void* e) { sub->visitElement (i, d, e); });
        visitor.endEnumeration (*this, value, sub);
    }

    void visit (TypeDescriptorVisitor& visitor) const override
    {
        auto* sub = visitor.beginEnumeration (*this);
        if (sub != nullptr)
            sub->visitElementType (getElementDescriptor());
        visitor.endEnumeration (*this, sub);
    }

    virtual int getSize (const void* value) const = 0;
    virtual void resize (void* value, int count) const = 0;
    virtual void forEachElement (void* value, const ElementFunction& function) const = 0;

    const TypeDescriptor& getElementDescriptor() const
    {
        std::call_once (m_resolved, [this] { m_element = &m_elementBinding(); });
        return *m_element;
    }

    /** Repair hook run by the decoder when the sequence was read. */
    virtual void completeAfterDecode (void*) const {}

private:
    std::function<const TypeDescriptor&()> m_elementBinding;
    mutable std::once_flag m_resolved;
    mutable const TypeDescriptor* m_element = nullptr;
};

/** One concrete type that a pointer of base type B may hold. */
class SubtypeDescriptor
{
public:
    explicit SubtypeDescriptor (std::function<const TypeDescriptor&()> binding)
        : m_binding (std::move (binding))
    {
    }
    virtual ~SubtypeDescriptor() = default;

    virtual bool isInstance (const void* base) const = 0;
    /** From the subtype's address (as its descriptor expects it) to the base pointer. */
    virtual void* upcast (void* derived) const = 0;
    /** From the base pointer to the subtype's address as its descriptor expects it. */
    virtual void* downcast (void* base) const = 0;
    /** A new default instance of the subtype, as a base pointer; null when it has no default. */
    virtual void* createInstance() const = 0;

    const TypeDescriptor& getDescriptor() const
    {
        std::call_once (m_resolved, [this] { m_descriptor = &m_binding(); });
        return *m_descriptor;
    }

private:
    std::function<const TypeDescriptor&()> m_binding;
    mutable std::once_flag m_resolved;
    mutable const TypeDescriptor* m_descriptor = nullptr;
};

/** The subtype D of base B (in this system always D = B). */
template <typename B, typename D>
class ActualSubtypeDescriptor final : public SubtypeDescriptor
{
public:
    ActualSubtypeDescriptor()
        : SubtypeDescriptor (TypeDescriptorBindingProvider<D>::getTypeDescriptorBinding())
    {
    }

    bool isInstance (const void* base) const override
    {
        if constexpr (std::is_same_v<B, D>)
            return base != nullptr;
        else
            return dynamic_cast<const D*> (static_cast<const B*> (base)) != nullptr;
    }

    void* upcast (void* derived) const override
    {
        // The descriptor's address of a D is its described base for leaves; recover the D first.
        if constexpr (requires { typename D::LeafValueType; })
        {
            using Leaf = SimpleStateModel<typename D::LeafValueType>;
            return static_cast<B*> (static_cast<D*> (static_cast<Leaf*> (derived)));
        }
        else
            return static_cast<B*> (static_cast<D*> (derived));
    }

    void* downcast (void* base) const override
    {
        return TypeDescriptorBindingProvider<D>::toDescribed (static_cast<D*> (static_cast<B*> (base)));
    }

    void* createInstance() const override
    {
        if constexpr (std::is_default_constructible_v<D> && ! std::is_abstract_v<D>)
            return static_cast<B*> (new D());
        else
            return nullptr;
    }
};

/** Base of pointer descriptors. */
class PointerTypeDescriptor : public TypeDescriptor
{
public:
    using TypeDescriptor::TypeDescriptor;

    virtual void* getPointee (const void* value) const = 0;
    /** Stores a pointer; the previous pointee is not deleted here. */
    virtual void setPointee (void* value, void* pointee) const = 0;
    /** Deletes the pointee and stores null. */
    virtual void releasePointee (void* value) const = 0;

    /** The subtype entries: the base entry first. */
    virtual const std::vector<std::unique_ptr<SubtypeDescriptor>>& getSubtypes() const = 0;
    /** The entry matching the pointee's dynamic type (the base entry when none matches better). */
    virtual const SubtypeDescriptor* detectSubtype (const void* pointee) const = 0;
};

/** An owning pointer to a B (a value of type B*), element descriptor of the array models. One instance per B. */
template <typename B>
class StandardPointerTypeDescriptor final : public PointerTypeDescriptor
{
public:
    static const StandardPointerTypeDescriptor& getInstance()
    {
        static const StandardPointerTypeDescriptor instance;
        return instance;
    }

    void* create() const override { return nullptr; }

    void visit (ValueVisitor& visitor, void* value) const override
    {
        auto* sub = visitor.beginPointer (*this, value);
        if (sub != nullptr)
        {
            auto* pointee = getPointee (value);
            if (auto* entry = detectSubtype (pointee); entry != nullptr && pointee != nullptr)
                sub->visitPointee (entry->getDescriptor(), entry->downcast (pointee));
        }
        visitor.endPointer (*this, value, sub);
    }

    void visit (TypeDescriptorVisitor& visitor) const override
    {
        auto* sub = visitor.beginPointer (*this);
        if (sub != nullptr)
            for (const auto& entry : m_subtypes)
                sub->visitSubtype (entry->getDescriptor());
        visitor.endPointer (*this, sub);
    }

    void* getPointee (const void* value) const override { return *static_cast<B* const*> (value); }
    void setPointee (void* value, void* pointee) const override
    {
        *static_cast<B**> (value) = static_cast<B*> (pointee);
    }
    void releasePointee (void* value) const override
    {
        auto** slot = static_cast<B**> (value);
        delete *slot;
        *slot = nullptr;
    }

    const std::vector<std::unique_ptr<SubtypeDescriptor>>& getSubtypes() const override { return m_subtypes; }

    const SubtypeDescriptor* detectSubtype (const void* pointee) const override
    {
        return m_detector->detect (pointee, m_subtypes);
    }

private:
    StandardPointerTypeDescriptor()
        : PointerTypeDescriptor ("pointer")
    {
        m_subtypes.push_back (std::make_unique<ActualSubtypeDescriptor<B, B>>());
    }

    std::vector<std::unique_ptr<SubtypeDescriptor>> m_subtypes;
    std::unique_ptr<SubtypeDescriptorDetector> m_detector = std::make_unique<SubtypeDescriptorDetector>();
};

/** The descriptor of a fixed-size array model A (ArrayModel<T, N> or EnumArrayModel<T, E>): an "enumeration" of
    owned element pointers. After decoding it restores exactly N non-null elements. */
template <typename A>
class ArrayModelDescriptor final : public EnumerationTypeDescriptor
{
public:
    using Element = typename A::ElementType;

    ArrayModelDescriptor()
        : EnumerationTypeDescriptor ([]() -> const TypeDescriptor&
                                     { return StandardPointerTypeDescriptor<Element>::getInstance(); })
    {
    }

    void* create() const override { return new A(); }

    int getSize (const void* value) const override { return static_cast<const A*> (value)->getNumSlots(); }
    void resize (void* value, int count) const override { static_cast<A*> (value)->resizeSlots (count); }

    void forEachElement (void* value, const ElementFunction& function) const override
    {
        auto* array = static_cast<A*> (value);
        const auto& descriptor = getElementDescriptor();
        for (int i = 0; i < array->getNumSlots(); ++i)
            function (i, descriptor, array->getSlotAddress (i));
    }

    void completeAfterDecode (void* value) const override { static_cast<A*> (value)->completeSlots(); }
};

/** The descriptor of a standard container C of values held by value, each described by its element type's
    descriptor. */
template <typename C>
class StlContainerDescriptor final : public EnumerationTypeDescriptor
{
public:
    using Element = typename C::value_type;

    StlContainerDescriptor()
        : EnumerationTypeDescriptor (TypeDescriptorBindingProvider<Element>::getTypeDescriptorBinding())
    {
    }

    void* create() const override { return new C(); }
    int getSize (const void* value) const override { return (int) static_cast<const C*> (value)->size(); }
    void resize (void* value, int count) const override
    {
        static_cast<C*> (value)->resize ((size_t) std::max (0, count));
    }

    void forEachElement (void* value, const ElementFunction& function) const override
    {
        auto& container = *static_cast<C*> (value);
        const auto& descriptor = getElementDescriptor();
        int i = 0;
        for (auto& element : container)
            function (i++, descriptor, TypeDescriptorBindingProvider<Element>::toDescribed (&element));
    }
};
