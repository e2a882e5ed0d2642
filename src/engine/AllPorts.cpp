#include "engine/AllPorts.h"

#include "model/FlexerBandStateBase.h"
#include "model/FlexerSectionState.h"
#include "model/FlexerStateBase.h"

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
