#pragma once

#include "state/TypeDescriptor.h"
#include "state/ValueTreeAccessor.h"

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

/** A descriptor with document versions: wraps a class descriptor with the versions it knows and, for every old
    version, the step that upgrades a tree of that version to the next. The first registered version is the current
    one; registration runs from the newest version to the oldest, since each step links to its already registered
    target. Immutable once built. */
class VersionedTypeDescriptor final : public TypeDescriptor
{
public:
    /** One known version. */
    class AbstractTypeVersion
    {
    public:
        AbstractTypeVersion (VersionedTypeDescriptor& owner, juce::String name)
            : m_owner (&owner)
            , m_name (std::move (name))
        {
        }
        virtual ~AbstractTypeVersion() = default;

        /** True for an entry that converts an in-memory object instead of a tree. */
        virtual bool isObjectVersion() const = 0;
        /** Decodes a tree stamped with this version into `object`. */
        virtual void decode (ValueTreeAccessor& accessor, void* object, ServiceProvider* provider) const = 0;

        const juce::String& getName() const noexcept { return m_name; }
        VersionedTypeDescriptor& getOwner() const noexcept { return *m_owner; }

    private:
        VersionedTypeDescriptor* m_owner;
        juce::String m_name;
    };

    /** A version of the tree layout, with the step to the next version (none for the current one). */
    class ValueTreeVersion final : public AbstractTypeVersion
    {
    public:
        using Translator = std::function<void (ValueTreeAccessor&, ServiceProvider*)>;

        ValueTreeVersion (VersionedTypeDescriptor& owner,
                          juce::String name,
                          const AbstractTypeVersion* next,
                          Translator translator)
            : AbstractTypeVersion (owner, std::move (name))
            , m_next (next)
            , m_translator (std::move (translator))
        {
        }

        bool isObjectVersion() const override { return false; }
        void decode (ValueTreeAccessor& accessor, void* object, ServiceProvider* provider) const override;

        const AbstractTypeVersion* getNext() const noexcept { return m_next; }

        /** Runs this version's step on the tree (leaving its "version" alone) and returns the next version; the head
            runs nothing and returns null. */
        const AbstractTypeVersion* translate (ValueTreeAccessor& accessor, ServiceProvider* provider) const
        {
            if (m_next == nullptr || ! m_translator)
                return nullptr;
            m_translator (accessor, provider);
            return m_next;
        }

    private:
        const AbstractTypeVersion* m_next;
        Translator m_translator;
    };

    /** An entry that converts an in-memory object of type T into a tree of version `next`; its tree decode does
        nothing (the caller runs the converter itself). */
    template <typename T>
    class ToValueTreeVersion final : public AbstractTypeVersion
    {
    public:
        using Converter = std::function<void (const T*, ValueTreeAccessor&, ServiceProvider*)>;

        ToValueTreeVersion (VersionedTypeDescriptor& owner,
                            juce::String name,
                            const AbstractTypeVersion* next,
                            Converter converter)
            : AbstractTypeVersion (owner, std::move (name))
            , m_next (next)
            , m_converter (std::move (converter))
        {
        }

        bool isObjectVersion() const override { return true; }
        void decode (ValueTreeAccessor&, void*, ServiceProvider*) const override {}

        const AbstractTypeVersion* getNext() const noexcept { return m_next; }
        const Converter& getConverter() const noexcept { return m_converter; }

    private:
        const AbstractTypeVersion* m_next;
        Converter m_converter;
    };

    explicit VersionedTypeDescriptor (std::unique_ptr<TypeDescriptor> inner);

    void* create() const override { return m_inner->create(); }
    void visit (ValueVisitor& visitor, void* value) const override { m_inner->visit (visitor, value); }
    void visit (TypeDescriptorVisitor& visitor) const override { m_inner->visit (visitor); }

    /** Appends an entry (owned from now on); a name registered before keeps its first entry in the lookup. */
    void addVersion (std::unique_ptr<AbstractTypeVersion> version);

    /** The entry of a version name, or null when it is not registered. */
    const AbstractTypeVersion* findVersion (const juce::String& name) const;

    /** The current version's name (the first registered), or empty when none is registered. */
    juce::String getCurrentVersionName() const;

    const std::vector<std::unique_ptr<AbstractTypeVersion>>& getVersions() const noexcept { return m_versions; }
    const TypeDescriptor& getInner() const noexcept { return *m_inner; }
    TypeDescriptor& getInner() noexcept { return *m_inner; }

private:
    struct StringHash
    {
        size_t operator() (const juce::String& s) const noexcept { return (size_t)s.hashCode64(); }
    };

    std::unique_ptr<TypeDescriptor> m_inner;
    std::vector<std::unique_ptr<AbstractTypeVersion>> m_versions;
    std::unordered_map<juce::String, const AbstractTypeVersion*, StringHash> m_versionMap;
};
