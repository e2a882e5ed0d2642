#include "engine/AllPorts.h"

#include "model/FlexerBandStateBase.h"
#include "model/FlexerSectionState.h"
#include "model/FlexerStateBase.h"
#include "state/ClassDescriptor.h"
#include "state/ComplexStateModel.h"
#include "state/FloatState.h"

namespace AllPortsDetail
{
/** The member model `key` of a band state, found through its class descriptor; null when absent. */
StateModel* findBandMember (FlexerBandStateBase& band, std::string_view key)
{
    for (const auto& provider : band.getMemberTable().getMemberProviders())
        if (provider->getMember().getName() == juce::String (key.data(), key.size()))
            return provider->getMemberModel (band);
    return nullptr;
}

template <typename Keys>
int indexOfKey (const Keys& keys, std::string_view key) noexcept
{
    for (size_t i = 0; i < keys.size(); ++i)
        if (key == keys[i])
            return static_cast<int> (i);
    return -1;
}
} // namespace AllPortsDetail

const std::vector<const char*>& ModulePorts::getParameterKeys (FlexerId id)
{
    static const std::array<std::vector<const char*>, numFlexerIds + 1> keys{ {
        {},                                                              // Time
        { "jitter", "bitsDcOffset", "treble" },                          // Crush
        { "stereoOffset" },                                              // Filter
        { "haasMix" },                                                   // Pan
        { "width" },                                                     // Reverb
        { "gain" },                                                      // Volume
        { "feedbackLp", "feedbackHp" },                                  // Delay
        {},                                                              // Width
        { "gain", "hpCutoff", "lpCutoff" },                              // Noise
        { "push", "grip", "inputGain", "outputGain", "accent", "tone" }, // Drive
        {},                                                              // Dynamics
        { "stereoOffset" },                                              // Liquid
        {},                                                              // Oscilloscope
        { "spread" },                                                    // Shift
        { "threshold" },                                                 // Limiter
        { "grainSizeCyclic" },                                           // Pitch
        {},                                                              // none
    } };
    return keys[isValidFlexerId (id) ? static_cast<size_t> (id) : static_cast<size_t> (numFlexerIds)];
}

const std::vector<const char*>& ModulePorts::getStateReferenceKeys (FlexerId id)
{
    static const std::vector<const char*> filter{ "safeResonance", "drive", "clippingCurve" };
    static const std::vector<const char*> none;
    return id == FilterFlexerId ? filter : none;
}

SmoothedPort* ModulePorts::Band::findParameter (std::string_view key) const noexcept
{
    const auto index = AllPortsDetail::indexOfKey (getParameterKeys (flexerId), key);
    return juce::isPositiveAndBelow (index, static_cast<int> (parameters.size()))
               ? parameters[static_cast<size_t> (index)].get()
               : nullptr;
}

StateModel* ModulePorts::Band::findStateReference (std::string_view key) const noexcept
{
    const auto index = AllPortsDetail::indexOfKey (getStateReferenceKeys (flexerId), key);
    return juce::isPositiveAndBelow (index, static_cast<int> (stateReferences.size()))
               ? stateReferences[static_cast<size_t> (index)]
               : nullptr;
}

SmoothedPort* ModulePorts::getParameterPort (int bandIndex, std::string_view key) const noexcept
{
    if (! juce::isPositiveAndBelow (bandIndex, 3))
        return nullptr;
    auto* port = band (bandIndex).findParameter (key);
    jassert (port != nullptr);
    return port;
}

ModulePorts::ModulePorts (const SharedPorts& shared, FlexerStateBase& state, FlexerId id)
    : FlexerPorts (shared, state, id)
{
    const auto& record = getFlexerConfig (id);
    for (int b = 0; b < 3; ++b)
    {
        auto& lanes = m_bands[static_cast<size_t> (b)];
        auto* bandState = state.getBandState (static_cast<Defs::Band> (b));
        if (bandState == nullptr)
            continue;
        for (const auto& row : record.sections)
        {
            auto* section = bandState->getSection (row.sectionId.localSectionIndex);
            if (section == nullptr)
                continue;
            if (row.hasEnvelopeFollower)
                lanes.owned.push_back (std::make_unique<SectionEnvPorts> (lanes.sections, *section));
            else
                lanes.owned.push_back (std::make_unique<SectionPorts> (lanes.sections, *section));
        }

        lanes.flexerId = id;
        for (const auto* key : getParameterKeys (id))
        {
            auto port = std::make_unique<SmoothedPort>();
            port->source = dynamic_cast<FloatState*> (AllPortsDetail::findBandMember (*bandState, key));
            jassert (port->source != nullptr);
            port->buffer.setConstant (0.0f);
            lanes.parameters.push_back (std::move (port));
        }
        for (const auto* key : getStateReferenceKeys (id))
        {
            lanes.stateReferences.push_back (AllPortsDetail::findBandMember (*bandState, key));
            jassert (lanes.stateReferences.back() != nullptr);
        }
    }
    bandProvider = this;

    if (id == TimeFlexerId || id == DelayFlexerId)
        extraMonoPorts.push_back (std::make_unique<MonoPort>());
    if (id == DelayFlexerId)
        for (int i = 0; i < 2; ++i)
            extraStereoPorts.push_back (std::make_unique<StereoPort>());
}

ModulePorts::~ModulePorts()
{
    for (int b = 2; b >= 0; --b)
    {
        auto& lanes = m_bands[static_cast<size_t> (b)];
        lanes.sections.clear();
        lanes.owned.clear();
        lanes.parameters.clear();
        lanes.stateReferences.clear();
    }
}

AllPorts::AllPorts (const std::array<FlexerStateBase*, numFlexerIds>& moduleStates, FloatState& masterMix)
{
    FlexerPorts::SharedPorts shared;
    shared.moduleBuffers[0] = &m_stereoPorts[moduleDryPort];
    shared.moduleBuffers[1] = &m_stereoPorts[moduleSidechainPort];
    shared.moduleBuffers[2] = &m_stereoPorts[moduleWorkPort];
    shared.smoothedBuffer = &m_masterMix.buffer;
    shared.bandBuffers = m_bandBuffersA.data();
    shared.bandBuffersSecondHalf = m_bandBuffersB.data();
    shared.table = &m_moduleTable;

    for (int id = 0; id < numFlexerIds; ++id)
    {
        auto* state = moduleStates[static_cast<size_t> (id)];
        if (state == nullptr)
            continue;
        m_modules.push_back (std::make_unique<ModulePorts> (shared, *state, static_cast<FlexerId> (id)));
        // The table is filed by the module state's list index; keep it by kind as well.
        m_moduleTable[static_cast<size_t> (id)] = m_modules.back().get();
    }

    m_masterMix.source = &masterMix;
    m_masterMix.buffer.setConstant (0.0f);

    for (int port = inputPort; port <= chainPort; ++port)
        m_stereoPorts[static_cast<size_t> (port)].setVarying (true);
}

AllPorts::~AllPorts()
{
    while (! m_modules.empty())
        m_modules.pop_back();
}
