#pragma once

#include "state/ClassDescriptorBuilder.h"
#include "state/ComplexStateModel.h"
#include "state/IntBasedState.h"

/** The plug-in's MIDI input settings (member "midi" of the plug-in state): where MIDI comes from and which channel a
    device may send on. Both are plain numbers with decimal texts:
    - "inDevice", 257 values: 0 the host, n (1 to 256) the n-th MIDI input device of the computer's list as it
      stands when the value is applied;
    - "inChannel", 17 values: 0 every channel, n (1 to 16) only channel n.
    The leaves are integer states, so the MIDI ports processor binds them directly. Thread of its tree's domain. */
class MidiState : public ComplexStateModel
{
public:
    static constexpr int numDeviceValues = 257;
    static constexpr int numChannelValues = 17;

    MidiState();
    ~MidiState() override;

    IntState<numDeviceValues> inDevice{ 0 };
    IntState<numChannelValues> inChannel{ 0 };

    /** "MidiState" with the members "inDevice" and "inChannel", unversioned. */
    static const TypeDescriptor& getStaticDescriptor();
    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }
    ComplexStateModel* createEmpty() const override { return new MidiState(); }
};
