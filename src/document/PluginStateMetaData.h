#pragma once

#include "state/BlockLoadStateModel.h"
#include "state/ClassDescriptorBuilder.h"
#include "state/ComplexStateModel.h"
#include "state/IntBasedState.h"
#include "state/SimpleStateModel.h"
#include "state/StateModelTreeLoggingRoot.h"
#include "wave/ActiveZoneDisposer.h"

/** Who asked for a load. Stored as its number. */
enum class LoadingRequester : int
{
    Default = 0,
    Daw = 1,
    PresetManager = 2,
    Unknown = 3
};

template <>
struct EnumValueCount<LoadingRequester>
{
    static constexpr int value = 4;
};

/** "Default", "Daw", "PresetManager" or "Unknown"; a value out of range reads as "Unknown". Any thread. */
const juce::String& getLoadingRequesterName (LoadingRequester requester);

/** The document metadata of a plug-in state tree (member "metaData"): which version and product wrote the document,
    and the run-time facts of the tree (requester of the last load, dirty flag, disposer, program name and tag,
    editor flag).
    Only version, productName and productVersion are written to documents; the other members are transient.
    A logging root without undo steps: the edit roads give its members modifier data of their own.
    Thread of its tree's domain. */
class PluginStateMetaData : public StateModelTreeLoggingRoot<ComplexStateModel, 0>
{
public:
    SimpleStateModel<juce::String> version;
    SimpleStateModel<juce::String> productName;
    SimpleStateModel<juce::String> productVersion;
    EnumState<LoadingRequester> requester{ LoadingRequester::Default };
    BoolState pluginStateDirty{ false };
    /** Where objects that belong to this tree are handed for release; the audio side's is switched active at
        start-up. Never saved; a root update takes nothing over into it. */
    ActiveZoneDisposer disposer;
    SimpleStateModel<juce::String> programName{ "Init" };
    SimpleStateModel<juce::String> programTag;
    /** Keeps its live value across document loads. */
    BlockLoadStateModel<BoolState> editorOpen{ false };

    PluginStateMetaData() = default;

    static const TypeDescriptor& getStaticDescriptor();
    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }
    ComplexStateModel* createEmpty() const override { return new PluginStateMetaData(); }
};
