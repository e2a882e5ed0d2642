#include "engine/AudioTriggerProcessor.h"

#include "engine/AbstractInputMonitoringProcessor.h"
#include "engine/AudioMath.h"
#include "engine/KestrelonContext.h"
#include "engine/RecentInput.h"
#include "model/PluginState.h"
#include "tables/OversamplingTables.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace AudioTriggerProcessorDetail
{
/** The one-pole gain G = g / (1 + g) for a normalised cutoff. */
float onePoleGain (float cutoff, double sampleRate) noexcept
{
    const auto frequency = SharedConstants::lowestScaleFrequency
                           * std::exp (static_cast<double> (cutoff) * OversamplingTables::tenOctavesLog);
    const auto g = std::max (
        0.0,
        std::tan (juce::MathConstants<double>::pi * std::clamp (frequency / std::max (1.0, sampleRate), 0.0, 0.4999)));
    return static_cast<float> (g / (1.0 + g));
}
} // namespace AudioTriggerProcessorDetail

AudioTriggerProcessor::AudioTriggerProcessor (const AudioNode* parent,
                                              PluginState& state,
                                              StereoPort& input,
                                              StereoPort& sidechain)
    : AudioNode (parent)
    , m_inputs{ &input, &sidechain }
    , m_state (state)
    , m_fluxEnvelope (this, { &m_trigger, &m_envelope }, 44100.0)
    , m_detector (this, 44100.0, static_cast<int> (state.audioTriggering.algorithm.getValue()))
{
    const auto& services = getServiceProvider();
    m_audioMath = services.getService<AudioMath> (ServiceDomain::shared);
    m_inputMonitoring = services.findService<AbstractInputMonitoringProcessor> (ServiceDomain::audio);
    if (auto* context = services.findService<KestrelonContext> (ServiceDomain::shared))
        m_recentInput = &context->getRecentInput();

    const auto rate = m_audioMath->getSampleRate();
    SampleDelay::Ports ports;
    ports.audio = &input;
    m_inputDelay = std::make_unique<LatencyCompensationDelay> (this, ports, 0, 0.024, rate);
    ports.audio = &sidechain;
    m_sidechainDelay = std::make_unique<LatencyCompensationDelay> (this, ports, 0, 0.024, rate);

    // The algorithm changes only the detector's window; its ring stays.
    auto& algorithm = m_state.audioTriggering.algorithm;
    m_listeners.push_back (algorithm.createFunctionListener (
        [this, &algorithm] { m_detector.setAlgorithm (static_cast<int> (algorithm.getValue())); }));

    // Another source starts the analysis afresh: filter states left from the previous signal would read the switch
    // itself as an onset.
    m_listeners.push_back (m_state.audioTriggering.useSidechain.createFunctionListener (
        [this]
        {
            m_highpass = {};
            m_lowpass = {};
            m_fluxEnvelope.reset();
            m_detector.reset();
        }));

    m_audioMath->addSampleRateListener (*this);
}

AudioTriggerProcessor::~AudioTriggerProcessor()
{
    m_inputDelay.reset();
    m_sidechainDelay.reset();
    m_listeners.clear();
}

void AudioTriggerProcessor::registerStateListeners()
{
    auto& active = m_state.audioTriggering.active;
    m_listeners.push_back (active.createFunctionListener (
        [this, &active]
        {
            if (! active.getValue())
                reset();
        }));
    if (! active.getValue())
        reset();
}

void AudioTriggerProcessor::sampleRateChanged (double sampleRate)
{
    if (! (sampleRate > 0.0))
        return;
    m_sampleRate = sampleRate;
    m_alignment = static_cast<int> (std::round (0.004 * sampleRate));
    // Single precision, as the graphs' time axes assume: 308 and 17 samples at 44.1 kHz, 336 and 19 at 48 kHz.
    m_floatingAggregator.setCount (static_cast<int> (0.007f * static_cast<float> (sampleRate)));
    m_snapshotAggregator.setCount (static_cast<int> (0.0004f * static_cast<float> (sampleRate)));

    // The smallest power of two above ceil (0.024 x sr) + 511.
    const auto length = juce::nextPowerOfTwo (static_cast<int> (std::ceil (0.024 * sampleRate)) + 512);
    m_graphLevels.assign (static_cast<size_t> (length), 0.0f);
    m_graphMask = length - 1;
    m_graphWriteIndex = 0;

    m_fluxEnvelope.sampleRateChanged (sampleRate);
    m_detector.sampleRateChanged (sampleRate);
    // The port delays follow the clock's rate themselves.
}

