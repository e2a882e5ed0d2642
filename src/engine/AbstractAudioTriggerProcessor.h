#pragma once

#include "core/JuceHeaders.h"
#include "core/Service.h"
#include "engine/TimedEvent.h"

class AudioTriggerGraphData;

/** The plug-in's one audio trigger as the block loop and the editor reach it; registered in the audio domain as
    "AbstractAudioTriggerProcessor". */
class AbstractAudioTriggerProcessor : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (AbstractAudioTriggerProcessor)

    ~AbstractAudioTriggerProcessor() override = default;

    /** The stream the trigger panel's scrolling graph reads (one element per 7 ms). Any thread. */
    virtual const AudioTriggerGraphData& getFloatingGraphData() const noexcept = 0;
    /** The stream the trigger panel's snapshot graph reads (one element per 0.4 ms). Any thread. */
    virtual const AudioTriggerGraphData& getSnapshotGraphData() const noexcept = 0;
    /** The detector window W in samples. */
    virtual int getDetectionLatency() const noexcept = 0;
    /** The detector window W with an algorithm ("audioTriggering"/"algorithm"), at the current rate. Any thread. */
    virtual int getDetectionLatencyFor (int algorithm) const noexcept
    {
        juce::ignoreUnused (algorithm);
        return getDetectionLatency();
    }
    /** round(0.004 x sample rate) samples. */
    virtual int getAlignmentDelay() const noexcept = 0;
    /** Samples added to the time of every MIDI note sent. Audio thread. */
    virtual void setMidiOutputOffset (int samples) noexcept = 0;
    /** The list into which trigger events of the current chunk go (positions relative to the chunk start). */
    virtual void setEventList (TimedEventList* events) noexcept = 0;
    /** One chunk of n samples starting at offset within the host block. Audio thread: no allocation (beyond what
        the host's MIDI buffer needs), no lock. */
    virtual void process (juce::MidiBuffer& midiOut, int offset, int numSamples) noexcept = 0;
    /** Clears filters, detector, graph level ring and port delays. Audio thread. */
    virtual void reset() noexcept = 0;
};
