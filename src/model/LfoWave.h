#pragma once

#include "state/ClassDescriptorBuilder.h"
#include "state/SequenceDescriptors.h"
#include "state/StateModel.h"
#include "state/StateModelModifier.h"
#include "wave/WavePoint.h"

/** One point of a section's drawn wave as a document stores it: "Point" with "x", "y" and "factor". */
struct LfoWavePoint : WavePoint
{
    static const TypeDescriptor& getStaticDescriptor();
};

/** The points of a drawn wave, stored as an "enumeration" of points. */
struct LfoWavePoints : std::vector<LfoWavePoint>
{
    static const TypeDescriptor& getStaticDescriptor();
};

/** The drawn wave of a section LFO: a list of points, written as "WaveStateModel" with the member "points".

    It holds only the points and their document form; the wave editing operations, the undo log and the rendering
    hand-over live with the wave model and the audio side. Used by the thread of its tree's domain. */
class LfoWave final : public StateModel
{
public:
    LfoWave();
    ~LfoWave() override;

    const std::vector<LfoWavePoint>& getPoints() const noexcept { return m_points; }

    /** Replaces the points through the current modifier; broadcasts when they differ (or when forced). */
    void setPoints (std::vector<LfoWavePoint> points, StateUpdateContext context = {});

    StateModelModifier* getDirectModifier() override;
    StateModel* clone() const override;

    static const TypeDescriptor& getStaticDescriptor();
    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }

private:
    class Modifier;

    LfoWavePoints getPointsForDocument() const { return m_points; }
    void setPointsFromDocument (LfoWavePoints points) { m_points = std::move (points); }

    LfoWavePoints m_points;
    std::unique_ptr<Modifier> m_direct;
};
