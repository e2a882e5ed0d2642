#include "model/WaveDataState.h"

#include "state/TypeDescriptor.h"

class WaveDataState::Modifier final : public StateModelModifier
{
public:
    explicit Modifier (WaveDataState& model) noexcept
        : m_model (&model)
    {
    }

    void assign (const StateModel& source, StateUpdateContext& context) override
    {
        if (auto* other = dynamic_cast<const WaveDataState*> (&source))
        {
            m_model->m_data.assign (other->m_data, {});
            m_model->notifyListeners (context.substituted (m_model->getDefaultChangeKind()));
        }
    }

    void notify (StateUpdateContext context) override
    {
        m_model->notifyListeners (context.substituted (m_model->getDefaultChangeKind()));
    }

    StateModel& getModel() const override { return *m_model; }

private:
    WaveDataState* m_model;
};

WaveDataState::WaveDataState()
    : m_direct (std::make_unique<Modifier> (*this))
{
    setDirectModifier (m_direct.get());
}

WaveDataState::~WaveDataState()
{
    installModifier (nullptr);
}

StateModelModifier* WaveDataState::getDirectModifier()
{
    return m_direct.get();
}

StateModel* WaveDataState::clone() const
{
    auto* copy = new WaveDataState();
    copy->m_data.assign (m_data, {});
    return copy;
}

const TypeDescriptor& WaveDataState::getStaticDescriptor()
{
    static const NullDescriptor descriptor{ juce::String ("WaveData") };
    return descriptor;
}
