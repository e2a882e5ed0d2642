#pragma once

#include "state/ComplexStateModel.h"
#include "state/TypeDescriptor.h"

#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

class ComplexTypeDescriptor;

/** A named value inside a composite: its key (the "id" written in documents), its type, the class descriptor that
    holds it, its flags and its position in the owner's member list. */
class VariableDescriptor
{
public:
    VariableDescriptor (juce::String name, const TypeDescriptor* type, const ComplexTypeDescriptor* owner)
        : m_name (std::move (name))
        , m_type (type)
        , m_owner (owner)
    {
    }

    VariableDescriptor (const VariableDescriptor&) = delete;
    VariableDescriptor& operator= (const VariableDescriptor&) = delete;
    virtual ~VariableDescriptor() = default;

    /** Shows the member's value inside `object` to the visitor. */
    virtual void visit (ValueVisitor& visitor, void* object) const = 0;
    /** The member's address inside `object`, as its type descriptor expects it. */
    virtual void* getValue (void* object) const = 0;

    const juce::String& getName() const noexcept { return m_name; }
    const TypeDescriptor& getType() const noexcept { return *m_type; }
    const ComplexTypeDescriptor* getOwner() const noexcept { return m_owner; }
    void setOwner (const ComplexTypeDescriptor* owner) noexcept { m_owner = owner; }

    const std::vector<const TypeDescriptor::Flag*>& getFlags() const noexcept { return m_flags; }
    void addFlag (const TypeDescriptor::Flag& flag) { m_flags.push_back (&flag); }
    bool hasFlag (const TypeDescriptor::Flag& flag) const
    {
        for (auto* f : m_flags)
            if (f == &flag)
                return true;
        return false;
    }

    /** True when the member or its type carries TransientFlag. */
    bool isTransient() const { return hasFlag (TransientFlag) || m_type->hasFlag (TransientFlag); }

    int getIndex() const noexcept { return m_index; }
    void setIndex (int index) noexcept { m_index = index; }

private:
    juce::String m_name;
    const TypeDescriptor* m_type;
    const ComplexTypeDescriptor* m_owner;
    std::vector<const TypeDescriptor::Flag*> m_flags;
    int m_index = -1;
};

/** A member of a class descriptor; its caster turns the walked object into the class that declares the member. */
class AbstractMember : public VariableDescriptor
{
public:
    using Caster = std::function<void*(void*)>;

    using VariableDescriptor::VariableDescriptor;

    /** Places a conversion in front of the current caster (used when a subclass takes over a base's members). */
    void prependCaster (Caster conversion)
    {
        m_caster = [conversion = std::move (conversion), previous = std::move (m_caster)] (void* object)
        { return previous (conversion (object)); };
    }

protected:
    Caster m_caster = [] (void* object) { return object; };
};

/** Base of composite descriptors: the members in registration order and by name. */
class ComplexTypeDescriptor : public TypeDescriptor
{
public:
    using TypeDescriptor::TypeDescriptor;

    void visit (ValueVisitor& visitor, void* value) const override
    {
        auto* sub = visitor.beginComplex (*this, value);
        if (sub != nullptr)
            for (auto* member : m_members)
                member->visit (*sub, value);
        visitor.endComplex (*this, value, sub);
    }

    void visit (TypeDescriptorVisitor& visitor) const override
    {
        auto* sub = visitor.beginComplex (*this);
        if (sub != nullptr)
            for (auto* member : m_members)
                sub->visitMember (*member);
        visitor.endComplex (*this, sub);
    }

    /** Numbers the member, appends it and maps its name to it (a later member of the same name wins the map). */
    void registerMember (AbstractMember* member)
    {
        member->setIndex ((int)m_members.size());
        m_members.push_back (member);
        m_memberMap[member->getName()] = member;
    }

    const std::vector<AbstractMember*>& getMembers() const noexcept { return m_members; }

    AbstractMember* findMember (const juce::String& name) const
    {
        auto it = m_memberMap.find (name);
        return it != m_memberMap.end() ? it->second : nullptr;
    }

    /** Repair hook run by the decoder after the members were read. */
    virtual void completeAfterDecode (void*) const {}

protected:
    struct StringHash
    {
        size_t operator() (const juce::String& s) const noexcept { return (size_t)s.hashCode64(); }
    };

    void swapMembers (ComplexTypeDescriptor& other)
    {
        std::swap (m_members, other.m_members);
        std::swap (m_memberMap, other.m_memberMap);
    }

private:
    std::vector<AbstractMember*> m_members;
    std::unordered_map<juce::String, AbstractMember*, StringHash> m_memberMap;
};

/** Reaches one member model inside a live composite state model. */
class ComplexStateModelMemberProvider
{
public:
    virtual ~ComplexStateModelMemberProvider() = default;
    virtual const AbstractMember& getMember() const = 0;
    virtual StateModel* getMemberModel (ComplexStateModel& object) const = 0;
};

/** The member providers of a composite state model's descriptor, in member order. */
class ComplexStateModelDescriptorBase
{
public:
    virtual ~ComplexStateModelDescriptorBase() = default;
    virtual const std::vector<std::unique_ptr<ComplexStateModelMemberProvider>>& getMemberProviders() const = 0;
};

