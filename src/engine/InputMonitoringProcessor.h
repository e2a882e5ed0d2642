#pragma once

#include "dsp/AudioNode.h"
#include "dsp/LatencyCompensationDelay.h"
#include "engine/AbstractInputMonitoringProcessor.h"
#include "model/InputMonitoringStateModel.h"

/** Lets the user hear, in place of the plug-in's output, one host input bus as it enters the plug-in or the
    signal that a module's envelope follower analyses, delayed to line up with the plug-in's reported latency.

    `prepare` runs on the message thread (or the host's prepare call); everything else on the audio thread.
*/
class InputMonitoringProcessor : public AudioNode, public AbstractInputMonitoringProcessor
{
public:
    /** Ring size of the delay: this many seconds plus `delayExtraSamples` at the current sample rate. */
    static constexpr double delaySeconds = 0.0694;
    static constexpr int delayExtraSamples = 16;

    /** The processor gives the offline flag and the bus count; state is the audio-side copy. */
    InputMonitoringProcessor (const ServiceProvider& services,
                              juce::AudioProcessor& processor,
                              InputMonitoringStateModel& state);
    ~InputMonitoringProcessor() override;

    /** Takes the bus layout in use, sizes the delay rings for the sample rate and reserves the monitor buffer
        for blocks of up to maxBlockSize samples. */
    void prepare (const juce::AudioProcessor::BusesLayout& layout, double sampleRate, int maxBlockSize);

    void beginBlock (const juce::AudioBuffer<float>& host) noexcept override;
    void writeMonitoredSignal (const float* left, const float* right, int numSamples) noexcept override;
    void replaceOutput (juce::AudioBuffer<float>& host) noexcept override;
    void setTotalLatency (int samples) noexcept override { m_totalLatency = samples; }
    void setTapLatency (int samples) noexcept override { m_tapLatency = samples; }

    int getTotalLatency() const noexcept { return m_totalLatency; }
    int getTapLatency() const noexcept { return m_tapLatency; }

    /** The delay's capacity in samples; a larger latency difference is limited to it. */
    int getDelayCapacity() const noexcept { return m_delay->getCapacity(); }

private:
    void switchOffForOfflineRendering();
    void clearMonitorBuffer() noexcept;

    juce::AudioProcessor* m_processor;
    InputMonitoringStateModel* m_state;
    juce::AudioProcessor::BusesLayout m_cachedLayout;
    juce::AudioBuffer<float> m_monitorBuffer;
    int m_writePosition = 0;
    int m_totalLatency = 0;
    int m_tapLatency = 0;
    std::unique_ptr<LatencyCompensationDelay> m_delay;
    /** The copy through which offline rendering switches monitoring off, made up front so that the audio thread
        does not allocate it. */
    std::unique_ptr<InputMonitoringStateModel> m_offlineCopy;
};
