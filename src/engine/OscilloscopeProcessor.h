#pragma once

#include "dsp/AbstractOscilloscopeProcessor.h"
#include "dsp/AudioNode.h"
#include "dsp/Port.h"
#include "dsp/analysis/OscilloscopeLayerProcessor.h"
#include "state/IntBasedState.h"
#include "state/StateModel.h"

#include <memory>
#include <vector>

class AudioMath;
class OscController;
class OscCore;
class PluginStateBase;

/** The audio side of the module editors' oscilloscopes: owns the writers of the wave-panel traces 0 to 4, knows the
    LFO the display follows, whether the display is frozen and whether an editor is open, and feeds the modulation
    trace. Registered in the audio domain as "OscilloscopeProcessor" and, for the band chain's taps, as
    "AbstractOscilloscopeProcessor". Writers run on the audio thread without
    allocation; construction and `addLayer` on the message thread. */
class OscilloscopeProcessor : public AudioNode, public AbstractOscilloscopeProcessor
{
public:
    KESTRELON_SERVICE_IDENTIFIER (OscilloscopeProcessor)

    /** editorOpen: the audio-side plug-in state's "editorOpen" flag, followed by a listener. */
    OscilloscopeProcessor (const AudioNode* parent, BoolState& editorOpen);
    ~OscilloscopeProcessor() override;

    /** Appends a writer for a trace (traces 0, 1, 2, 3, 4 in this order). */
    void addLayer (OscilloscopeTrace& trace);
    int getNumLayers() const noexcept { return static_cast<int> (m_layers.size()); }
    OscilloscopeLayerProcessor* getLayer (int index) const noexcept
    {
        return index >= 0 && index < getNumLayers() ? m_layers[static_cast<size_t> (index)].get() : nullptr;
    }

    /** Whether a writer may write now: an editor is open, the display is not frozen and the layer exists. */
    bool canWrite (int layer) const noexcept { return m_editorOpen && ! m_frozen && getLayer (layer) != nullptr; }

    /** The band chain's taps: one block of a stereo pair into layer 0, 1 or 2 by the writers' rule. */
    void writePair (int layer, const float* left, const float* right, int numSamples) noexcept override;

    /** Feeds one block of a port into a layer by the writers' rule (`writePair` for a two-channel trace); a constant
        port is expanded first. Audio thread. */
    void writeLayer (int layer, const StereoPort& port, int count) noexcept;
    /** Feeds one block of the modulation signal into layer 4 (one channel). Audio thread. */
    void writeOscilloscopeLayer4 (const MonoPort& modulation, int count) noexcept;

    /** The LFO the display follows: every layer and trace takes its frequency and phase (the clamped one-shot
        position while following a one-shot LFO, else the wrapped phase). Unless frozen. Audio thread. */
    void followSweep (double frequency, double phase, bool oneShot) noexcept;
    /** A fresh start of the processing (a reset, a wake from suspension): every trace clears, unless frozen. Audio
        thread. */
    void clearTraces() noexcept;
    /** A retrigger of the followed LFO: every layer re-syncs and every trace clears, unless frozen. */
    void requestResync() noexcept;

    /** The signal traces (band input, band output, sidechain, follower) lag the lane by the module's latency
        beyond its modulation's: each is drawn that many samples back. The modulation trace keeps no delay. */
    void setTraceDelay (int samples) noexcept;
    static constexpr int numDelayedTraces = 4;
    /** The layer the selected section's envelope follower draws its detector into. */
    static constexpr int followerLayer = 3;

    void setOscillator (const OscCore* oscillator, const OscController* controller) noexcept
    {
        m_oscillator = oscillator;
        m_oscillatorController = controller;
    }

    bool m_frozen = false;
    bool m_followOscillator = false;
    bool isEditorOpen() const noexcept { return m_editorOpen; }

private:
    void editorOpenChanged (bool open) noexcept;
    bool isOneShot() const noexcept;

    AudioMath* m_audioMath = nullptr;
    std::vector<std::unique_ptr<OscilloscopeLayerProcessor>> m_layers;
    const OscCore* m_oscillator = nullptr;
    const OscController* m_oscillatorController = nullptr;
    bool m_editorOpen = false;
    StereoPort m_expanded;
    std::vector<std::unique_ptr<StateModel::Broadcaster::Listener>> m_listeners;
};