/** The descriptor of a class C: owns its members, creates default instances. */
template <typename C>
class ClassDescriptor : public ComplexTypeDescriptor
{
public:
    /** A field of C reached through a pointer to member. */
    template <typename T>
    class Member final : public AbstractMember
    {
    public:
        Member (const juce::String& name, const TypeDescriptor& type, T C::*pointer, const ComplexTypeDescriptor* owner)
            : AbstractMember (name, &type, owner)
            , m_accessor ([pointer] (C& object) { return &(object.*pointer); })
        {
        }

        void visit (ValueVisitor& visitor, void* object) const override
        {
            visitor.visitMember (*this, getValue (object));
        }

        void* getValue (void* object) const override
        {
            auto* declaring = static_cast<C*> (m_caster (object));
            return TypeDescriptorBindingProvider<T>::toDescribed (m_accessor (*declaring));
        }

    private:
        std::function<T*(C&)> m_accessor;
    };

    /** A value of C reached through a getter and a setter; a writing visitor hands its result to the setter. */
    template <typename T>
    class AccessorMember final : public AbstractMember
    {
    public:
        using Getter = T (C::*)() const;
        using Setter = void (C::*) (T);

        AccessorMember (const juce::String& name,
                        const TypeDescriptor& type,
                        Getter getter,
                        Setter setter,
                        const ComplexTypeDescriptor* owner)
            : AbstractMember (name, &type, owner)
            , m_getter (getter)
            , m_setter (setter)
        {
        }

        void visit (ValueVisitor& visitor, void* object) const override
        {
            auto* declaring = static_cast<C*> (m_caster (object));
            T local = (declaring->*m_getter)();
            visitor.visitMember (*this, TypeDescriptorBindingProvider<T>::toDescribed (&local));
            if (visitor.readsAndWrites() || visitor.writesValues())
                (declaring->*m_setter) (local);
        }

        void* getValue (void*) const override { return nullptr; }

    private:
        Getter m_getter;
        Setter m_setter;
    };

    using ComplexTypeDescriptor::ComplexTypeDescriptor;

    void* create() const override
    {
        if constexpr (std::is_default_constructible_v<C> && !std::is_abstract_v<C>)
            return new C();
        else
            return nullptr;
    }

    bool isEmptyValue (const void* value) const override { return value != nullptr && isEmptyObject (value); }

    /** The class-level emptiness test; no class of this system is ever empty. */
    virtual bool isEmptyObject (const void*) const { return false; }

    AbstractMember* adoptMember (std::unique_ptr<AbstractMember> member)
    {
        m_ownedMembers.push_back (std::move (member));
        return m_ownedMembers.back().get();
    }

    /** Moves every member of this (base class) descriptor into `target`, a new descriptor of the subclass Sub; the
        members keep their order, flags, indices and providers and now convert a Sub into C before they reach their
        field. This descriptor is left empty. */
    template <typename Sub, typename D>
    void consumeToSubclassDescriptor (D& target)
    {
        static_assert (std::is_base_of_v<C, Sub>);
        swapMembers (target);
        std::swap (m_ownedMembers, target.ownedMembers());
        moveProvidersTo (target);

        for (auto* member : target.getMembers())
        {
            member->prependCaster ([] (void* object) -> void* { return static_cast<C*> (static_cast<Sub*> (object)); });
            member->setOwner (&target);
        }
    }

    std::vector<std::unique_ptr<AbstractMember>>& ownedMembers() noexcept { return m_ownedMembers; }

protected:
    /** Composite state model descriptors move their providers along with the members. */
    virtual void moveProvidersTo (ComplexTypeDescriptor&) {}

private:
    std::vector<std::unique_ptr<AbstractMember>> m_ownedMembers;
};

/** The descriptor of a class C derived from ComplexStateModel: also holds the providers through which a live model
    lists its member models. */
template <typename C>
class ComplexStateModelDescriptor : public ClassDescriptor<C>, public ComplexStateModelDescriptorBase
{
public:
    /** Reaches a member of type T in a C. */
    template <typename T>
    class MemberProvider final : public ComplexStateModelMemberProvider
    {
    public:
        MemberProvider (T C::*pointer, const AbstractMember& member)
            : m_pointer (pointer)
            , m_member (&member)
        {
        }

        const AbstractMember& getMember() const override { return *m_member; }

        StateModel* getMemberModel (ComplexStateModel& object) const override
        {
            return &(static_cast<C&> (object).*m_pointer);
        }

    private:
        T C::*m_pointer;
        const AbstractMember* m_member;
    };

    using ClassDescriptor<C>::ClassDescriptor;

    const std::vector<std::unique_ptr<ComplexStateModelMemberProvider>>& getMemberProviders() const override
    {
        return m_providers;
    }

    void addProvider (std::unique_ptr<ComplexStateModelMemberProvider> provider)
    {
        m_providers.push_back (std::move (provider));
    }

    std::vector<std::unique_ptr<ComplexStateModelMemberProvider>>& providers() noexcept { return m_providers; }

protected:
    void moveProvidersTo (ComplexTypeDescriptor& target) override
    {
        if (auto* targetBase = dynamic_cast<ComplexStateModelDescriptorBase*> (&target))
        {
            auto& targetProviders = const_cast<std::vector<std::unique_ptr<ComplexStateModelMemberProvider>>&> (
                targetBase->getMemberProviders());
            std::swap (m_providers, targetProviders);
        }
    }

private:
    std::vector<std::unique_ptr<ComplexStateModelMemberProvider>> m_providers;
};
