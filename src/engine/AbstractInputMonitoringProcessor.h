#pragma once

#include "core/JuceHeaders.h"
#include "core/Service.h"

/** Input monitoring as the block loop and the envelope followers reach it; registered in the audio domain
    under "AbstractInputMonitoringProcessor". Audio thread: no allocation, no lock. */
class AbstractInputMonitoringProcessor : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (AbstractInputMonitoringProcessor)

    ~AbstractInputMonitoringProcessor() override = default;

    /** Once per host block before the chunks, with every input bus's channels in bus order. */
    virtual void beginBlock (const juce::AudioBuffer<float>& host) noexcept = 0;

    /** The monitored envelope follower's signal for the current chunk; a null right channel means mono. */
    virtual void writeMonitoredSignal (const float* left, const float* right, int numSamples) noexcept = 0;

    /** Once per host block after the chunks: replaces the output while monitoring is on. */
    virtual void replaceOutput (juce::AudioBuffer<float>& host) noexcept = 0;

    virtual void setTotalLatency (int samples) noexcept = 0;
    virtual void setTapLatency (int samples) noexcept = 0;
};
