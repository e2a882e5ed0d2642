#pragma once

#include "dsp/Port.h"
#include "model/FlexerCatalogue.h"
#include "model/FlexerStateBase.h"
#include "model/WaveDataState.h"

class FlexerSectionState;
class EnvelopeFollowerKestrelonState;

/** One state value as the audio side reads it: the source leaf and the block buffer that the parameter smoothers
    render from it once per block. The source is not owned. */
struct SmoothedPort
{
    FloatState* source = nullptr;
    MonoPort buffer;
};

/** The audio side's copy of a module's two split frequencies, kept in a safe order before the crossover sees them:
    the low split never above 0.95, the high split at least 0.05 above the low one. Listens to the state's two split
    members (on the thread that applies changes to that tree) and recomputes only when they change. */
class BandSplitPorts
{
public:
    explicit BandSplitPorts (BandSplitState& split);
    ~BandSplitPorts();

    /** The smoothed ports of the two copies. */
    SmoothedPort lowPort;
    SmoothedPort highPort;
    /** The split frequencies as the crossover may use them. */
    FloatState lowCopy;
    FloatState highCopy;

private:
    void lowChanged();
    void highChanged();

    BandSplitState& m_split;
    std::vector<std::unique_ptr<StateModel::Broadcaster::Listener>> m_listeners;
};

/** The common part of a module's port set: the band split ports, one mix port per band, the links to six shared
    buffers of the audio services' port set and the module's band provider. Each module's own port class begins
    with it. Built once with the audio services; read on the audio thread. */
class FlexerPorts
{
public:
    /** Gives the module processor the per-band ports of the module's own port class. */
    class BandProvider
    {
    public:
        virtual ~BandProvider() = default;
    };

    /** The six shared buffers a module links to, in this order, and the table of module port sets (indexed by the
        module state's list index) in which every port set files itself. */
    struct SharedPorts
    {
        StereoPort* moduleBuffers[3]{};
        MonoPort* smoothedBuffer = nullptr;
        StereoPort* bandBuffers = nullptr;
        StereoPort* bandBuffersSecondHalf = nullptr;
        std::array<FlexerPorts*, numFlexerIds>* table = nullptr;
    };

    /** The port block of one section: its module, the LFO's rendered wave, the lane that the section's oscillator
        writes and the module reads, and the lane's copy before folding. */
    class SectionPorts
    {
    public:
        /** Builds the block for `section` and appends it to the band's list; both lanes read a constant 0. */
        SectionPorts (std::vector<SectionPorts*>& bandSections, FlexerSectionState& section);
        virtual ~SectionPorts();

        /** The envelope block (threshold, amount, offset, makeup ports), or null for a plain section. */
        virtual SmoothedPort* getEnvelopePorts() noexcept { return nullptr; }

        /** The folding step of sections whose row asks for it, while the auto-suspend level is not 1: copies the
            lane (samples and flag) into the unfolded lane, then adds 10 to every lane value below -5 (only the
            first sample of a constant lane). Audio thread: no allocation, no lock. */
        void fold (const FlexerSectionConfig& row, int autoSuspendLevel, int numSamples) noexcept;

        std::int32_t flexerId;
        WaveData* waveData;
        MonoPort lane;
        MonoPort unfoldedLane;
    };

    /** The port block of an envelope section: also carries four settings of its follower. */
    class SectionEnvPorts final : public SectionPorts
    {
    public:
        SectionEnvPorts (std::vector<SectionPorts*>& bandSections, FlexerSectionState& section);

        SmoothedPort* getEnvelopePorts() noexcept override { return envelope.data(); }

        /** Sources: "threshold", "amount", "offset", "makeup" of the section's follower. */
        std::array<SmoothedPort, 4> envelope;
    };

    /** Builds the common part for the module state, links the shared buffers and files this set in the table at the
        state's list index. */
    FlexerPorts (const SharedPorts& shared, FlexerStateBase& state, FlexerId flexerId);
    virtual ~FlexerPorts();

    FlexerId flexerId;
    BandSplitPorts bandSplitPorts;
    std::array<SmoothedPort, 3> bandMixPorts;
    StereoPort* moduleBuffers[3];
    MonoPort* smoothedBuffer;
    StereoPort* bandBuffers;
    StereoPort* bandBuffersSecondHalf;
    BandProvider* bandProvider = nullptr;
};
