#pragma once

#include "core/Service.h"
#include "model/FlexerId.h"
#include "state/StateUpdateContext.h"

#include <array>
#include <optional>
#include <unordered_map>
#include <vector>

class AbstractQuantification;
class AbstractValueSmootherProcessor;
class DawParameter;
class DawParameterUpdateFactory;
class FlexerPorts;
class FlexerStateBase;
class StateModel;
class StateModelTreeTargetProvider;
class ValueAdapter;
struct SmoothedPort;

/** What the host parameters of one plug-in instance bind to: the audio-side state's "bypassed" and "masterMix",
    the sixteen module states (entry k of module k) and, where they exist, the value-smoother sets and port blocks
    that the smoothed values are registered with. Missing module states get no parameters (their blocks are not
    created); missing smoothers or ports skip the registrations. */
struct DawParameterTargets
{
    ValueAdapter* bypassed = nullptr;
    ValueAdapter* masterMix = nullptr;
    std::array<FlexerStateBase*, numFlexerIds> modules{};

    /** The processor's own value-smoother set and the master-mix port registered with it. */
    AbstractValueSmootherProcessor* valueSmoothers = nullptr;
    SmoothedPort* masterMixPort = nullptr;
    /** Each module processor's value-smoother set and its port block, by module id. */
    std::array<AbstractValueSmootherProcessor*, numFlexerIds> moduleValueSmoothers{};
    std::array<FlexerPorts*, numFlexerIds> modulePorts{};

    /** The targets of a plug-in state with public members `bypassed`, `masterMix` and `m_flexerStates` (module
        states in id order). */
    template <class PluginStateType>
    static DawParameterTargets of (PluginStateType& state)
    {
        DawParameterTargets targets;
        targets.bypassed = &state.bypassed;
        targets.masterMix = &state.masterMix;
        for (auto* module : state.m_flexerStates)
            if (module != nullptr && isValidFlexerId (module->getFlexerId()))
                targets.modules[(size_t) module->getFlexerId()] = module;
        return targets;
    }
};

/** Creates, numbers and finds the host parameters of a plug-in instance (audio-domain service "DawParameterHandler").

    Parameters are handed to the juce::AudioProcessor, which owns them, in index order; the handler keeps the map
    from a state model's id to the index of the first parameter bound to it. Set-up runs on the thread that builds
    the processor; lookups take no lock and allocate nothing. */
class DawParameterHandler : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (DawParameterHandler)

    /** The fixed number of host parameters of the product. */
    static constexpr int productParameterCount = 2956;
    /** The name of every reserved placeholder. */
    static const char* const placeholderName;

    DawParameterHandler (juce::AudioProcessor& processor,
                         int parameterCount,
                         const AbstractQuantification& quantification,
                         DawParameterUpdateFactory& updateFactory);
    ~DawParameterHandler() override;

    /** The message side's tree provider: parameters created afterwards watch the user's edits there. */
    void setTargetProvider (StateModelTreeTargetProvider* provider) noexcept { m_targetProvider = provider; }

    /** Creates the whole list in its fixed order: two placeholders, "Bypass", "Master Mix", twelve placeholders, the
        module blocks (Time, Drive, Noise, Filter, Liquid, Crush, Volume, Pan, Width, Dynamics, Oscilloscope, Noise's
        second section, Reverb, Pitch; offered modules only), then placeholders up to the parameter count. */
    void createParameters (const DawParameterTargets& targets);

    /** Creates a parameter bound to the value and gives it the next index. */
    void addParameter (const juce::String& name, ValueAdapter& value);
    /** Creates a reserved placeholder with the next index. */
    void addPlaceholder();
    /** Placeholders until the count reaches `count`. */
    void fillWithPlaceholders (int count);

    /** The index of the parameter bound to the value's model, or none. No lock, no allocation. */
    std::optional<int> findParameterForModel (ValueAdapter& value) const;
    /** The index of the parameter bound to the model id, or none. */
    std::optional<int> findParameterForModelId (int modelId) const;

    /** The parameter with the given index, or null. */
    DawParameter* getParameter (int index) const noexcept;
    /** The host's bypass parameter, or null before it exists. */
    juce::AudioProcessorParameter* getBypassParameter() const noexcept;

    /** Tells the host's listeners that the program changed, after a change of the live state's program name: nothing
        for a host parameter's own write (kind 4); for a forced change (kind 5) only when the load was requested by
        the preset manager or an unknown requester (`loadingRequester` 2 or more, as the document metadata numbers
        them). Message thread. */
    void reportProgramNameChange (StateUpdateContext context, int loadingRequester);

    /** Gives every bound parameter the host value of its state value; with `asDefaults`, also its default. */
    void takeValuesFromState (bool asDefaults);
    /** Gives every bound parameter, as its default, the host value of the value at the same place in `defaults` (a
        tree of the same kind as `bound`, the tree that holds the bound values). Message thread, set-up. */
    void takeDefaultsFrom (StateModel& bound, StateModel& defaults);

    /** Writes every host value that the message-side state does not stand for yet into it, so that a document
        taken from the message side, or replaced by a restore, holds every host write made before. Message thread. */
    void writeHostValuesToMessageState();

    /** A host restore is about to hand a loaded document over: host writes made from now on belong to the returned
        epoch. Message thread. */
    juce::uint32 beginRestore();
    /** The restored document has been handed over: the audio side drops the host writes made before the restore once
        it has taken the document, and every host value becomes the restored one, except those the host wrote during
        the restore. Message thread. */
    void finishRestore (juce::uint32 epoch);
    /** A host restore of `epoch` loaded its document on a host thread, into a tree numbered like the bound ones
        (`loaded` finds its models by id): every host value becomes the restored one at once, except those the host
        wrote during the restore. The message side hands the document over later (`finishRestore`). Any thread. */
    void takeRestoredValues (const StateModelTreeTargetProvider& loaded, juce::uint32 epoch);

    int getCount() const noexcept { return m_count; }
    int getParameterCount() const noexcept { return m_parameterCount; }
    int getBypassIndex() const noexcept { return m_bypassIndex; }
    bool hasBypass() const noexcept { return m_hasBypass; }
    /** Marks the parameter at the current count as the host's bypass (set before it is added). */
    void markBypassAtCurrentIndex() noexcept;

    const AbstractQuantification& getQuantification() const noexcept { return *m_quantification; }
    DawParameterUpdateFactory& getUpdateFactory() const noexcept { return *m_updateFactory; }

private:
    void adopt (std::unique_ptr<DawParameter> parameter);

    juce::AudioProcessor* m_juceProcessor;
    int m_parameterCount;
    const AbstractQuantification* m_quantification;
    DawParameterUpdateFactory* m_updateFactory;
    StateModelTreeTargetProvider* m_targetProvider = nullptr;
    std::unordered_map<int, int> m_parameterIndexByModelId;
    std::vector<DawParameter*> m_parameters;
    int m_bypassIndex = -1;
    bool m_hasBypass = false;
    int m_count = 0;
};
