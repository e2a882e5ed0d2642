#pragma once

#include "wave/WaveStateModelModifier.h"

class WaveStateModel;

/** The modifier that changes its wave at once: each operation builds the next value record,
    installs it and (except the selection) notifies the listeners.
*/
class DirectWaveStateModelModifier final : public WaveStateModelModifier
{
public:
    explicit DirectWaveStateModelModifier (WaveStateModel& model) noexcept
        : m_model (&model)
    {
    }

    /** Installs the source wave's record (shared, not copied) and notifies, even when it is the same record. */
    void assign (const StateModel& source, StateUpdateContext& context) override;
    void notify (StateUpdateContext context) override;

    /** Installs the record carried by the value (a shared wave record) and notifies with the context as given. */
    void setValue (const SimpleModificationValue& value, StateUpdateContext context) override;
    StateModel& getModel() const override;

    using WaveStateModelModifier::addPoint;
    void setSelection (const WaveSelectionData* selection, StateUpdateContext context) override;
    const WavePoint* replacePoint (const WavePoint* point, const WavePoint& value, StateUpdateContext context) override;
    std::vector<const WavePoint*> replacePoints (const std::vector<const WavePoint*>& points,
                                                 const std::vector<WavePoint>& values,
                                                 StateUpdateContext context) override;
    const WavePoint* insertPoint (const WavePoint* before, const WavePoint& value, StateUpdateContext context) override;
    const WavePoint* addPoint (const WavePoint& value, StateUpdateContext context) override;
    void deletePoint (const WavePoint* point, StateUpdateContext context) override;
    void sortPoints (std::function<bool (const WavePoint&, const WavePoint&)> order,
                     StateUpdateContext context) override;
    void clear (StateUpdateContext context) override;

private:
    void broadcast (StateUpdateContext context);

    WaveStateModel* m_model;
};
