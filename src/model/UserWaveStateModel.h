#pragma once

#include "model/TargetedWaveStatus.h"
#include "state/ClassDescriptorBuilder.h"
#include "state/ComplexStateModel.h"
#include "state/IntBasedState.h"
#include "wave/WaveStateModel.h"

/** One of the nine user waves of the plug-in state: the stored wave, the lane it is assigned to, and a trigger
    indicator that the module processor flips on the audio side whenever a fire event names this wave (the editor
    reacts to the change, not to the value; it is never saved). Thread of its tree's domain. */
class UserWaveStateModel : public ComplexStateModel
{
public:
    UserWaveStateModel();
    ~UserWaveStateModel() override;

    WaveStateModel waveStateModel;
    SimpleStateModel<TargetedWaveStatus> targetedWaveStatus;
    BoolState triggerIndicator{ false };

    /** "WaveUserStateModel": "waveStateModel", "targetedWaveStatus", then the transient "triggerIndicator". */
    static const TypeDescriptor& getStaticDescriptor();
    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }
    ComplexStateModel* createEmpty() const override { return new UserWaveStateModel(); }
};
