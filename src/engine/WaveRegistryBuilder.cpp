#include "engine/WaveRegistryBuilder.h"

#include "dsp/WaveCubic.h"
#include "dsp/WaveData.h"
#include "dsp/WaveRegistry.h"
#include "model/FlexerBandStateBase.h"
#include "model/FlexerCatalogue.h"
#include "model/FlexerSectionState.h"
#include "model/FlexerStateBase.h"

#include <memory>
#include <vector>

namespace
{
/** Keeps a copy of a drawn wave's point values for its rendered wave and marks that wave dirty on every change.
    The copy has room for every point a wave may hold, so following a change allocates nothing. */
class DrawnWaveBinding : public StateModel::Broadcaster::Listener
{
public:
    DrawnWaveBinding (WaveStateModel& source, Wave& wave)
        : m_source (source)
        , m_wave (wave)
    {
        m_points.reserve (maxPoints);
        copyPoints();
        source.attach (this);
    }

    void stateChanged (StateUpdateContext context, StateModel&) override
    {
        copyPoints();
        m_wave.stateChanged (context.getKind());
    }

    std::span<const WavePoint> getPoints() const noexcept { return { m_points.data(), m_points.size() }; }

private:
    static constexpr std::size_t maxPoints = 500;

    void copyPoints() noexcept
    {
        m_points.clear();
        for (const auto& point : m_source.getPoints())
        {
            if (m_points.size() == maxPoints)
                break;
            if (point != nullptr)
                m_points.push_back (*point);
        }
    }

    WaveStateModel& m_source;
    Wave& m_wave;
    std::vector<WavePoint> m_points;
};

FlexerSectionState* findSection (FlexerStateBase* state, int band, int sectionIndex)
{
    if (state == nullptr)
        return nullptr;
    auto* bandState = state->getBandState (static_cast<Defs::Band> (band));
    return bandState != nullptr ? bandState->getSection (sectionIndex) : nullptr;
}
} // namespace

void WaveRegistryBuilder::build (WaveRegistry& registry, const ModuleStates& states)
{
    for (int band = 0; band < 3; ++band)
    {
        for (int id = 0; id < numFlexerIds; ++id)
        {
            const auto& config = getFlexerConfig (static_cast<FlexerId> (id));
            for (const auto& row : config.sections)
            {
                auto* section = findSection (states[(std::size_t) id], band, row.sectionId.localSectionIndex);
                if (section == nullptr)
                    continue;

                auto& drawn = section->lfo.wave;
                auto& target = section->lfo.waveData.getData();
                auto wave = std::make_unique<WaveCubic> (target, drawn.getId());
                auto binding = std::make_shared<DrawnWaveBinding> (drawn, *wave);
                registry.add (std::move (wave), [binding] { return binding->getPoints(); });
            }
        }

        auto sectionAt = [&] (FlexerId id, bool last) -> FlexerSectionState*
        {
            const auto& rows = getFlexerConfig (id).sections;
            if (rows.empty())
                return nullptr;
            const auto& row = last ? rows.back() : rows.front();
            return findSection (states[(std::size_t) id], band, row.sectionId.localSectionIndex);
        };

        if (auto* time = sectionAt (TimeFlexerId, false))
            time->lfo.waveData.getData().endMode = 0;

        for (auto* section : { sectionAt (TimeFlexerId, false),
                               sectionAt (VolumeFlexerId, false),
                               sectionAt (ShiftFlexerId, false),
                               sectionAt (ReverbFlexerId, true) })
            if (section != nullptr)
                if (auto* wave = dynamic_cast<WaveCubic*> (registry.findWave (section->lfo.wave.getId())))
                    wave->setComputesJumpPositions (true);
    }
}
