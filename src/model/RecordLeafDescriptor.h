#pragma once

#include "state/SimpleStateModel.h"

/** The descriptor of a leaf that holds a small record T: the leaf is written as an element of the record's type
    with one child per record member. Decoding starts from `T{}`, so a member that the document lacks keeps the
    record's default. T provides `static const TypeDescriptor& getRecordDescriptor()`; when it also provides
    `static bool isUsableDecodedRecord (const T&)`, a decoded record that fails it is replaced by `T{}` and reported
    to the decoder. Any thread (immutable). */
template <typename T>
class RecordLeafDescriptor final : public DiverseTypeDescriptor
{
public:
    RecordLeafDescriptor()
        : DiverseTypeDescriptor (T::getRecordDescriptor().getName())
    {
    }

    void* create() const override { return new SimpleStateModel<T>(); }

    void visitValue (ValueVisitor&, void* value, ValueVisitor* diverse) const override
    {
        if (diverse == nullptr)
            return;

        auto* model = static_cast<SimpleStateModel<T>*> (value);
        const bool writes = diverse->writesValues() || diverse->readsAndWrites();
        T local = writes ? T{} : model->getValue();

        diverse->visitDiverseValue (T::getRecordDescriptor(), &local);

        if (writes)
        {
            if constexpr (requires { T::isUsableDecodedRecord (local); })
            {
                if (! T::isUsableDecodedRecord (local))
                {
                    diverse->reportUnusableValue (T::getRecordDescriptor().getName());
                    local = T{};
                }
            }

            if (auto* modifier = dynamic_cast<SimpleStateModelModifier<T>*> (model->getDirectModifier()))
            {
                StateUpdateContext context;
                modifier->set (local, context);
            }
        }
    }

    void visitType (TypeDescriptorVisitor* diverse) const override
    {
        if (diverse != nullptr)
            diverse->visitDiverseType (T::getRecordDescriptor());
    }
};
