#include "model/SelectedWaveId.h"

#include "state/ClassDescriptorBuilder.h"

namespace
{
/** Projects the leaf onto the record's class descriptor. */
class SelectedWaveIdLeafDescriptor final : public DiverseTypeDescriptor
{
public:
    SelectedWaveIdLeafDescriptor()
        : DiverseTypeDescriptor ("SelectedWaveId")
    {
    }

    void* create() const override { return new SimpleStateModel<SelectedWaveId>(); }

    void visitValue (ValueVisitor&, void* value, ValueVisitor* diverse) const override
    {
        if (diverse == nullptr)
            return;

        auto* model = static_cast<SimpleStateModel<SelectedWaveId>*> (value);
        const bool writes = diverse->writesValues() || diverse->readsAndWrites();
        auto local = writes ? SelectedWaveId::none() : model->getValue();

        diverse->visitDiverseValue (SelectedWaveId::getStaticDescriptor(), &local);

        if (writes)
            if (auto* modifier = dynamic_cast<SimpleStateModelModifier<SelectedWaveId>*> (model->getDirectModifier()))
                modifier->set (local, StateUpdateContext());
    }

    void visitType (TypeDescriptorVisitor* diverse) const override
    {
        if (diverse != nullptr)
            diverse->visitDiverseType (SelectedWaveId::getStaticDescriptor());
    }
};
} // namespace

const TypeDescriptor& SelectedWaveId::getStaticDescriptor()
{
    static const auto descriptor = TypeDescriptorBuilder::build (
        ClassDescriptorBuilder<SelectedWaveId, ClassDescriptor<SelectedWaveId>> ("SelectedWaveId")
            .withMember ("group", &SelectedWaveId::group)
            .withMember ("localIndex", &SelectedWaveId::localIndex));
    return *descriptor;
}

template <>
const TypeDescriptor& SimpleStateModel<SelectedWaveId>::getStaticDescriptor()
{
    static const SelectedWaveIdLeafDescriptor descriptor;
    return descriptor;
}
