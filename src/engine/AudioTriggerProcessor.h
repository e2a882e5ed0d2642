#pragma once

#include "dsp/AudioNode.h"
#include "dsp/LatencyCompensationDelay.h"
#include "dsp/Port.h"
#include "dsp/SamplerateListener.h"
#include "dsp/analysis/AudioTriggerFluxEnvelope.h"
#include "dsp/analysis/AudioTriggerGraphData.h"
#include "dsp/analysis/AudioTriggerOnsetDetector.h"
#include "engine/AbstractAudioTriggerProcessor.h"
#include "state/AbstractBroadcaster.h"
#include "state/StateModel.h"

#include <array>
#include <memory>
#include <vector>

class AbstractInputMonitoringProcessor;
class AudioMath;
class PluginState;
class RecentInput;

/** The plug-in's audio trigger. Once per chunk, before the modules run, it takes the main input or the sidechain,
    pre-filters it, finds onsets and turns each into a trigger event (kind 0, note 60, flag 1) in the plug-in
    processor's event list; delays both input ports by its look-ahead so that the triggers line up with what the
    modules hear (a look-ahead that joins while the transport plays, a document switch turning the trigger on, starts
    with the chain's recent input in it, as if it had been playing, not empty); optionally sends a MIDI note per
    trigger (channel 1, note-off 0.1 s later); can route its filtered signal to input monitoring; and feeds the
    trigger panel's two graph streams while an editor is open.

    Built with the audio services (message thread); everything else runs on the audio thread. */
class AudioTriggerProcessor final : public AbstractAudioTriggerProcessor,
                                    public AudioNode,
                                    public AbstractBroadcaster<SamplerateListener>::Listener
{
public:
    static constexpr int maxNotes = 128;

    AudioTriggerProcessor (const AudioNode* parent, PluginState& state, StereoPort& input, StereoPort& sidechain);
    ~AudioTriggerProcessor() override;

    /** "active" turning false resets the trigger; resets at once when it is false already. Message thread, once. */
    void registerStateListeners();

    const AudioTriggerGraphData& getFloatingGraphData() const noexcept override { return m_floatingStream; }
    const AudioTriggerGraphData& getSnapshotGraphData() const noexcept override { return m_snapshotStream; }
    int getDetectionLatency() const noexcept override { return m_detector.getWindow(); }
    int getDetectionLatencyFor (int algorithm) const noexcept override
    {
        return AudioTriggerOnsetDetector::windowFor (m_sampleRate, algorithm);
    }
    int getAlignmentDelay() const noexcept override { return m_alignment; }
    void setMidiOutputOffset (int samples) noexcept override { m_midiOutputOffset = samples; }
    void setEventList (TimedEventList* events) noexcept override { m_events = events; }
    void process (juce::MidiBuffer& midiOut, int offset, int numSamples) noexcept override;
    void reset() noexcept override;
    void sampleRateChanged (double sampleRate) override;

    const AudioTriggerOnsetDetector& getDetector() const noexcept { return m_detector; }
    int getGraphAggregation (bool floating) const noexcept
    {
        return (floating ? m_floatingAggregator : m_snapshotAggregator).getCount();
    }
    int getPendingNoteCount() const noexcept { return m_pendingCount; }
    int getSoundingNoteCount() const noexcept { return m_soundingCount; }

private:
    struct PendingNote
    {
        int note = 0;
        int time = 0;
        int length = 0;
        std::uint8_t velocity = 0;
    };

    struct SoundingNote
    {
        int note = 0;
        int offTime = 0;
    };

    /** Four cascaded one-pole stages per channel, highpass or lowpass. */
    void runPrefilter (std::array<std::array<float, 4>, 2>& states, float cutoff, bool highpass, int n) noexcept;
    void feedGraphs (int numSamples) noexcept;
    void writeMidi (juce::MidiBuffer& midiOut, int offset, int numSamples) noexcept;
    void removeSounding (int index) noexcept;
    /** The main input's look-ahead joins the chain: its ring is filled with the chain's recent input (what it would
        hold had it been playing), so that the modules do not hear it empty for its look-ahead. */
    void resumeInputDelay() noexcept;

    std::array<StereoPort*, 2> m_inputs;
    AudioMath* m_audioMath = nullptr;
    PluginState& m_state;
    AbstractInputMonitoringProcessor* m_inputMonitoring = nullptr;
    TimedEventList* m_events = nullptr;

    std::array<std::array<float, 4>, 2> m_highpass{};
    std::array<std::array<float, 4>, 2> m_lowpass{};

    std::vector<float> m_graphLevels;
    int m_graphMask = 0;
    int m_graphWriteIndex = 0;

    AudioTriggerGraphData m_floatingStream;
    AudioTriggerGraphData m_snapshotStream;
    AudioTriggerGraphAggregator m_floatingAggregator{ m_floatingStream, 220 };
    AudioTriggerGraphAggregator m_snapshotAggregator{ m_snapshotStream, 44 };

    StereoPort m_trigger;
    MonoPort m_envelope;
    AudioTriggerFluxEnvelope m_fluxEnvelope;
    AudioTriggerOnsetDetector m_detector;

    std::array<PendingNote, maxNotes> m_pending{};
    int m_pendingCount = 0;
    std::array<SoundingNote, maxNotes> m_sounding{};
    int m_soundingCount = 0;
    int m_midiOutputOffset = 0;

    double m_sampleRate = 44100.0;
    int m_alignment = 0;

    /** The chain's recent input (null without a product context), whether the last chunk ran the delays, the first
        frame of it that the chain heard without them, and the first it heard through them. */
    RecentInput* m_recentInput = nullptr;
    bool m_delaying = false;
    std::int64_t m_undelayedFrom = 0;
    std::int64_t m_delayingFrom = 0;
    StereoPort m_history;

    std::unique_ptr<LatencyCompensationDelay> m_inputDelay;
    std::unique_ptr<LatencyCompensationDelay> m_sidechainDelay;
    std::vector<std::unique_ptr<StateModel::Broadcaster::Listener>> m_listeners;
};