void AudioTriggerProcessor::reset() noexcept
{
    m_highpass = {};
    m_lowpass = {};
    std::fill (m_graphLevels.begin(), m_graphLevels.end(), 0.0f);
    m_fluxEnvelope.reset();
    m_detector.reset();
    m_inputDelay->clear();
    m_sidechainDelay->clear();
    // What the chain keeps from here on it hears without the look-ahead; what it kept before it heard without it too,
    // unless the delays ran until now (a document that turns the trigger off and on again resets it on the way).
    if (std::exchange (m_delaying, false) && m_recentInput != nullptr)
    {
        m_undelayedFrom = m_recentInput->getEnd();
        m_recentInput->setLookAhead (0, 0);
    }
}

void AudioTriggerProcessor::resumeInputDelay() noexcept
{
    // The chain kept its input undelayed while the trigger rested: the newest of it (from the current stretch, since
    // the trigger last delayed it), as much as the look-ahead's ring holds, is what the ring would hold now had it been
    // playing. All of it, not only the current look-ahead: a document's take may settle the detector's algorithm, and
    // with it a longer look-ahead, a few chunks after the trigger began. A play from a stop, whose stretch begins anew,
    // starts empty as before; so does the sidechain's, which the chain does not keep.
    m_inputDelay->clear();
    const auto* recent = m_recentInput;
    if (recent == nullptr)
        return;
    m_delayingFrom = recent->getEnd();
    if (recent->isInterrupted())
        return;
    const auto end = recent->getEnd();
    const auto from = std::max ({ recent->getStart(), m_undelayedFrom, end - m_inputDelay->getCapacity() });
    recent->feed (*m_inputDelay, from, end, false, m_history);
}

void AudioTriggerProcessor::runPrefilter (std::array<std::array<float, 4>, 2>& states,
                                          float cutoff,
                                          bool highpass,
                                          int n) noexcept
{
    const auto gain = AudioTriggerProcessorDetail::onePoleGain (cutoff, m_sampleRate);
    for (int channel = 0; channel < 2; ++channel)
    {
        auto* samples = m_trigger.getChannel (channel);
        auto& stages = states[static_cast<size_t> (channel)];
        for (int i = 0; i < n; ++i)
        {
            auto x = samples[i];
            for (auto& s : stages)
            {
                const auto v = gain * (x - s);
                const auto lp = s + v;
                s = lp + v;
                x = highpass ? x - lp : lp;
            }
            samples[i] = x;
        }
    }
}

void AudioTriggerProcessor::process (juce::MidiBuffer& midiOut, int offset, int numSamples) noexcept
{
    const auto n = std::clamp (numSamples, 0, maxBlockSize);
    const auto& settings = m_state.audioTriggering;
    if (settings.active.getValue() && n > 0)
    {
        for (auto* port : m_inputs)
            port->expand (n);

        const bool solo =
            m_inputMonitoring != nullptr
            && m_state.inputMonitoring.getMode() == static_cast<int> (InputMonitoringMode::analysedSignal)
            && m_state.inputMonitoring.getSource() == static_cast<int> (Defs::InputMonitoringSource::mainInput);

        const auto& source = *m_inputs[settings.useSidechain.getValue() ? 1 : 0];
        m_envelope.setVarying (true);
        std::copy_n (source.getChannel (0), n, m_trigger.getChannel (0));
        std::copy_n (source.getChannel (1), n, m_trigger.getChannel (1));
        m_trigger.setVarying (true);

        if (const auto h = settings.hpCutoff.getValue(); h > 0.0f)
            runPrefilter (m_highpass, h, true, n);
        if (const auto l = settings.lpCutoff.getValue(); l < 1.0f)
            runPrefilter (m_lowpass, l, false, n);

        m_fluxEnvelope.process (n, static_cast<int> (settings.algorithm.getValue()));

        const auto threshold = settings.threshold.getValue();
        const auto context = AudioTriggerOnsetDetector::makeContext (m_sampleRate,
                                                                     settings.delay.getValue(),
                                                                     settings.detail.getValue(),
                                                                     threshold);
        const auto* left = m_trigger.getChannel (0);
        const auto* right = m_trigger.getChannel (1);
        auto* envelope = m_envelope.data();
        for (int j = 0; j < n; ++j)
            m_detector.processSample (context, envelope[j], left[j], right[j]);

        const auto midiNote = settings.midiOutNote.getValue();
        for (int j = 0; j < n; ++j)
        {
            const auto v = envelope[j];
            if (v > threshold)
            {
                const auto velocity = static_cast<int> (std::sqrt (v) * 127.0f);
                if (m_events != nullptr)
                    insertSortedEvent (*m_events, TimedEvent{ j, TimedEvent::noteTrigger, 60, velocity, 0.5f, 1, -1 });
                if (midiNote > 0 && m_pendingCount < maxNotes)
                    m_pending[static_cast<size_t> (m_pendingCount++)] = { midiNote - 1,
                                                                          j + 1 + m_midiOutputOffset,
                                                                          static_cast<int> (0.1 * m_sampleRate),
                                                                          static_cast<std::uint8_t> (
                                                                              std::clamp (velocity, 1, 127)) };
            }
            else
            {
                envelope[j] = -v;
            }
        }

        if (solo)
            m_inputMonitoring->writeMonitoredSignal (left, right, n);

        if (m_state.getMetaData().editorOpen.getValue())
            feedGraphs (n);

        const auto delay = getDetectionLatency() + getAlignmentDelay();
        for (auto* portDelay : { m_inputDelay.get(), m_sidechainDelay.get() })
            portDelay->setDelays (delay, delay);
        if (! std::exchange (m_delaying, true))
            resumeInputDelay();
        // What the chain kept before the look-ahead joined, the modules hear its delay later from then on.
        if (m_recentInput != nullptr)
            m_recentInput->setLookAhead (m_delayingFrom, delay);
        LatencyCompensationDelay::processPort (*m_inputDelay, *m_inputs[0], n);
        LatencyCompensationDelay::processPort (*m_sidechainDelay, *m_inputs[1], n);
    }

    else if (n > 0 && std::exchange (m_delaying, false) && m_recentInput != nullptr)
    {
        // The chain hears its input undelayed from this chunk on.
        m_undelayedFrom = m_recentInput->getEnd();
        m_recentInput->setLookAhead (0, 0);
    }

    writeMidi (midiOut, offset, n);
}

