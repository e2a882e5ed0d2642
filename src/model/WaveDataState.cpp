#include "model/WaveDataState.h"

#include "state/TypeDescriptor.h"
#include "state/ZoneContext.h"

/** The embedded modifier. Assigning shares the source's tables and lists; every pointer it replaces goes to the
    disposer of the current zone, so on the audio side a replaced table is released on the message thread. */
class WaveDataState::DirectWaveDataModifier final : public StateModelModifier
{
public:
    explicit DirectWaveDataModifier (WaveDataState& model) noexcept
        : m_model (&model)
    {
    }

    void assign (const StateModel& source, StateUpdateContext& context) override
    {
        if (auto* other = dynamic_cast<const WaveDataState*> (&source))
        {
            auto* zone = getZoneContext();
            auto* disposer = zone != nullptr ? &zone->getDisposer() : nullptr;
            m_model->m_data.assign (other->m_data,
                                    [disposer] (std::shared_ptr<const void> replaced)
                                    {
                                        if (disposer != nullptr)
                                            disposer->disposeShared (std::const_pointer_cast<void> (replaced));
                                    });
            m_model->notifyListeners (context.substituted (m_model->getDefaultChangeKind()));
        }
    }

    void notify (StateUpdateContext context) override
    {
        m_model->notifyListeners (context.substituted (m_model->getDefaultChangeKind()));
    }

    /** Takes the tables of a handed-over `WaveData` (the shared alternative of the value) when the model has none.
        A model that has tables keeps them, so nothing that is being rendered or read is replaced; the value, and
        with it the tables it shares, stays with the task that carried it, which releases it through its side's
        disposer. Takes references only: allocates and frees nothing. */
    void setValue (const SimpleModificationValue& value, StateUpdateContext context) override
    {
        const auto* shared = std::get_if<std::shared_ptr<void>> (&value);
        if (shared == nullptr || *shared == nullptr)
            return;
        const auto& handed = *static_cast<const WaveData*> (shared->get());
        auto& data = m_model->m_data;
        if (data.samples != nullptr || handed.samples == nullptr || handed.segments == nullptr)
            return;
        data.samples = handed.samples;
        data.segments = handed.segments;
        m_model->notifyListeners (
            context.substituted (m_model->getDefaultChangeKind()).withFlags (StateUpdateContext::noDirtyBit));
    }

    StateModel& getModel() const override { return *m_model; }

private:
    WaveDataState* m_model;
};

WaveDataState::WaveDataState()
    : m_direct (std::make_unique<DirectWaveDataModifier> (*this))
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
