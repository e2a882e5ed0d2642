#pragma once

#include "state/ClassDescriptor.h"
#include "state/VersionedTypeDescriptor.h"

#include <memory>

/** Declares the schema of a state class: its type name, its members in document order, their flags, and optionally
    its document versions.

    How to declare a state class. Give the class its leaves and sub-states as fields, a static getter that builds the
    descriptor once, and the two overrides that ComplexStateModel asks for:

    @code
    class BandState : public ComplexStateModel
    {
    public:
        FloatState mix { 1.0f };
        BoolState active { false };
        ArrayModel<BoolState, 2> links;
        SectionState section;               // another ComplexStateModel with its own descriptor

        static const TypeDescriptor& getStaticDescriptor()
        {
            static const auto descriptor = TypeDescriptorBuilder::build (
                ClassDescriptorBuilder<BandState, ComplexStateModelDescriptor<BandState>> ("BandState")
                    .withMember ("mix", &BandState::mix)
                    .withMember ("active", &BandState::active)
                    .withFlag (OptionalMemberTag)   // flags go to the member added just before
                    .withMember ("links", &BandState::links)
                    .withMember ("section", &BandState::section));
            return *descriptor;
        }

        const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }
        ComplexStateModel* createEmpty() const override { return new BandState(); }
    };
    @endcode

    The member order is the document order. A subclass that extends a described base starts from the base's members:
    `ClassDescriptorBuilder<Sub, ComplexStateModelDescriptor<Sub>> ("SubState").inheriting (Base::buildDescriptor())`,
    where `Base::buildDescriptor()` returns the base's builder (not yet built). Each member type finds its descriptor
    through TypeDescriptorBindingProvider: leaves through their value type, every other class through its static
    `getStaticDescriptor()`. A versioned schema calls `withCurrentVersion ("74")` and then registers its upgrade steps
    from the newest to the oldest with `translatorVt ("73", step, "74")`.
    Message thread or any thread: builders run inside function-local statics. */
template <typename B, typename C, typename D>
class VersionedTypeDescriptorBuilder
{
public:
    explicit VersionedTypeDescriptorBuilder (juce::String typeName)
        : m_descriptor (new D())
        , m_root (m_descriptor)
        , m_typeName (std::move (typeName))
    {
    }

    VersionedTypeDescriptorBuilder (VersionedTypeDescriptorBuilder&&) noexcept = default;
    VersionedTypeDescriptorBuilder& operator= (VersionedTypeDescriptorBuilder&&) noexcept = default;
    virtual ~VersionedTypeDescriptorBuilder() = default;

    /** Makes the schema versioned with the given current version (first call only). */
    B& withCurrentVersion (const juce::String& currentVersion)
    {
        if (m_versioned == nullptr)
        {
            auto versioned = std::make_unique<VersionedTypeDescriptor> (std::move (m_root));
            m_versioned = versioned.get();
            m_versioned->addVersion (std::make_unique<VersionedTypeDescriptor::ValueTreeVersion> (
                *m_versioned,
                currentVersion,
                nullptr,
                VersionedTypeDescriptor::ValueTreeVersion::Translator()));
            m_root = std::move (versioned);
        }
        return self();
    }

    /** Registers the step that upgrades a tree of version `fromName` to version `toName` (which should already be
        registered; otherwise trees of `fromName` are decoded without upgrade). */
    B& translatorVt (const juce::String& fromName,
                     std::function<void (ValueTreeAccessor&)> step,
                     const juce::String& toName)
    {
        jassert (m_versioned != nullptr); // call withCurrentVersion first
        if (m_versioned == nullptr)
            return self();

        auto* next = m_versioned->findVersion (toName);
        m_versioned->addVersion (std::make_unique<VersionedTypeDescriptor::ValueTreeVersion> (
            *m_versioned,
            fromName,
            next,
            [step = std::move (step)] (ValueTreeAccessor& accessor, ServiceProvider*) { step (accessor); }));
        return self();
    }

    /** The versioned wrapper, or null while the schema is not versioned. */
    VersionedTypeDescriptor* getVersioned() const noexcept { return m_versioned; }
    D* getDescriptor() const noexcept { return m_descriptor; }
    const juce::String& getTypeName() const noexcept { return m_typeName; }

    /** Run by TypeDescriptorBuilder::build before the result is taken. */
    virtual void finish() {}

    /** Hands out the finished descriptor, named with the builder's type name when that is not empty. */
    std::unique_ptr<TypeDescriptor> takeRoot()
    {
        if (m_typeName.isNotEmpty() && m_descriptor != nullptr)
            m_descriptor->setName (m_typeName);
        m_descriptor = nullptr;
        m_versioned = nullptr;
        return std::move (m_root);
    }

protected:
    B& self() { return static_cast<B&> (*this); }

