#pragma once

#include "state/ClassDescriptorBuilder.h"
#include "state/ComplexStateModel.h"
#include "state/SimpleStateModel.h"
#include "state/StateModelTreeLoggingRoot.h"

/** What input monitoring lets the user hear in place of the plug-in's output. Any int is kept; a value other
    than off and hostInput behaves as analysedSignal. */
enum class InputMonitoringMode : int
{
    off = 0,
    hostInput = 1,
    analysedSignal = 2
};

namespace Defs
{
/** In host-input mode the host input bus (0 the main input, 1 the sidechain); in analysed-signal mode 1 names
    the envelope followers. */
enum class InputMonitoringSource : int
{
    mainInput = 0,
    sidechain = 1,
    envelopeFollowers = 1
};
} // namespace Defs

/** The input monitoring setting of the running instance: a transient member of the plug-in state, never saved,
    with its own logging root so the audio side can switch it off and tell the message side. Used by the thread
    of its tree's domain. */
class InputMonitoringStateModel : public StateModelTreeLoggingRoot<ComplexStateModel, 0>
{
public:
    SimpleStateModel<InputMonitoringMode> mode{ InputMonitoringMode::off };
    SimpleStateModel<Defs::InputMonitoringSource> source{ Defs::InputMonitoringSource::mainInput };
    SimpleStateModel<int> instanceId{ 0 };

    InputMonitoringStateModel();

    static const TypeDescriptor& getStaticDescriptor();
    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }
    ComplexStateModel* createEmpty() const override { return new InputMonitoringStateModel(); }

    int getMode() const noexcept { return static_cast<int> (mode.getValue()); }
    int getSource() const noexcept { return static_cast<int> (source.getValue()); }
};
