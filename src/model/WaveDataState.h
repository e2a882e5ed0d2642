#pragma once

#include "dsp/WaveData.h"
#include "state/StateModel.h"
#include "state/StateModelModifier.h"

/** The leaf through which a section LFO hands its rendered wave to the audio side. It is a run-time hand-over, never
    saved (its member carries TransientFlag): a new one holds no tables, end mode 2 and both flags clear. Used by the
    thread of its tree's domain; the audio side renders into it. */
class WaveDataState final : public StateModel
{
public:
    WaveDataState();
    ~WaveDataState() override;

    WaveData& getData() noexcept { return m_data; }
    const WaveData& getData() const noexcept { return m_data; }

    StateModelModifier* getDirectModifier() override;
    StateModel* clone() const override;

    /** A null descriptor named "WaveData": it creates, writes and reads nothing. */
    static const TypeDescriptor& getStaticDescriptor();
    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }

private:
    class DirectWaveDataModifier;

    WaveData m_data;
    std::unique_ptr<DirectWaveDataModifier> m_direct;
};
