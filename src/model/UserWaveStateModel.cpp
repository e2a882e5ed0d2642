#include "model/UserWaveStateModel.h"

UserWaveStateModel::UserWaveStateModel() = default;
UserWaveStateModel::~UserWaveStateModel() = default;

const TypeDescriptor& UserWaveStateModel::getStaticDescriptor()
{
    using Self = UserWaveStateModel;
    static const auto descriptor = TypeDescriptorBuilder::build (
        ClassDescriptorBuilder<Self, ComplexStateModelDescriptor<Self>> ("WaveUserStateModel")
            .withMember ("waveStateModel", &Self::waveStateModel)
            .withMember ("targetedWaveStatus", &Self::targetedWaveStatus)
            .withMember ("triggerIndicator", &Self::triggerIndicator)
            .withFlag (TransientFlag));
    return *descriptor;
}
