#pragma once

#include "state/SequenceDescriptors.h"
#include "state/StateModel.h"
#include "state/StateModelModifier.h"

#include <functional>
#include <limits>
#include <vector>

/** The number of values of an enumeration E used to index an EnumArrayModel; specialise it next to E. */
template <typename E>
struct EnumValueCount;

/** An array's embedded modifier as a whole-tree assignment in steps (`StagedTreeAssignment`) walks it, whatever the
    array's element type: the slots it assigns one by one, in index order, before the array tells. */
class ElementwiseArrayModifier : public StateModelModifier
{
public:
    /** The slots an assignment from `source` assigns (the fewer of the two arrays'), or -1 when the source is not an
        array of this kind: then the assignment only tells. */
    virtual int getCommonSlots (const StateModel& source) const noexcept = 0;
    /** Slot `index` of the array; null for an empty one. */
    virtual StateModel* getTargetSlot (int index) const noexcept = 0;
    /** Slot `index` of a source `getCommonSlots` accepted; null for an empty one. */
    virtual const StateModel* getSourceSlot (const StateModel& source, int index) const noexcept = 0;

    ElementwiseArrayModifier* asElementwiseArray() noexcept final { return this; }
};

/** The embedded modifier of an array model: assigns element by element, then broadcasts the array once. */
template <typename M>
class DirectArrayModelModifier final : public ElementwiseArrayModifier
{
public:
    explicit DirectArrayModelModifier (M& model) noexcept
        : m_model (&model)
    {
    }

    void assign (const StateModel& source, StateUpdateContext& context) override
    {
        context = context.substituted (m_model->getDefaultChangeKind());

        if (auto* sourceArray = castLike<M> (source, *m_model))
        {
            const auto count = std::min (m_model->getNumSlots(), sourceArray->getNumSlots());
            for (int i = 0; i < count; ++i)
            {
                auto* target = m_model->getElementPointer (i);
                auto* from = sourceArray->getElementPointer (i);
                if (target != nullptr && from != nullptr)
                {
                    auto elementContext = context;
                    target->getDirectModifier()->assign (*from, elementContext);
                }
            }
        }

        m_model->notifyListeners (context);
    }

    void notify (StateUpdateContext context) override
    {
        m_model->notifyListeners (context.substituted (m_model->getDefaultChangeKind()));
    }

    StateModel& getModel() const override { return *m_model; }

    int getCommonSlots (const StateModel& source) const noexcept override
    {
        auto* sourceArray = castLike<M> (source, *m_model);
        return sourceArray != nullptr ? std::min (m_model->getNumSlots(), sourceArray->getNumSlots()) : -1;
    }

    StateModel* getTargetSlot (int index) const noexcept override { return m_model->getElementPointer (index); }

    const StateModel* getSourceSlot (const StateModel& source, int index) const noexcept override
    {
        return static_cast<const M&> (source).getElementPointer (index);
    }

private:
    M* m_model;
};

/** A state node holding a fixed number N of owned child models of type T, addressed by an index of type I (int or an
    enumeration). It numbers, visits, clones, assigns and broadcasts like a composite node whose members are its
    elements. Used by the thread of its tree's domain. */
template <typename T, int N, typename I, typename A>
class AbstractArrayModel : public StateModel
{
public:
    using ElementType = T;
    using IndexType = I;
    static constexpr int size = N;

    /** Builds the N elements with `make (index)` (default-constructed elements when empty). */
    explicit AbstractArrayModel (const std::function<T*(int)>& make = {})
        : m_direct (*this)
    {
        setDirectModifier (&m_direct);
        m_elements.reserve ((size_t) N);
        for (int i = 0; i < N; ++i)
            m_elements.push_back (make ? make (i) : new T());
    }

    ~AbstractArrayModel() override
    {
        installModifier (nullptr);
        while (! m_elements.empty())
        {
            delete m_elements.back();
            m_elements.pop_back();
        }
    }

    T& operator[] (I index) const { return *m_elements[(size_t) static_cast<int> (index)]; }
    T& get (int index) const { return *m_elements[(size_t) index]; }

    std::pair<std::int32_t, std::int32_t> getIdRange() const override
    {
        const auto id = getId();
        if (m_elements.empty() || m_elements.back() == nullptr)
            return { id, id == std::numeric_limits<std::int32_t>::max() ? id : id + 1 };
        return { id, std::max (id, m_elements.back()->getIdRange().second) };
    }

    StateModelModifier* getDirectModifier() override { return &m_direct; }

    StateModel* clone() const override
    {
        auto* copy = new A();
        StateUpdateContext context;
        copy->getCurrentModifier()->assign (*this, context);
        return copy;
    }

    const TypeDescriptor& getTypeDescriptor() const override { return A::getStaticDescriptor(); }

    static const TypeDescriptor& getStaticDescriptor()
    {
        static const ArrayModelDescriptor<A> descriptor;
        return descriptor;
    }

    /** Visits the elements in index order, named "0", "1", ... and without member descriptor. */
    void accept (StateModelVisitor& visitor) override
    {
        for (size_t i = 0; i < m_elements.size(); ++i)
        {
            auto* element = m_elements[i];
            if (element == nullptr)
                continue;
            const juce::String name ((int) i);
            if (visitor.enter (*element, name, nullptr))
                element->accept (visitor);
            visitor.leave (*element, name, nullptr);
        }
    }

    // Slot access for the array descriptor (decoding may resize the slots and then repairs them).
    int getNumSlots() const noexcept { return (int) m_elements.size(); }
    T* getElementPointer (int index) const { return m_elements[(size_t) index]; }
    void* getSlotAddress (int index) { return &m_elements[(size_t) index]; }

    void resizeSlots (int count)
    {
        count = std::max (0, count);
        while ((int) m_elements.size() > count)
        {
            delete m_elements.back();
            m_elements.pop_back();
        }
        while ((int) m_elements.size() < count)
            m_elements.push_back (nullptr);
    }

    /** Restores exactly N non-null elements: missing or empty slots get a new default element. */
    void completeSlots()
    {
        if ((int) m_elements.size() < N)
            m_elements.resize ((size_t) N, nullptr);
        for (int i = 0; i < N; ++i)
            if (m_elements[(size_t) i] == nullptr)
                m_elements[(size_t) i] = new T();
        resizeSlots (N);
    }

private:
    DirectArrayModelModifier<AbstractArrayModel> m_direct;
    std::vector<T*> m_elements;
};

/** N elements of T indexed by int. */
template <typename T, int N>
class ArrayModel final : public AbstractArrayModel<T, N, int, ArrayModel<T, N>>
{
public:
    using AbstractArrayModel<T, N, int, ArrayModel<T, N>>::AbstractArrayModel;
};

/** One element of T per value of the enumeration E. */
template <typename T, typename E>
class EnumArrayModel final : public AbstractArrayModel<T, EnumValueCount<E>::value, E, EnumArrayModel<T, E>>
{
public:
    using AbstractArrayModel<T, EnumValueCount<E>::value, E, EnumArrayModel<T, E>>::AbstractArrayModel;
};
