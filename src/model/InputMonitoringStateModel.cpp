#include "model/InputMonitoringStateModel.h"

#include "state/TypeDescriptor.h"

InputMonitoringStateModel::InputMonitoringStateModel() = default;

const TypeDescriptor& InputMonitoringStateModel::getStaticDescriptor()
{
    static const auto descriptor = TypeDescriptorBuilder::build (
        ClassDescriptorBuilder<InputMonitoringStateModel, ComplexStateModelDescriptor<InputMonitoringStateModel>> (
            "InputMonitoring")
            .withMember ("mode", &InputMonitoringStateModel::mode)
            .withMember ("source", &InputMonitoringStateModel::source)
            .withMember ("instanceId", &InputMonitoringStateModel::instanceId));
    return *descriptor;
}
