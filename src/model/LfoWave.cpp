#include "model/LfoWave.h"

const TypeDescriptor& LfoWavePoint::getStaticDescriptor()
{
    static const auto descriptor =
        TypeDescriptorBuilder::build (ClassDescriptorBuilder<LfoWavePoint, ClassDescriptor<LfoWavePoint>> ("Point")
                                          .withMember ("x", &WavePoint::x)
                                          .withMember ("y", &WavePoint::y)
                                          .withMember ("factor", &WavePoint::factor));
    return *descriptor;
}

const TypeDescriptor& LfoWavePoints::getStaticDescriptor()
{
    static const StlContainerDescriptor<LfoWavePoints> descriptor;
    return descriptor;
}

class LfoWave::Modifier final : public StateModelModifier
{
public:
    explicit Modifier (LfoWave& model) noexcept
        : m_model (&model)
    {
    }

    void assign (const StateModel& source, StateUpdateContext& context) override
    {
        if (auto* other = dynamic_cast<const LfoWave*> (&source))
            set (other->m_points, context);
    }

    void notify (StateUpdateContext context) override
    {
        m_model->notifyListeners (context.substituted (m_model->getDefaultChangeKind()));
    }

    void set (const std::vector<LfoWavePoint>& points, StateUpdateContext context)
    {
        if (points == m_model->m_points && context.getKind() != StateUpdateContext::forced)
            return;

        static_cast<std::vector<LfoWavePoint>&> (m_model->m_points) = points;
        m_model->notifyListeners (context.substituted (m_model->getDefaultChangeKind()));
    }

    StateModel& getModel() const override { return *m_model; }

private:
    LfoWave* m_model;
};

LfoWave::LfoWave()
    : m_direct (std::make_unique<Modifier> (*this))
{
    setDirectModifier (m_direct.get());
}

LfoWave::~LfoWave()
{
    installModifier (nullptr);
}

void LfoWave::setPoints (std::vector<LfoWavePoint> points, StateUpdateContext context)
{
    if (auto* modifier = dynamic_cast<Modifier*> (getCurrentModifier()))
        modifier->set (points, context);
}

StateModelModifier* LfoWave::getDirectModifier()
{
    return m_direct.get();
}

StateModel* LfoWave::clone() const
{
    auto* copy = new LfoWave();
    static_cast<std::vector<LfoWavePoint>&> (copy->m_points) = m_points;
    return copy;
}

const TypeDescriptor& LfoWave::getStaticDescriptor()
{
    static const auto descriptor = TypeDescriptorBuilder::build (
        ClassDescriptorBuilder<LfoWave, ClassDescriptor<LfoWave>> ("WaveStateModel")
            .withAccessor ("points", &LfoWave::getPointsForDocument, &LfoWave::setPointsFromDocument));
    return *descriptor;
}