void AudioTriggerProcessor::feedGraphs (int numSamples) noexcept
{
    if (m_graphLevels.empty())
        return;
    const auto lag = static_cast<int> (0.004 * m_sampleRate) + getDetectionLatency();
    const auto* left = m_trigger.getChannel (0);
    const auto* right = m_trigger.getChannel (1);
    for (int j = 0; j < numSamples; ++j)
    {
        const auto level = m_graphLevels[static_cast<size_t> ((m_graphWriteIndex - lag) & m_graphMask)];
        m_graphLevels[static_cast<size_t> (m_graphWriteIndex)] = std::max (std::abs (left[j]), std::abs (right[j]));
        m_graphWriteIndex = (m_graphWriteIndex + 1) & m_graphMask;
        const AudioTriggerGraphData::Element element{ level, m_envelope[j] };
        m_floatingAggregator.push (element);
        m_snapshotAggregator.push (element);
    }
}

void AudioTriggerProcessor::removeSounding (int index) noexcept
{
    std::move (m_sounding.begin() + index + 1, m_sounding.begin() + m_soundingCount, m_sounding.begin() + index);
    --m_soundingCount;
}

void AudioTriggerProcessor::writeMidi (juce::MidiBuffer& midiOut, int offset, int numSamples) noexcept
{
    const auto send = [&midiOut, offset] (int status, int note, int velocity, int time)
    { midiOut.addEvent (juce::MidiMessage (status, note & 0x7f, velocity), offset + time); };

    int kept = 0;
    for (int index = 0; index < m_pendingCount; ++index)
    {
        auto note = m_pending[static_cast<size_t> (index)];
        if (note.time >= numSamples)
        {
            note.time -= numSamples;
            m_pending[static_cast<size_t> (kept++)] = note;
            continue;
        }
        for (int s = 0; s < m_soundingCount; ++s)
            if (m_sounding[static_cast<size_t> (s)].note == note.note)
            {
                send (0x80, note.note, 0, std::min (note.time, m_sounding[static_cast<size_t> (s)].offTime));
                removeSounding (s);
                break;
            }
        // No stuck notes: with every slot sounding, the oldest note ends first.
        if (m_soundingCount >= maxNotes)
        {
            send (0x80, m_sounding[0].note, 0, std::min (note.time, m_sounding[0].offTime));
            removeSounding (0);
        }
        send (0x90, note.note, std::min<int> (note.velocity, 127), note.time);
        m_sounding[static_cast<size_t> (m_soundingCount++)] = { note.note, note.time + note.length };
    }
    m_pendingCount = kept;

    int still = 0;
    for (int index = 0; index < m_soundingCount; ++index)
    {
        auto note = m_sounding[static_cast<size_t> (index)];
        if (note.offTime < numSamples)
        {
            send (0x80, note.note, 0, note.offTime);
            continue;
        }
        note.offTime -= numSamples;
        m_sounding[static_cast<size_t> (still++)] = note;
    }
    m_soundingCount = still;
}
