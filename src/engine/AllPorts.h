#pragma once

#include "core/Service.h"
#include "dsp/Port.h"
#include "model/FlexerPorts.h"

#include <array>
#include <memory>
#include <string_view>
#include <vector>

class FlexerStateBase;
class StateModel;

/** The audio-side port set's interface: registered as "AllPortsBase" in the audio domain. */
class AllPortsBase : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (AllPortsBase)
    ~AllPortsBase() override = default;
};

/** The ports of one module kind: the common part (band split, band mixes, shared buffers) and, per band, the
    modulated lanes of the module's sections in catalogue order (an envelope block for envelope sections). */
class ModulePorts : public FlexerPorts, public FlexerPorts::BandProvider
{
public:
    /** One band's lanes and parameter ports. */
    struct Band
    {
        /** The band's section blocks in section order (owned by `owned`). */
        std::vector<SectionPorts*> sections;
        std::vector<std::unique_ptr<SectionPorts>> owned;

        /** The band's smoothed parameter ports in the order of `getParameterKeys`, each following the band
            state's value of that name; the module processor's value smoothers fill their buffers. */
        std::vector<std::unique_ptr<SmoothedPort>> parameters;
        /** Band-state values a module reads directly, without a buffer, in the order of `getStateReferenceKeys`. */
        std::vector<StateModel*> stateReferences;

        /** The parameter port following the band-state value `key` ("gain", "haasMix", ...), or null when the
            module has no such port. */
        SmoothedPort* findParameter (std::string_view key) const noexcept;
        /** The band-state value `key` of a state reference ("safeResonance", ...), or null. */
        StateModel* findStateReference (std::string_view key) const noexcept;

        FlexerId flexerId = NoFlexerId;
    };

    /** The band-state values of a module kind that get a smoothed parameter port in every band, in port order. */
    static const std::vector<const char*>& getParameterKeys (FlexerId id);
    /** The band-state values of a module kind that its bands reference without a buffer. */
    static const std::vector<const char*>& getStateReferenceKeys (FlexerId id);

    ModulePorts (const SharedPorts& shared, FlexerStateBase& state, FlexerId id);
    ~ModulePorts() override;

    /** Band 0 low, 1 mid, 2 high; callers pass 0..2 only. */
    Band& band (int index) noexcept { return m_bands[static_cast<size_t> (index)]; }
    const Band& band (int index) const noexcept { return m_bands[static_cast<size_t> (index)]; }

    /** The parameter port `key` of a band (0..2); asserts and returns null for a key the module lacks. */
    SmoothedPort* getParameterPort (int bandIndex, std::string_view key) const noexcept;

    /** The module-level extra ports of the kinds that have them (Time: one mono port; Delay: one mono port and two
        stereo ports); empty otherwise. */
    std::vector<std::unique_ptr<MonoPort>> extraMonoPorts;
    std::vector<std::unique_ptr<StereoPort>> extraStereoPorts;

private:
    std::array<Band, 3> m_bands;
};

/** The one place where the audio side keeps the block buffers that nodes exchange: the input, sidechain and chain
    ports, the working ports every module processor uses in turn, a port set per module kind (all sixteen, offered
    or not), the master mix port and two sets of per-band buffers. Everything is allocated once, when the instance
    is built; nothing allocates afterwards. Audio thread, except construction. */
class AllPorts : public AllPortsBase
{
public:
    enum StereoPortIndex
    {
        inputPort = 0,
        sidechainPort = 1,
        chainPort = 2,
        moduleDryPort = 3,
        moduleSidechainPort = 4,
        moduleWorkPort = 5,
        numStereoPorts = 6
    };

    /** moduleStates: the audio-side module states by module kind; masterMix: the state's "masterMix". */
    AllPorts (const std::array<FlexerStateBase*, numFlexerIds>& moduleStates, FloatState& masterMix);
    ~AllPorts() override;

    StereoPort& getStereoPort (int index) noexcept { return m_stereoPorts[static_cast<size_t> (index)]; }

    /** The port set of a module kind 0..15. */
    ModulePorts* getModulePorts (std::int32_t id) const noexcept
    {
        return isValidFlexerId (id) ? static_cast<ModulePorts*> (m_moduleTable[static_cast<size_t> (id)]) : nullptr;
    }

    SmoothedPort& getMasterMixPort() noexcept { return m_masterMix; }
    std::array<StereoPort, 3>& getBandBuffersA() noexcept { return m_bandBuffersA; }
    std::array<StereoPort, 3>& getBandBuffersB() noexcept { return m_bandBuffersB; }

private:
    std::array<StereoPort, numStereoPorts> m_stereoPorts;
    std::array<FlexerPorts*, numFlexerIds> m_moduleTable{};
    std::vector<std::unique_ptr<ModulePorts>> m_modules;
    SmoothedPort m_masterMix;
    std::array<StereoPort, 3> m_bandBuffersA;
    std::array<StereoPort, 3> m_bandBuffersB;

    JUCE_DECLARE_NON_COPYABLE (AllPorts)
};
