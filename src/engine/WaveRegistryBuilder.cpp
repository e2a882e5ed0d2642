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

FlexerSectionState* findRegistrySection (FlexerStateBase* state, int band, int sectionIndex)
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
            const auto& rows = getFlexerConfig (static_cast<FlexerId> (id)).sections;
            for (std::size_t r = 0; r < rows.size(); ++r)
            {
                auto* section =
                    findRegistrySection (states[(std::size_t) id], band, rows[r].sectionId.localSectionIndex);
                if (section == nullptr)
                    continue;

                auto& drawn = section->lfo.wave;
                auto& target = section->lfo.waveData.getData();
                auto wave = std::make_unique<WaveCubic> (target, drawn.getId());
                auto binding = std::make_shared<DrawnWaveBinding> (drawn, *wave);
                auto& added = static_cast<WaveCubic&> (
                    registry.add (std::move (wave), [binding] { return binding->getPoints(); }));

                // Set on the wave just made (not looked up by id): a loaded tree that no environment has numbered
                // yet gives all its waves the same id.
                const bool first = r == 0;
                const bool last = r + 1 == rows.size();
                if (first && id == TimeFlexerId)
                    target.endMode = 0;
                if ((first && (id == TimeFlexerId || id == VolumeFlexerId || id == ShiftFlexerId))
                    || (last && id == ReverbFlexerId))
                    added.setComputesJumpPositions (true);
                // The Reverb lane that folds its lane marks back (wrapLane) gets the marks: its wave's bottom
                // points.
                if (id == ReverbFlexerId && rows[r].wrapLane)
                    added.setComputesBottomPoints (true);
            }
        }
    }
}
