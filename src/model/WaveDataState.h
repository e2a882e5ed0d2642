#pragma once

#include "dsp/WaveData.h"
#include "state/StateModel.h"
#include "state/StateModelModifier.h"

/** The leaf through which a section LFO hands its rendered wave to the audio side; run-time only, never saved: a new
    one holds no tables, end mode 2 and both flags clear. New tables travel as a simple value sharing a `WaveData` that
    holds them, taken only by a leaf that has none. Used by its tree's domain thread; the audio side renders into it. */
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