    /** Replaces the descriptor being filled (only while nothing wraps it). */
    void replaceDescriptor (std::unique_ptr<D> descriptor)
    {
        jassert (m_versioned == nullptr);
        m_descriptor = descriptor.get();
        m_root = std::move (descriptor);
    }

    VersionedTypeDescriptor* m_versioned = nullptr;
    D* m_descriptor;
    std::unique_ptr<TypeDescriptor> m_root;
    juce::String m_typeName;
};

/** The builder of a class descriptor D (ClassDescriptor<C> or ComplexStateModelDescriptor<C>); see the example
    above. */
template <typename C, typename D>
class ClassDescriptorBuilder : public VersionedTypeDescriptorBuilder<ClassDescriptorBuilder<C, D>, C, D>
{
    using Base = VersionedTypeDescriptorBuilder<ClassDescriptorBuilder<C, D>, C, D>;

public:
    explicit ClassDescriptorBuilder (juce::String typeName)
        : Base (std::move (typeName))
    {
    }

    ClassDescriptorBuilder (ClassDescriptorBuilder&&) noexcept = default;
    ClassDescriptorBuilder& operator= (ClassDescriptorBuilder&&) noexcept = default;

    /** Adds the member `name` reached through `pointer` (a field of C or of one of its bases). */
    template <typename T, typename Owner>
    ClassDescriptorBuilder& withMember (const juce::String& name, T Owner::*pointer)
    {
        static_assert (std::is_base_of_v<Owner, C>);
        T C::*classPointer = pointer;
        auto& descriptor = *this->m_descriptor;
        const auto& type = TypeDescriptorBindingProvider<T>::getTypeDescriptor();

        auto* member = descriptor.adoptMember (
            std::make_unique<typename ClassDescriptor<C>::template Member<T>> (name, type, classPointer, &descriptor));
        descriptor.registerMember (member);

        if constexpr (std::is_base_of_v<ComplexStateModelDescriptorBase, D>)
            descriptor.addProvider (
                std::make_unique<typename ComplexStateModelDescriptor<C>::template MemberProvider<T>> (classPointer,
                                                                                                       *member));
        m_lastMember = member;
        return *this;
    }

    /** Adds a member reached through a getter and a setter of C. */
    template <typename T>
    ClassDescriptorBuilder& withAccessor (const juce::String& name, T (C::*getter)() const, void (C::*setter) (T))
    {
        auto& descriptor = *this->m_descriptor;
        const auto& type = TypeDescriptorBindingProvider<T>::getTypeDescriptor();
        auto* member = descriptor.adoptMember (
            std::make_unique<typename ClassDescriptor<C>::template AccessorMember<T>> (name,
                                                                                       type,
                                                                                       getter,
                                                                                       setter,
                                                                                       &descriptor));
        descriptor.registerMember (member);
        m_lastMember = member;
        return *this;
    }

    /** Attaches a flag to the member added last. */
    ClassDescriptorBuilder& withFlag (const TypeDescriptor::Flag& flag)
    {
        jassert (m_lastMember != nullptr);
        if (m_lastMember != nullptr)
            m_lastMember->addFlag (flag);
        return *this;
    }

    /** Starts this schema from the members of a base class's schema (given as that class's unbuilt builder): they
        come first, in the base's order, with their flags. Call before adding own members. */
    template <typename BaseClass, typename BaseDescriptor>
    ClassDescriptorBuilder& inheriting (ClassDescriptorBuilder<BaseClass, BaseDescriptor>&& baseBuilder)
    {
        static_assert (std::is_base_of_v<BaseClass, C>);
        jassert (this->m_descriptor->getMembers().empty());

        auto fresh = std::make_unique<D>();
        baseBuilder.getDescriptor()->template consumeToSubclassDescriptor<C> (*fresh);
        this->replaceDescriptor (std::move (fresh));
        m_lastMember = nullptr;
        return *this;
    }

    void finish() override { m_lastMember = nullptr; }

private:
    AbstractMember* m_lastMember = nullptr;
};

/** Finishes builders. */
struct TypeDescriptorBuilder
{
    /** Runs the builder's finish, names the class descriptor with the builder's type name (when not empty) and hands
        out the finished descriptor (the class descriptor, or its versioned wrapper). */
    template <typename Builder>
    static std::unique_ptr<TypeDescriptor> build (Builder&& builder)
    {
        builder.finish();
        return builder.takeRoot();
    }
};
